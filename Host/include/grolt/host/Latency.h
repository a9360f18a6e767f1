// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The module's latency as its hosts report and compensate it. The chain applies its gain to
// the previous input sample, so everything it produces, the dry part of the mix too, is this
// many frames late. The description carries no latency of its own; this is the one place every
// host (the LV2 build's latency port, grolt's alignment) reads it from.
#pragma once

#include <cstdint>

namespace grolt::host
{
inline constexpr int32_t kChainLatency = 1;
} // namespace grolt::host
