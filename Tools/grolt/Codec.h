// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// An engineer's settings for the lossy encoders: a quality from 0 to 10 (variable bitrate; 10
// is the best), or a constant bitrate in kbps, for MP3, Ogg Vorbis (quality only) and Opus.
// libsndfile takes both as one "compression level" from 0 (best) to 1; the bitrate's level is
// the inverse of the straight line each encoder maps the level onto.
#pragma once

#include "AudioOutput.h"

#include <optional>
#include <string>

namespace grolt::tool
{
struct CodecSettings
{
    std::optional<double> quality; // 0 to 10
    std::optional<int> bitrate;    // kbps, for the whole file
};

// Throws BadInput for settings the format does not take, naming what it takes.
void checkCodecSettings(const OutputFormat& format, const CodecSettings& settings, int channels,
                        int sampleRate);
// Sets them on the file, before any sample is written; throws ProcessingFailure when the
// encoder refuses. Nothing for settings that are not given.
void applyCodecSettings(SNDFILE* file, const OutputFormat& format, const CodecSettings& settings,
                        int channels, int sampleRate);
// For the summary: "quality 7 of 10, variable bitrate", "128 kbps, constant", "" for none.
std::string codecSettingsText(const CodecSettings& settings);
} // namespace grolt::tool
