// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The LV2 UI when its X server goes away while it is open: our own host (lv2-ui-host
// server-loss) runs the plug-in on an audio thread and the UI on an X server of the test's own,
// which the test then takes away. The host must live on: the UI's idle reports it closed, the
// audio goes on, the cleanup is safe and the plug-in still runs. Both ways of drawing are
// covered: a 24-bit screen (the image goes to the window as it is) and a 16-bit one (through
// cairo's X surface, which converts).
#include "TestProcesses.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace grolt::lv2test
{
namespace
{
struct LossCase
{
    const char* name;
    const char* screen;
    int signal;
    // The host frees the UI without idling it after the loss: the UI meets it in its cleanup.
    bool cleanupFirst = false;
    // cairo's X surface keeps a few bytes for every fill onto a 16-bit screen, server lost or
    // not: the leak check passes over those (cairo-xlib-leak.supp).
    bool cairoLeaks = false;
};

void PrintTo(const LossCase& c, std::ostream* os)
{
    *os << c.name;
}

class UiServerLoss : public ::testing::TestWithParam<LossCase>
{
};

TEST_P(UiServerLoss, TheHostAndItsAudioLiveOnAndTheUiReportsItselfClosed)
{
    PrivateXServer server(GetParam().screen);
    setenv("DISPLAY", server.name().c_str(), 1);
    // Under the address sanitizer the host looks for leaks at its exit. cairo has no frame
    // pointers: the suppression finds cairo_fill in a leak's stack with the full unwinder only.
    setenv("ASAN_OPTIONS",
           GetParam().cairoLeaks ? "detect_leaks=1:fast_unwind_on_malloc=0" : "detect_leaks=1", 1);
    if (GetParam().cairoLeaks) setenv("LSAN_OPTIONS", "suppressions=" GROLT_CAIRO_LEAKS, 1);
    std::vector<std::string> args = {GROLT_LV2_UI_HOST, "server-loss", "--bundle", GROLT_LV2_BUNDLE_DIR};
    if (GetParam().cleanupFirst) args.push_back("--cleanup-first");
    Child host(args);
    unsetenv("ASAN_OPTIONS");
    unsetenv("LSAN_OPTIONS");
    ASSERT_TRUE(host.waitUntil([&] { return host.output().find("open\n") != std::string::npos; }))
        << "the UI did not open: " << host.output();

    server.stop(GetParam().signal);
    ASSERT_TRUE(host.waitUntil([&] { return host.exited(); }))
        << "the host did not finish: " << host.output();
    EXPECT_EQ(host.exitCode(), 0) << host.output();
    // The host's summary, printed after the UI's cleanup and the last block.
    EXPECT_NE(host.output().find(GetParam().cleanupFirst ? "cleaned the UI up without idling it"
                                                         : "idle reported the UI closed"),
              std::string::npos)
        << host.output();
    EXPECT_NE(host.output().find("one more block after: finite"), std::string::npos) << host.output();
    EXPECT_NE(host.output().find("X errors 0"), std::string::npos) << host.output();
}

INSTANTIATE_TEST_SUITE_P(
    Servers, UiServerLoss,
    ::testing::Values(LossCase{"KilledTrueColour", "1600x1000x24", SIGKILL},
                      LossCase{"TerminatedTrueColour", "1600x1000x24", SIGTERM},
                      LossCase{"KilledThenCleanedUpAtOnce", "1600x1000x24", SIGKILL, true},
                      LossCase{"KilledSixteenBit", "1600x1000x16", SIGKILL, false, true},
                      LossCase{"KilledSixteenBitThenCleanedUpAtOnce", "1600x1000x16", SIGKILL, true, true}),
    [](const ::testing::TestParamInfo<LossCase>& info) { return std::string(info.param.name); });
} // namespace
} // namespace grolt::lv2test
