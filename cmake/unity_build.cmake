# Unity builds: with QC_UNITY_BUILD, each target compiles its C++ files in batches, one
# generated file per batch that includes its members. Headers, the precompiled header's load
# and the templates every file instantiates (the JSON library, the test framework, the
# standard library) are then compiled once per batch instead of once per file, which is most
# of what a build from scratch spends. The names at file scope of one target's files must
# therefore differ, anonymous namespaces included. Windows files (*_win32.cpp) are compiled
# on their own.
#
# CMake's own unity builds include their members by absolute path, so the compiler cache
# would key every clone of the checkout apart; these batches include their members by paths
# relative to the generated file.
option(QC_UNITY_BUILD "Compile each target's files in batches (faster from scratch; CI builds this way)" OFF)
set(QC_UNITY_BATCH_SIZE 8 CACHE STRING "Files per batch of a unity build")

# qc_unity_build(TARGET...): each TARGET's .cpp files replaced by batches of them, when
# QC_UNITY_BUILD is on. Called for every target by the deferred call at the end of this file.
function(qc_unity_build)
  if(NOT QC_UNITY_BUILD)
    return()
  endif()
  foreach(target IN LISTS ARGN)
    get_target_property(_sources ${target} SOURCES)
    get_target_property(_dir ${target} SOURCE_DIR)
    set(_cpp)
    set(_other)
    foreach(source IN LISTS _sources)
      if(source MATCHES "_win32(_test)?\\.cpp$")
        # The Windows headers define macros by the hundred (CreateDirectory, ERROR, min) and
        # must come in a set order (winsock2.h before windows.h): a file that includes them
        # is compiled on its own, so they reach no other file.
        list(APPEND _other ${source})
      elseif(source MATCHES "\\.cpp$")
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${_dir} NORMALIZE)
        list(APPEND _cpp ${source})
      else()
        list(APPEND _other ${source})
      endif()
    endforeach()
    list(LENGTH _cpp _count)
    if(_count LESS 2)
      continue()
    endif()
    set(_out ${CMAKE_BINARY_DIR}/unity/${target})
    set(_batches)
    set(_text "")
    set(_in_batch 0)
    set(_index 0)
    foreach(source IN LISTS _cpp)
      file(RELATIVE_PATH _relative ${_out} ${source})
      string(APPEND _text "#include \"${_relative}\"\n")
      math(EXPR _in_batch "${_in_batch} + 1")
      if(_in_batch EQUAL QC_UNITY_BATCH_SIZE)
        file(CONFIGURE OUTPUT ${_out}/batch_${_index}.cpp CONTENT "${_text}" @ONLY)
        list(APPEND _batches ${_out}/batch_${_index}.cpp)
        math(EXPR _index "${_index} + 1")
        set(_text "")
        set(_in_batch 0)
      endif()
    endforeach()
    if(_in_batch GREATER 0)
      file(CONFIGURE OUTPUT ${_out}/batch_${_index}.cpp CONTENT "${_text}" @ONLY)
      list(APPEND _batches ${_out}/batch_${_index}.cpp)
    endif()
    set_property(TARGET ${target} PROPERTY SOURCES ${_batches} ${_other})
  endforeach()
endfunction()

# Every compiled target of the including directory, once all are defined (deferred to the
# directory's end, which the Windows build reaches early through return()).
function(qc_unity_build_directory)
  get_property(_targets DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
  set(_compiled)
  foreach(target IN LISTS _targets)
    get_target_property(_type ${target} TYPE)
    if(_type MATCHES "^(OBJECT_LIBRARY|STATIC_LIBRARY|SHARED_LIBRARY|EXECUTABLE)$")
      list(APPEND _compiled ${target})
    endif()
  endforeach()
  qc_unity_build(${_compiled})
endfunction()
cmake_language(DEFER CALL qc_unity_build_directory)
