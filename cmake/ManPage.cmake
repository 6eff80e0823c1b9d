# Makes an installable manual page: with TEMPLATE, the page is the template
# with OPTIONS put in place of its @TARNICK_CLI_OPTIONS@ line and VERSION in
# place of @PROJECT_VERSION@; then PAGE.gz is written beside PAGE, without
# the name and time gzip would otherwise record (the same bytes every build).
# cmake [-DTEMPLATE=.. -DOPTIONS=.. -DVERSION=..] -DPAGE=.. -DGZIP=.. -P ManPage.cmake
if(DEFINED TEMPLATE)
  file(READ "${TEMPLATE}" _page)
  file(READ "${OPTIONS}" _options)
  string(FIND "${_page}" "@TARNICK_CLI_OPTIONS@\n" _at)
  if(_at EQUAL -1)
    message(FATAL_ERROR "${TEMPLATE} has no @TARNICK_CLI_OPTIONS@ line")
  endif()
  string(REPLACE "@TARNICK_CLI_OPTIONS@\n" "${_options}" _page "${_page}")
  string(REPLACE "@PROJECT_VERSION@" "${VERSION}" _page "${_page}")
  file(WRITE "${PAGE}" "${_page}")
endif()
execute_process(COMMAND "${GZIP}" -9n -c "${PAGE}" OUTPUT_FILE "${PAGE}.gz" RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "gzip of ${PAGE} failed: ${_rc}")
endif()
