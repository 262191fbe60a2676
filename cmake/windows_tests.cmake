# The unit tests of the Windows build, cross-built like the program and run under wine
# (scripts/test-windows), one executable per folder of tests/ as on POSIX; the Windows side of
# each platform concern has its own <concern>_win32_test.cpp. Left out, each for its reason:
set(QC_TESTS_POSIX_FIXTURES
  # a TLS server on POSIX sockets (tests/common/tls_test_server)
  transport/http_client_test.cpp
  service/service_client_test.cpp
  # time zones named by TZ as POSIX reads them
  support/local_time_test.cpp
  # the POSIX loader: libc.so.6 and the system's libcurl and libcrypto (linked in on Windows)
  transport/shared_library_test.cpp
  # a socket pair, which the Windows build's stand-ins for the agent's sockets do not have
  agent/body_frames_test.cpp
  # standard output and error swapped by dup2 on descriptors, file modes and umask
  terminal/stdout_buffer_test.cpp
  terminal/trace_test.cpp
  terminal/ui_test.cpp
  plugin/plugin_entry_test.cpp
  commands/cert_store_test.cpp
  # file-size limits (setrlimit) and permission bits
  files/persistor_test.cpp
)

find_package(GTest REQUIRED CONFIG)
find_program(QC_WINE wine REQUIRED)
foreach(area ${QC_TEST_AREAS})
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
  qc_test_code(test_${area})
  target_link_options(test_${area} PRIVATE -static)
  target_link_libraries(test_${area} PRIVATE ${QC_WINDOWS_CRT_OBJECTS})
  # One wine process per executable: starting wine once per test case would cost seconds each.
  add_test(NAME win32_${area} COMMAND ${QC_WINE} $<TARGET_FILE:test_${area}>)
endforeach()

# The launcher and the stand-in for cf, curl and docker of the integration tests run against
# this build (tests/e2e/windows_runner.h: QC_E2E_LAUNCHER, QC_E2E_STANDIN).
foreach(file ${QC_TESTS_standin})
  get_filename_component(_name ${file} NAME_WE)
  add_executable(${_name} ${CMAKE_SOURCE_DIR}/tests/standin/${file})
  target_compile_options(${_name} PRIVATE -municode)
  target_link_options(${_name} PRIVATE -municode -static)
endforeach()
