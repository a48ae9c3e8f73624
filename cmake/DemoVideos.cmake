# The local service's tool demonstration clips, "/videos/<id>.mp4": two seconds each, drawn
# at build time by GStreamer (a test-pattern source, the x264 encoder, the MP4 muxer), one
# pattern and colour per tool so that every card shows a different clip. Nothing is
# downloaded. 360 x 304, twice the 180 x 152 points a card draws them into.
#
# Sets DEMO_VIDEO_DIR (the folder) and DEMO_VIDEO_FILES (the clips).

include(${CMAKE_CURRENT_LIST_DIR}/GStreamerFiles.cmake)

set(DEMO_VIDEO_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated-demo-videos)
set(DEMO_VIDEO_FILES "")
file(MAKE_DIRECTORY ${DEMO_VIDEO_DIR})

# id | videotestsrc settings (colours are 0xAARRGGBB)
set(_demo_videos
  "baby_face_generator|pattern=ball motion=sweep foreground-color=0xffb8f75a background-color=0xff191919"
  "ai_age_changer|pattern=spokes horizontal-speed=4 foreground-color=0xfffcad94 background-color=0xff191919"
  "ai_gender_swap|pattern=pinwheel horizontal-speed=3 foreground-color=0xff8ab4ff background-color=0xff20142a"
  "ai_hairstyle|pattern=zone-plate kt=3 kx2=20 ky2=20"
  "ai_cartoon|pattern=circular horizontal-speed=6 foreground-color=0xfff18f1d background-color=0xff0b1a24"
)

foreach(_entry ${_demo_videos})
  string(REPLACE "|" ";" _parts "${_entry}")
  list(GET _parts 0 _id)
  list(GET _parts 1 _settings)
  separate_arguments(_settings UNIX_COMMAND "${_settings}")
  set(_file ${DEMO_VIDEO_DIR}/${_id}.mp4)
  pellora_gstreamer_file(${_file}
    PIPELINE videotestsrc num-buffers=60 ${_settings}
      ! video/x-raw,width=360,height=304,framerate=30/1 ! videoconvert
      ! x264enc speed-preset=medium bitrate=400 key-int-max=30 threads=1
      ! video/x-h264,profile=main ! mp4mux faststart=true
    COMMENT "Drawing the demo clip ${_id}.mp4")
  list(APPEND DEMO_VIDEO_FILES ${_file})
endforeach()
