# The end of the release download's file name for a platform: the system and processor as the
# release files name them ("linux_x64", "windows_x64.exe"). `update` prints the download
# prefix followed by this text, so a build tells its user to fetch the build of its own kind.
function(qc_release_file_suffix system processor out)
  string(TOLOWER "${system}" _system)
  string(TOLOWER "${processor}" _cpu)
  if(_cpu MATCHES "^(x86_64|amd64|x64|em64t)$")
    set(_cpu x64)
  elseif(_cpu MATCHES "^(aarch64|arm64|armv8.*)$")
    set(_cpu arm64)
  elseif(_cpu MATCHES "^(i[3-6]86|x86)$")
    set(_cpu x86)
  endif()
  set(_suffix "${_system}_${_cpu}")
  if(_system STREQUAL "windows")
    string(APPEND _suffix ".exe")
  endif()
  set(${out} "${_suffix}" PARENT_SCOPE)
endfunction()

# Included by the release name test for the function alone.
if(CMAKE_SCRIPT_MODE_FILE)
  return()
endif()

# A cross build's toolchain file may leave the processor unset: the build machine's then.
set(_qc_cpu "${CMAKE_SYSTEM_PROCESSOR}")
if(_qc_cpu STREQUAL "")
  set(_qc_cpu "${CMAKE_HOST_SYSTEM_PROCESSOR}")
endif()
qc_release_file_suffix("${CMAKE_SYSTEM_NAME}" "${_qc_cpu}" _qc_release_suffix)
set(QC_RELEASE_FILE_SUFFIX "${_qc_release_suffix}" CACHE STRING "End of the release download's file name for this platform")

if(QC_BUILD_TESTS)
  add_test(NAME ReleaseFileSuffix
           COMMAND ${CMAKE_COMMAND} -P ${CMAKE_SOURCE_DIR}/tests/build/release_name_test.cmake)
endif()
