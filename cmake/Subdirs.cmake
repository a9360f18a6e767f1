# SPDX-License-Identifier: ISC
# SPDX-FileCopyrightText: 2027 The Grolt-S developers
# Adds the named subfolders of the current source folder, in the order given: a folder comes after the
# folders whose targets it uses, so each room's build file sees what it needs when it is read.
# GROLT_SKIP_SUBDIRS (e.g. "Tests/Chain;Bench/Chain") leaves folders out of a build.
function(grolt_add_subdirectories)
  foreach(child IN LISTS ARGN)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${child})
    if(rel IN_LIST GROLT_SKIP_SUBDIRS)
      continue()
    endif()
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      message(FATAL_ERROR "${rel} has no CMakeLists.txt")
    endif()
    add_subdirectory(${child})
  endforeach()
endfunction()
