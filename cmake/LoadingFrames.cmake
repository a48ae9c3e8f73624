# The loading overlay's frame animation: 73 pictures "加载_00000" to "加载_00072", written as
# SVG into the build tree at configure time. Twelve dots on a ring, brightest at the head
# and fading along the tail, in the theme's two colours; frame i turns the ring by
# i x 360 / 73 degrees, so the loop closes without a jump.
#
# Sets LOADING_FRAME_DIR (the folder) and LOADING_FRAME_FILES (the files, in order).

set(LOADING_FRAME_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated-images)
set(LOADING_FRAME_FILES "")
file(MAKE_DIRECTORY ${LOADING_FRAME_DIR})

# The decimal text of `value` / 10^`digits` (CMake counts in whole numbers only).
function(_loading_decimal out value digits)
  set(scale 1)
  foreach(_ RANGE 1 ${digits})
    math(EXPR scale "${scale} * 10")
  endforeach()
  math(EXPR whole "${value} / ${scale}")
  math(EXPR part "${value} % ${scale}")
  string(LENGTH "${part}" length)
  while(length LESS digits)
    set(part "0${part}")
    math(EXPR length "${length} + 1")
  endwhile()
  set(${out} "${whole}.${part}" PARENT_SCOPE)
endfunction()

set(_frames 73)
# Dot centres on a ring of radius 34 around (64.5, 64.5), from the head back anticlockwise,
# in tenths of a point: x = 64.5 + 34 sin(a), y = 64.5 - 34 cos(a), a = -30 k degrees.
set(_x 645 475 351 305 351 475 645 815 939 985 939 815)
set(_y 305 351 475 645 815 939 985 939 815 645 475 351)

set(_dots_svg "")
foreach(k RANGE 11)
  list(GET _x ${k} _cx)
  list(GET _y ${k} _cy)
  _loading_decimal(_cx ${_cx} 1)
  _loading_decimal(_cy ${_cy} 1)
  # Radius from 7 down to 3.7 points, opacity from 1 down to 0.12.
  math(EXPR _r "70 - ${k} * 3")
  _loading_decimal(_r ${_r} 1)
  math(EXPR _opacity "100 - ${k} * 8")
  _loading_decimal(_opacity ${_opacity} 2)
  if(k LESS 6)
    set(_colour "#B8F95B")
  else()
    set(_colour "#FCAD94")
  endif()
  string(APPEND _dots_svg
    "    <circle cx=\"${_cx}\" cy=\"${_cy}\" r=\"${_r}\" fill=\"${_colour}\" fill-opacity=\"${_opacity}\"/>\n")
endforeach()

math(EXPR _last_frame "${_frames} - 1")
foreach(i RANGE ${_last_frame})
  math(EXPR _turn "${i} * 360000 / ${_frames}")  # thousandths of a degree
  _loading_decimal(_turn ${_turn} 3)
  if(i LESS 10)
    set(_name "加载_0000${i}")
  else()
    set(_name "加载_000${i}")
  endif()
  set(_svg "<?xml version=\"1.0\" encoding=\"UTF-8\"?>
<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.2\" baseProfile=\"tiny\" width=\"129\" height=\"129\" viewBox=\"0 0 129 129\">
  <g transform=\"rotate(${_turn} 64.5 64.5)\">
${_dots_svg}  </g>
</svg>
")
  set(_file ${LOADING_FRAME_DIR}/${_name}.svg)
  # Written only when it changes, so a reconfigure does not rebuild the resources.
  set(_old "")
  if(EXISTS ${_file})
    file(READ ${_file} _old)
  endif()
  if(NOT _old STREQUAL _svg)
    file(WRITE ${_file} "${_svg}")
  endif()
  list(APPEND LOADING_FRAME_FILES ${_file})
endforeach()
