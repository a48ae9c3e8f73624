# The posters of the clips we ship: each clip's first picture, which a view shows from its
# first paint until the clip's own pictures come. Drawn from the clip at build time by
# GStreamer, so a poster can never disagree with its clip, and built in beside it as
# ":/videos/<name>.poster.jpg" (the first launch has nothing in its caches yet).
#
# Sets VIDEO_POSTER_DIR (the folder) and VIDEO_POSTER_FILES (the posters).

include(${CMAKE_CURRENT_LIST_DIR}/GStreamerFiles.cmake)

set(VIDEO_POSTER_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated-video-posters)
set(VIDEO_POSTER_FILES "")
file(MAKE_DIRECTORY ${VIDEO_POSTER_DIR})
file(GLOB _clips CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/resources/videos/*.mp4)
foreach(_clip ${_clips})
  get_filename_component(_name ${_clip} NAME_WE)
  set(_poster ${VIDEO_POSTER_DIR}/${_name}.poster.jpg)
  pellora_gstreamer_file(${_poster}
    PIPELINE filesrc location=${_clip} ! decodebin ! videoconvert ! jpegenc quality=90 snapshot=true
    DEPENDS ${_clip}
    COMMENT "Taking the poster of ${_name}.mp4")
  list(APPEND VIDEO_POSTER_FILES ${_poster})
endforeach()
