// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// A module for the bundle lookup tests: the tests load it from a bundle folder (or from a folder
// that only looks like one) and look for it by the identifier in the Info.plist beside it.
extern "C" int grolt_toolkit_test_module_marker()
{
    return 42;
}
