# The loading overlay's frame animation: 73 pictures "加载_00000" to "加载_00072", written as
# SVG into the build tree at configure time. Twelve dots on a ring, brightest at the head
# and fading along the tail, in the theme's two colours; frame i turns the ring by
# i x 360 / 73 degrees, so the loop closes without a jump.
#
# Sets LOADING_FRAME_DIR (the folder) and LOADING_FRAME_FILES (the files, in order).

set(LOADING_FRAME_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated-images)
set(LOADING_FRAME_FILES "")
file(MAKE_DIRECTORY ${LOADING_FRAME_DIR})

set(_frames 73)
set(_dots 12)
# Dot centres on a ring of radius 34 around (64.5, 64.5), from the head clockwise back:
# x = 64.5 + 34 sin(a), y = 64.5 - 34 cos(a), a = -30 k degrees (tenths of a point).
set(_x 645 475 351 305 351 475 645 815 939 985 939 815)
set(_y 305 351 475 645 815 939 985 939 815 645 475 351)

set(_dots_svg "")
math(EXPR _last "${_dots} - 1")
foreach(k RANGE ${_last})
  list(GET _x ${k} _cx)
  list(GET _y ${k} _cy)
  math(EXPR _cx_int "${_cx} / 10")
  math(EXPR _cx_frac "${_cx} % 10")
  math(EXPR _cy_int "${_cy} / 10")
  math(EXPR _cy_frac "${_cy} % 10")
  # Opacity from 1.00 at the head down to 0.12; radius from 7 to 4.
  math(EXPR _opacity "100 - ${k} * 8")
  math(EXPR _r10 "70 - ${k} * 3")
  math(EXPR _r_int "${_r10} / 10")
  math(EXPR _r_frac "${_r10} % 10")
  if(_opacity LESS 10)
    set(_opacity "0${_opacity}")
  endif()
  if(k LESS 6)
    set(_colour "#B8F95B")
  else()
    set(_colour "#FCAD94")
  endif()
  if(_opacity STREQUAL "100")
    set(_op "1")
  else()
    set(_op "0.${_opacity}")
  endif()
  string(APPEND _dots_svg
    "    <circle cx=\"${_cx_int}.${_cx_frac}\" cy=\"${_cy_int}.${_cy_frac}\" r=\"${_r_int}.${_r_frac}\" fill=\"${_colour}\" fill-opacity=\"${_op}\"/>\n")
endforeach()

math(EXPR _last_frame "${_frames} - 1")
foreach(i RANGE ${_last_frame})
  # The turn in thousandths of a degree.
  math(EXPR _milli "${i} * 360000 / ${_frames}")
  math(EXPR _deg "${_milli} / 1000")
  math(EXPR _frac "${_milli} % 1000")
  string(LENGTH "${_frac}" _len)
  if(_len EQUAL 1)
    set(_frac "00${_frac}")
  elseif(_len EQUAL 2)
    set(_frac "0${_frac}")
  endif()
  if(i LESS 10)
    set(_name "加载_0000${i}")
  else()
    set(_name "加载_000${i}")
  endif()
  set(_svg "<?xml version=\"1.0\" encoding=\"UTF-8\"?>
<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.2\" baseProfile=\"tiny\" width=\"129\" height=\"129\" viewBox=\"0 0 129 129\">
  <g transform=\"rotate(${_deg}.${_frac} 64.5 64.5)\">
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
