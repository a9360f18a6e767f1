// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The one conversion between port values and normalized values, on ports built by hand:
// a parameter with a unit, one the unit table does not know, and the "enabled" port.
#include "PluginTable.h"
#include "PortLayout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace grolt::lv2
{
namespace
{
const std::string kModule = std::string(GROLT_LV2_BUNDLE_DIR) + "/" + GROLT_LV2_MODULE_BUNDLE;

Port parameterPort(const char* id)
{
    Port port;
    port.kind = PortKind::Parameter;
    port.parameterID = id;
    port.unit = testsupport::PluginUnit(kModule, id);
    return port;
}

TEST(PortConversion, UnitsBypassAndPlainValues)
{
    const Port gain = parameterPort("Gain");
    ASSERT_NE(gain.unit, nullptr);
    EXPECT_EQ(normalizedToPort(gain, 0.5), 0.0f);
    EXPECT_EQ(normalizedToPort(gain, 0.75), 10.0f);
    EXPECT_EQ(portToNormalized(gain, -20.0f), 0.0);
    EXPECT_EQ(portToNormalized(gain, 99.0f), 1.0);
    EXPECT_TRUE(std::isnan(portToNormalized(gain, NAN)));

    Port enabled;
    enabled.kind = PortKind::Enabled;
    enabled.parameterID = "MasterBypassID";
    EXPECT_EQ(normalizedToPort(enabled, 1.0), 0.0f);
    EXPECT_EQ(normalizedToPort(enabled, 0.0), 1.0f);
    EXPECT_EQ(portToNormalized(enabled, 1.0f), 0.0);
    EXPECT_EQ(portToNormalized(enabled, 0.0f), 1.0);
    EXPECT_EQ(portToNormalized(enabled, -3.0f), 1.0);

    // A parameter of another module: the port is its normalized value, clamped by the parameter.
    const Port plain = parameterPort("Unknown");
    EXPECT_EQ(plain.unit, nullptr);
    EXPECT_EQ(normalizedToPort(plain, 0.25), 0.25f);
    EXPECT_EQ(portToNormalized(plain, 0.25f), 0.25);
}
} // namespace
} // namespace grolt::lv2
