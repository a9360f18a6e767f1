# SPDX-License-Identifier: ISC
# SPDX-FileCopyrightText: 2027 The Grolt-S developers
# Every outside library the build uses, found once here for the whole tree. Each becomes an imported
# target (visible in every folder below the top) that the folders link by name:
#   PkgConfig::GROLT_CAIRO, PkgConfig::GROLT_FONTCONFIG, PkgConfig::GROLT_SNDFILE,
#   PkgConfig::GROLT_EBUR128, CLI11::CLI11, GTest::gtest_main (with BUILD_TESTING),
#   benchmark::benchmark_main (with GROLT_BENCH), and, when they are installed, the LV2 headers (GROLT_LV2_INCLUDE) and
#   PkgConfig::GROLT_LILV (GROLT_LILV_FOUND) and PkgConfig::GROLT_X11 (Xlib with
#   cairo-xlib, GROLT_X11_FOUND) and PkgConfig::GROLT_PIXMAN (GROLT_PIXMAN_FOUND). The Debian packages are in .ci/install.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(CLI11 REQUIRED)
if(BUILD_TESTING)
  find_package(GTest REQUIRED)
endif()

pkg_check_modules(GROLT_CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(GROLT_FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(GROLT_SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(GROLT_EBUR128 REQUIRED IMPORTED_TARGET libebur128)
pkg_check_modules(GROLT_SOXR REQUIRED IMPORTED_TARGET soxr)

# Optional: without them the LV2 build and its checks are left out.
pkg_check_modules(GROLT_LV2 QUIET lv2)
find_path(GROLT_LV2_INCLUDE lv2/core/lv2.h HINTS ${GROLT_LV2_INCLUDE_DIRS})
pkg_check_modules(GROLT_LILV QUIET IMPORTED_TARGET lilv-0)
# The LV2 UI's window and clipboard, and its checks' hosts.
pkg_check_modules(GROLT_X11 QUIET IMPORTED_TARGET x11 cairo-xlib)
# The LV2 plug-in's mixer-strip display: rectangle fills without a window system.
pkg_check_modules(GROLT_PIXMAN QUIET IMPORTED_TARGET pixman-1)

if(GROLT_BENCH AND NOT GROLT_SANITIZE)
  find_package(benchmark REQUIRED)
endif()
