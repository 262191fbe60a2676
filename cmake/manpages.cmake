# Manual pages: hand-written roff in man/, the version filled in when configuring, compressed
# as Debian installs them (gzip -9n: no name or time stamp, so the package is reproducible).
# Each page goes into the package (component) of the program it describes.
find_program(QC_GZIP gzip REQUIRED)
# The pages' date (the .TH line) is that of the latest changelog entry, as the entry writes it
# ("Wed, 16 Dec 2026 18:00:00 +0000" gives 2026-12-16): a page changes with a release, not
# with the day it was built.
set(_qc_changelog ${CMAKE_SOURCE_DIR}/cmake/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_qc_changelog})
file(STRINGS ${_qc_changelog} _qc_trailer REGEX "^ -- " LIMIT_COUNT 1)
if(NOT _qc_trailer MATCHES ">  [A-Z][a-z][a-z], ([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "The latest entry of ${_qc_changelog} has no date: ${_qc_trailer}")
endif()
set(_qc_day ${CMAKE_MATCH_1})
set(_qc_year ${CMAKE_MATCH_3})
set(_qc_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND _qc_months ${CMAKE_MATCH_2} _qc_month)
if(_qc_month LESS 0)
  message(FATAL_ERROR "The latest entry of ${_qc_changelog} names no month: ${_qc_trailer}")
endif()
math(EXPR _qc_month "${_qc_month} + 1")
if(_qc_month LESS 10)
  set(_qc_month 0${_qc_month})
endif()
string(LENGTH ${_qc_day} _qc_day_length)
if(_qc_day_length EQUAL 1)
  set(_qc_day 0${_qc_day})
endif()
set(QC_MAN_DATE ${_qc_year}-${_qc_month}-${_qc_day})
set(QC_MAN_PAGES qel-containers.1 qc-sim.1 qc-sim-shell.1)
set(_qc_man_component_qel-containers.1 plugin)
set(_qc_man_component_qc-sim.1 simulator)
set(_qc_man_component_qc-sim-shell.1 simulator)
set(_qc_man_outputs)
foreach(page ${QC_MAN_PAGES})
  configure_file(${CMAKE_SOURCE_DIR}/man/${page}.in ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.gz
                     COMMAND ${QC_GZIP} -9nkf ${page}
                     DEPENDS ${CMAKE_BINARY_DIR}/man/${page}
                     WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/man
                     VERBATIM)
  list(APPEND _qc_man_outputs ${CMAKE_BINARY_DIR}/man/${page}.gz)
  install(FILES ${CMAKE_BINARY_DIR}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT ${_qc_man_component_${page}})
endforeach()
add_custom_target(manpages ALL DEPENDS ${_qc_man_outputs})

if(QC_BUILD_TESTS)
  # The pages format without a warning and describe every command and option the programs have.
  add_test(NAME ManualPages
           COMMAND sh ${CMAKE_SOURCE_DIR}/tests/build/manpages_test.sh
                   $<TARGET_FILE:qel-containers> $<TARGET_FILE:qc-sim> ${CMAKE_BINARY_DIR}/man)
  set_tests_properties(ManualPages PROPERTIES SKIP_RETURN_CODE 77)
endif()
