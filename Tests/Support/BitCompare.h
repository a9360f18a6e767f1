// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Bit-for-bit comparison of multichannel signals, for tests that demand the same float patterns.
#pragma once

#include <cstring>
#include <string>
#include <vector>

namespace grolt::test
{
using Channels = std::vector<std::vector<float>>;

// The same float patterns, so a changed zero sign or NaN counts too.
inline bool identical(const Channels& a, const Channels& b)
{
    if (a.size() != b.size()) return false;
    for (size_t c = 0; c < a.size(); ++c)
        if (a[c].size() != b[c].size() ||
            std::memcmp(a[c].data(), b[c].data(), a[c].size() * sizeof(float)) != 0)
            return false;
    return true;
}

// Where two signals first differ, for failure messages.
inline std::string firstDifference(const Channels& a, const Channels& b)
{
    for (size_t c = 0; c < a.size() && c < b.size(); ++c)
        for (size_t n = 0; n < a[c].size() && n < b[c].size(); ++n)
            if (std::memcmp(&a[c][n], &b[c][n], sizeof(float)) != 0)
                return "channel " + std::to_string(c) + " frame " + std::to_string(n) + ": " +
                       std::to_string(a[c][n]) + " vs " + std::to_string(b[c][n]);
    return "sizes differ";
}
} // namespace grolt::test
