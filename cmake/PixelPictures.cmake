# The vector pictures a launch shows at once, drawn at build time as pixels ready to paint
# (platform/ui/PixelPicture.h) and built in uncompressed beside the SVG as
# ":/images/<name>@<scale>x.pixels": the first paint copies them from the program's pages
# instead of waiting for a worker to draw them into fresh memory. Drawn at scale 1, the
# density of a desktop screen; at any other scale the SVG is drawn as before.
#
# Sets PIXEL_PICTURE_DIR (the folder) and PIXEL_PICTURE_FILES (the pictures).

set(PIXEL_PICTURES launchBg)

add_executable(pellora_draw_pixels tools/draw_pixels.cpp platform/ui/PixelPicture.cpp)
target_include_directories(pellora_draw_pixels PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(pellora_draw_pixels PRIVATE Qt6::Gui Qt6::Svg)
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
