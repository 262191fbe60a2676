# Manual pages: hand-written roff in man/, the version filled in when configuring, compressed
# as Debian installs them (gzip -9n: no name or time stamp, so the package is reproducible).
# Each page goes into the package (component) of the program it describes.
find_program(QC_GZIP gzip REQUIRED)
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
