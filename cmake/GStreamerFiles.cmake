# Files drawn at build time by a GStreamer pipeline (gst-launch-1.0). The pipeline writes
# beside the file and a rename puts it in place, so an interrupted build never leaves a
# half-written file that the next build takes for finished.
include_guard(GLOBAL)

find_program(GST_LAUNCH gst-launch-1.0)
if(NOT GST_LAUNCH)
  message(FATAL_ERROR "gst-launch-1.0 is missing: run scripts/setup (gstreamer1.0-tools)")
endif()

# pellora_gstreamer_file(<file> PIPELINE <element> ! ... [DEPENDS <input>...] COMMENT <text>)
# Draws <file> from the pipeline, which ends in a filesink given here. The file is drawn
# again when an input, the list file that asks for it or this one changes.
function(pellora_gstreamer_file file)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "COMMENT" "PIPELINE;DEPENDS")
  add_custom_command(OUTPUT ${file}
    COMMAND ${GST_LAUNCH} -q ${arg_PIPELINE} ! filesink location=${file}.part
    COMMAND ${CMAKE_COMMAND} -E rename ${file}.part ${file}
    DEPENDS ${arg_DEPENDS} ${CMAKE_CURRENT_LIST_FILE} ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    COMMENT "${arg_COMMENT}"
    VERBATIM)
endfunction()
