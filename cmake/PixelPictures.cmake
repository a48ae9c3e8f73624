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

# One picture: `source` drawn into `dir`/`file` at scale 1, appended to the list `files_var`.
function(pellora_pixel_picture files_var dir file source comment)
  set(_pixels ${dir}/${file})
  add_custom_command(OUTPUT ${_pixels}
    COMMAND pellora_draw_pixels ${source} 1 ${_pixels}
    DEPENDS pellora_draw_pixels ${source}
    COMMENT "${comment}"
    VERBATIM)
  set(${files_var} ${${files_var}} ${_pixels} PARENT_SCOPE)
endfunction()

set(PIXEL_PICTURE_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated-pixels)
set(PIXEL_POSTER_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated-pixel-posters)
set(PIXEL_FRAME_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated-pixel-frames)
set(PIXEL_PICTURE_FILES "")
set(PIXEL_POSTER_FILES "")
set(PIXEL_FRAME_FILES "")
file(MAKE_DIRECTORY ${PIXEL_PICTURE_DIR} ${PIXEL_POSTER_DIR} ${PIXEL_FRAME_DIR})
foreach(_name ${PIXEL_PICTURES})
  pellora_pixel_picture(PIXEL_PICTURE_FILES ${PIXEL_PICTURE_DIR} ${_name}@1x.pixels
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/images/${_name}.svg "Drawing ${_name} as pixels")
endforeach()
foreach(_name ${PIXEL_POSTERS})
  pellora_pixel_picture(PIXEL_POSTER_FILES ${PIXEL_POSTER_DIR} ${_name}.poster.pixels
    ${VIDEO_POSTER_DIR}/${_name}.poster.jpg "Writing the poster of ${_name} as pixels")
endforeach()
foreach(_name ${PIXEL_FIRST_FRAMES})
  pellora_pixel_picture(PIXEL_FRAME_FILES ${PIXEL_FRAME_DIR} ${_name}@1x.first.pixels
    ${CMAKE_CURRENT_SOURCE_DIR}/resources/animations/${_name}.json "Drawing the first frame of ${_name} as pixels")
endforeach()
