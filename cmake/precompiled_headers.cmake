# Precompiled headers. The JSON library, the test framework and the standard library's most used
# headers are most of a file's compile time; each set below is compiled once per build, by the
# first target that asks for it, and every other target of the set reuses it (their compile
# flags match: a mismatch is a -Winvalid-pch warning, an error with QC_WERROR).
option(QC_PCH "Precompile the headers that most files include" ON)

set(QC_PCH_SOURCES
  <algorithm> <chrono> <cstdint> <functional> <map> <memory> <mutex> <optional> <string>
  <string_view> <utility> <vector> <nlohmann/json.hpp>)
set(QC_PCH_TESTS ${QC_PCH_SOURCES} <filesystem> <fstream> <sstream> <thread> <gtest/gtest.h> <gmock/gmock.h>)

# qc_precompile(TARGET SET): TARGET's files are compiled with the headers of the list SET
# (QC_PCH_SOURCES or QC_PCH_TESTS) included first, precompiled.
function(qc_precompile target set)
  if(NOT QC_PCH)
    return()
  endif()
  get_property(owner GLOBAL PROPERTY QC_PCH_OWNER_${set})
  if(owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  else()
    set_property(GLOBAL PROPERTY QC_PCH_OWNER_${set} ${target})
    target_precompile_headers(${target} PRIVATE ${${set}})
  endif()
endfunction()
