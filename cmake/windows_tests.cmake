# The unit tests of the Windows build, cross-built like the program and run under wine
# (scripts/test-windows), one executable per folder of tests/ as on POSIX. Left out: the test
# files whose fixtures are POSIX calls (temporary directories with mkdtemp, setenv, redirected
# descriptors, a TLS server on POSIX sockets, shell scripts); the Windows side of each
# platform concern has its own <concern>_win32_test.cpp.
set(QC_TESTS_POSIX_FIXTURES
  support/http_client_test.cpp
  support/local_time_test.cpp
  support/shared_library_test.cpp
  terminal/color_test.cpp
  terminal/table_test.cpp
  terminal/trace_test.cpp
  terminal/ui_test.cpp
  config/core_config_test.cpp
  config/locations_test.cpp
  config/persistor_test.cpp
  config/utilities_test.cpp
  plugin/plugin_config_test.cpp
  plugin/plugin_context_test.cpp
  plugin/plugin_entry_test.cpp
  service/cert_set_test.cpp
  service/service_client_test.cpp
)

find_package(GTest REQUIRED CONFIG)
find_program(QC_WINE wine REQUIRED)
foreach(area support terminal config plugin service docker commands)
  set(_tests)
  foreach(file ${QC_TESTS_${area}})
    if(NOT "${area}/${file}" IN_LIST QC_TESTS_POSIX_FIXTURES)
      list(APPEND _tests ${CMAKE_SOURCE_DIR}/tests/${area}/${file})
    endif()
  endforeach()
  if(NOT _tests)
    continue()
  endif()
  add_executable(test_${area} ${_tests})
  target_include_directories(test_${area} PRIVATE ${CMAKE_SOURCE_DIR}/tests/common)
  target_link_libraries(test_${area} PRIVATE qelcore GTest::gtest GTest::gtest_main GTest::gmock)
  target_link_options(test_${area} PRIVATE -static)
  target_link_libraries(test_${area} PRIVATE ${QC_WINDOWS_CRT_OBJECTS})
  # One wine process per executable: starting wine once per test case would cost seconds each.
  add_test(NAME win32_${area} COMMAND ${QC_WINE} $<TARGET_FILE:test_${area}>)
endforeach()
