# cmake -DTEMPLATE=... -DOUTPUT=....1.gz -DVERSION=... [-DPROGRAM=...] -P ManPage.cmake
# Fills a manual page template: @ZYPHONE_VERSION@, and @HELP@ with what
# PROGRAM --help prints (escaped for roff), then writes it compressed as
# the package wants it (gzip -9n: no name or time stamp inside).
set(ZYPHONE_VERSION ${VERSION})
set(HELP "")
if(PROGRAM)
  execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE HELP ERROR_VARIABLE help_err
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR HELP STREQUAL "")
    message(FATAL_ERROR "${PROGRAM} --help failed (${rc}): ${help_err}")
  endif()
  string(REPLACE "\\" "\\e" HELP "${HELP}")
  string(REPLACE "-" "\\-" HELP "${HELP}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" HELP "${HELP}")
  string(REGEX REPLACE "\n$" "" HELP "${HELP}")
endif()
get_filename_component(name ${TEMPLATE} NAME)
get_filename_component(dir ${OUTPUT} DIRECTORY)
configure_file(${TEMPLATE} ${dir}/${name} @ONLY)
execute_process(COMMAND gzip -9nc ${dir}/${name} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gzip ${dir}/${name} failed")
endif()
