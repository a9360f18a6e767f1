# SPDX-License-Identifier: ISC
# SPDX-FileCopyrightText: 2027 The Grolt-S developers
# The desktop clipboard for the editor window of the LV2 UI: the X11 CLIPBOARD selection and the
# bridge that puts it behind the plug-in module's pasteboard. Included from LV2/CMakeLists.txt.
if(NOT GROLT_X11_FOUND)
  message(STATUS "X11 clipboard skipped (needs the Xlib headers, package libx11-dev)")
  return()
endif()
add_library(grolt_lv2_clipboard STATIC
  ${CMAKE_CURRENT_LIST_DIR}/X11Clipboard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ClipboardBridge.cpp)
target_include_directories(grolt_lv2_clipboard PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(grolt_lv2_clipboard PUBLIC grolt_host grolt_flags PkgConfig::GROLT_X11)
