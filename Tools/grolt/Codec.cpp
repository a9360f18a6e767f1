// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "Codec.h"

#include "Errors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace grolt::tool
{
namespace
{
// Both ends are inclusive and highest stays above lowest for at least one channel, so
// applyCodecSettings can divide by their difference.
struct BitrateRange
{
    int lowest, highest; // kbps for the whole file
};

// Opus and Vorbis share the Ogg container, so the subtype has to match as well.
bool isOpus(const OutputFormat& format)
{
    return format.container == SF_FORMAT_OGG && format.subtype == SF_FORMAT_OPUS;
}

bool isVorbis(const OutputFormat& format)
{
    return format.container == SF_FORMAT_OGG && format.subtype == SF_FORMAT_VORBIS;
}

// The container alone decides here; the subtype is not looked at.
bool isMp3(const OutputFormat& format)
{
    return format.container == SF_FORMAT_MPEG;
}

// The constant bitrates the encoder spans from level 1 to level 0: MP3 by its MPEG version
// (by the rate), Opus from 6 to 256 kbps a channel.
BitrateRange bitrateRange(const OutputFormat& format, int channels, int sampleRate)
{
    // The range covers the whole file, so it grows with the channels: stereo Opus takes 12 to 512
    // kbps, at any sample rate.
    if (isOpus(format)) return {6 * channels, 256 * channels};
    // From here on the ranges are MP3's and ignore the channels: 44100 Hz gives 32 to 320, 22050
    // Hz 8 to 160, 11025 Hz 8 to 64. checkCodecSettings turns Vorbis and the lossless formats away
    // before asking.
    if (sampleRate >= 32000) return {32, 320};
    if (sampleRate >= 16000) return {8, 160};
    return {8, 64};
}
} // namespace

void checkCodecSettings(const OutputFormat& format, const CodecSettings& settings, int channels,
                        int sampleRate)
{
    if (!settings.quality && !settings.bitrate) return;
    if (settings.quality && settings.bitrate)
        throw BadInput("--quality and --bitrate each choose how the encoder spends its bits; give one");
    if (!isOpus(format) && !isVorbis(format) && !isMp3(format))
        throw BadInput(std::string(settings.quality ? "--quality" : "--bitrate") +
                       " is for MP3, Ogg and Opus outputs; " + format.name + " keeps every sample as it is");
    // Written as a negated range so that NaN, which fails every comparison, is refused too.
    if (settings.quality && !(*settings.quality >= 0.0 && *settings.quality <= 10.0))
        throw BadInput("--quality must be from 0 to 10 (10 is the best)");
    if (settings.bitrate)
    {
        if (isVorbis(format))
            throw BadInput("Ogg Vorbis has no constant bitrate; give --quality 0 to 10 instead");
        const BitrateRange range = bitrateRange(format, channels, sampleRate);
        if (*settings.bitrate < range.lowest || *settings.bitrate > range.highest)
            throw BadInput("--bitrate " + std::to_string(*settings.bitrate) + ": " + format.name + " of " +
                           std::to_string(channels) + " channel" + (channels == 1 ? "" : "s") + " at " +
                           std::to_string(sampleRate) + " Hz takes " + std::to_string(range.lowest) + " to " +
                           std::to_string(range.highest) + " kbps");
    }
}

// Relies on checkCodecSettings having accepted the same settings: nothing here tests the ranges,
// and a bitrate would win over a quality given with it.
void applyCodecSettings(SNDFILE* file, const OutputFormat& format, const CodecSettings& settings,
                        int channels, int sampleRate)
{
    if (!settings.quality && !settings.bitrate) return;
    int mode = settings.bitrate ? SF_BITRATE_MODE_CONSTANT : SF_BITRATE_MODE_VARIABLE;
    double level = 0.0;
    if (settings.bitrate)
    {
        const BitrateRange range = bitrateRange(format, channels, sampleRate);
        // The highest bitrate gives level 0 and the lowest level 1. MP3 at 44100 Hz and 128 kbps:
        // (320 - 128) / (320 - 32) = 0.667. A quality is turned round the same way below, 7
        // becoming 0.3.
        level = double(range.highest - *settings.bitrate) / double(range.highest - range.lowest);
    }
    else
        level = (10.0 - *settings.quality) / 10.0;
    // The MP3 encoder's variable quality stops short of level 1.
    if (isMp3(format) && mode == SF_BITRATE_MODE_VARIABLE) level = std::min(level, 0.999);
    // Vorbis has one mode; the others take theirs before the level, which they read by it.
    if (!isVorbis(format)) sf_command(file, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
    if (sf_command(file, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level) != SF_TRUE)
        throw ProcessingFailure("the " + format.name + " encoder refused " + codecSettingsText(settings));
}

// The bitrate is looked at first, as in applyCodecSettings, so the text names the setting that was
// used.
std::string codecSettingsText(const CodecSettings& settings)
{
    // Starts empty, which is what comes back when neither setting is given.
    char text[64] = "";
    if (settings.bitrate)
        std::snprintf(text, sizeof text, "%d kbps, constant bitrate", *settings.bitrate);
    else if (settings.quality)
        std::snprintf(text, sizeof text, "quality %g of 10, variable bitrate", *settings.quality);
    return text;
}
} // namespace grolt::tool
