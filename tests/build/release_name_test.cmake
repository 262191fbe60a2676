# Checks the release file name of each platform kind (cmake -P).
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/release_name.cmake)

set(_failures 0)
# system | processor | expected
foreach(_case
    "Linux|x86_64|linux_x64"
    "Windows|AMD64|windows_x64.exe"
    "Windows|x86_64|windows_x64.exe"
    "Linux|aarch64|linux_arm64"
    "Windows|ARM64|windows_arm64.exe"
    "Linux|i686|linux_x86"
    "Darwin|arm64|darwin_arm64"
    "FreeBSD|riscv64|freebsd_riscv64")
  string(REPLACE "|" ";" _parts "${_case}")
  list(GET _parts 0 _system)
  list(GET _parts 1 _cpu)
  list(GET _parts 2 _expected)
  qc_release_file_suffix("${_system}" "${_cpu}" _got)
  if(NOT _got STREQUAL _expected)
    message(SEND_ERROR "${_system} ${_cpu}: got '${_got}', expected '${_expected}'")
    math(EXPR _failures "${_failures} + 1")
  endif()
endforeach()
if(_failures GREATER 0)
  message(FATAL_ERROR "${_failures} release file names wrong")
endif()
