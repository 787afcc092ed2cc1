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

# Gives each C++ library and program of the project with many files its
# precompiled header (the tests' one adds GoogleTest): making one costs as
# much as compiling several files, so a target of a few files goes without.
set(UEBERWEIS_PCH_LEAST_FILES 8)
function(ueberweis_precompile_all)
  if(NOT UEBERWEIS_PCH OR UEBERWEIS_SANITIZE OR UEBERWEIS_FUZZ)
    return()
  endif()
  ueberweis_targets_below(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    if(count LESS UEBERWEIS_PCH_LEAST_FILES)
      continue()
    endif()
    get_target_property(folder ${target} SOURCE_DIR)
    if(folder MATCHES "/(tests|bench)$")
      target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/PrecompiledTest.h)
    else()
      target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/common/Precompiled.h)
    endif()
  endforeach()
endfunction()
