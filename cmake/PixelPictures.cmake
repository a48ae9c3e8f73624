# The pictures a launch shows at once, written at build time as pixels ready to paint
# (platform/ui/PixelPicture.h) and built in uncompressed: the first paint copies them from
# the program's pages instead of waiting for a worker to draw or decode them into fresh
# memory.
# - Vector pictures, beside their SVG as ":/images/<name>@1x.pixels": drawn at scale 1, the
#   density of a desktop screen; at any other scale the SVG is drawn as before.
# - First frames of vector animations, beside the animation as
#   ":/animations/<name>@1x.first.pixels": drawn at scale 1 as the player draws them.
# - Posters of clips, beside the JPEG as ":/videos/<name>.poster.pixels" (needs
#   VIDEO_POSTER_DIR, from VideoPosters.cmake).
#
# Sets PIXEL_PICTURE_DIR and PIXEL_PICTURE_FILES (the vector pictures), PIXEL_FRAME_DIR
# and PIXEL_FRAME_FILES (the first frames), PIXEL_POSTER_DIR and PIXEL_POSTER_FILES (the
# posters).

set(PIXEL_PICTURES launchBg)
# The splash's logo.
set(PIXEL_FIRST_FRAMES logo)
# The guide's welcome clip: the first launch's first picture.
set(PIXEL_POSTERS guide_hellow)

add_executable(pellora_draw_pixels tools/draw_pixels.cpp)
target_link_libraries(pellora_draw_pixels PRIVATE pellora_platform)
target_compile_options(pellora_draw_pixels PRIVATE ${PELLORA_WARNINGS})

set(PIXEL_PICTURE_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated-pixels)
set(PIXEL_PICTURE_FILES "")
file(MAKE_DIRECTORY ${PIXEL_PICTURE_DIR})
foreach(_name ${PIXEL_PICTURES})
  set(_svg ${CMAKE_CURRENT_SOURCE_DIR}/resources/images/${_name}.svg)
  set(_pixels ${PIXEL_PICTURE_DIR}/${_name}@1x.pixels)
  add_custom_command(OUTPUT ${_pixels}
    COMMAND pellora_draw_pixels ${_svg} 1 ${_pixels}
    DEPENDS pellora_draw_pixels ${_svg}
    COMMENT "Drawing ${_name} as pixels"
    VERBATIM)
  list(APPEND PIXEL_PICTURE_FILES ${_pixels})
endforeach()

set(PIXEL_POSTER_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated-pixel-posters)
set(PIXEL_POSTER_FILES "")
file(MAKE_DIRECTORY ${PIXEL_POSTER_DIR})
foreach(_name ${PIXEL_POSTERS})
  set(_jpeg ${VIDEO_POSTER_DIR}/${_name}.poster.jpg)
  set(_pixels ${PIXEL_POSTER_DIR}/${_name}.poster.pixels)
  add_custom_command(OUTPUT ${_pixels}
    COMMAND pellora_draw_pixels ${_jpeg} 1 ${_pixels}
    DEPENDS pellora_draw_pixels ${_jpeg}
    COMMENT "Writing the poster of ${_name} as pixels"
    VERBATIM)
  list(APPEND PIXEL_POSTER_FILES ${_pixels})
endforeach()

set(PIXEL_FRAME_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated-pixel-frames)
set(PIXEL_FRAME_FILES "")
file(MAKE_DIRECTORY ${PIXEL_FRAME_DIR})
foreach(_name ${PIXEL_FIRST_FRAMES})
  set(_json ${CMAKE_CURRENT_SOURCE_DIR}/resources/animations/${_name}.json)
  set(_pixels ${PIXEL_FRAME_DIR}/${_name}@1x.first.pixels)
  add_custom_command(OUTPUT ${_pixels}
    COMMAND pellora_draw_pixels ${_json} 1 ${_pixels}
    DEPENDS pellora_draw_pixels ${_json}
    COMMENT "Drawing the first frame of ${_name} as pixels"
    VERBATIM)
  list(APPEND PIXEL_FRAME_FILES ${_pixels})
endforeach()
