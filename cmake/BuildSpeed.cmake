# What keeps a build on two cores short: precompiled headers for Qt Core, the
# standard library and GoogleTest on every C++ target (not in the sanitizer
# build, where a missing include must still show), and ccache where a
# developer has it.

option(UEBERWEIS_PCH "Precompile the headers most files include" ON)

find_program(UEBERWEIS_CCACHE ccache)
if(UEBERWEIS_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${UEBERWEIS_CCACHE})
endif()

# Every target defined below dir, its subfolders included.
function(ueberweis_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    ueberweis_targets_below(${subdir} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Gives every C++ library and program of the project the precompiled
# headers, made once by a target of their own that defines nothing else
# (GCC uses them only where no macro they were made with is missing): the
# program's targets reuse precompiled_headers, those that link GoogleTest
# test_precompiled_headers (with GoogleTest, made with the tests' flags).
# The module that programs load is built apart and gets none.
function(ueberweis_precompile_all)
  if(NOT UEBERWEIS_PCH OR UEBERWEIS_SANITIZE OR UEBERWEIS_FUZZ)
    return()
  endif()
  add_library(precompiled_headers STATIC ${PROJECT_SOURCE_DIR}/common/Precompiled.cpp)
  target_link_libraries(precompiled_headers PRIVATE Qt6::Core)
  target_precompile_headers(precompiled_headers PRIVATE
                            ${PROJECT_SOURCE_DIR}/common/Precompiled.h)
  ueberweis_targets_below(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$" OR
       target MATCHES "^(test_)?precompiled_headers$")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    if(NOT sources)
      continue()
    endif()
    # Reused only where the compile options are the same: the program's
    # targets, and the tests that link GoogleTest (its macros must be
    # defined). The tests' helper programs and the benchmarks go without:
    # GCC crashes on headers made with another optimisation level.
    get_target_property(folder ${target} SOURCE_DIR)
    get_target_property(libraries ${target} LINK_LIBRARIES)
    if(NOT folder MATCHES "/(tests|bench)$")
      target_precompile_headers(${target} REUSE_FROM precompiled_headers)
    elseif(folder MATCHES "/tests$" AND TARGET test_precompiled_headers AND
           "${libraries}" MATCHES "GTest::|test_support|test_fixtures|test_main_")
      target_precompile_headers(${target} REUSE_FROM test_precompiled_headers)
    endif()
  endforeach()
endfunction()
