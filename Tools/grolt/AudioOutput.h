// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The sound file grolt writes: its container from the name's extension, its encoding from the
// input's unless --format says otherwise, and integer samples rounded and clipped here, so the
// summary can tell how many samples clipped and what the file's peak really is.
#pragma once

#include "Dither.h"
#include "Metadata.h"
#include "OutputFile.h"

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace grolt::tool
{
struct OutputFormat
{
    int container = 0;    // SF_FORMAT_WAV, ... (major format)
    int subtype = 0;      // SF_FORMAT_PCM_16, SF_FORMAT_FLOAT, SF_FORMAT_VORBIS, ...
    std::string name;     // "WAV", "FLAC", ...
    std::string encoding; // "pcm16", "float", "vorbis", ...
    // Bits of an integer encoding (16, 24, 32); 0 for float and the lossy codecs.
    int bits = 0;
    // Why the encoding is not the input's, when it could not be; empty otherwise.
    std::string note;
};

// The format for OUT: the container follows the extension (a stream: WAV without one, and only a
// container that streams: WAV, Ogg Vorbis, Opus); the
// encoding is `encoding` when given, otherwise the input's (inputFormat is its libsndfile
// format, 0 for generated sound), fitted to what the container holds. Throws BadInput for an
// unknown extension or encoding, or one the container cannot hold, or one this libsndfile
// cannot write.
OutputFormat chooseOutputFormat(const std::filesystem::path& out, bool stream,
                                const std::optional<std::string>& encoding, int inputFormat, int channels,
                                int sampleRate, long long frames);

struct SndFileCloser
{
    void operator()(SNDFILE* file) const
    {
        if (file) sf_close(file);
    }
};
using SndFile = std::unique_ptr<SNDFILE, SndFileCloser>;

struct Sink;

class AudioWriter
{
public:
    // Opens the output on the file's descriptor, which stays the file's. A stream gets a WAV
    // header whose sizes say "unknown", as streaming readers expect, and the samples after it (or
    // the Ogg its name asks for). The metadata goes along where the format holds it (a stream
    // holds none). Throws ProcessingFailure.
    AudioWriter(OutputFile& file, const OutputFormat& format, int channels, int sampleRate,
                const Metadata& metadata);
    ~AudioWriter();
    AudioWriter(const AudioWriter&) = delete;
    AudioWriter& operator=(const AudioWriter&) = delete;
    // Interleaved samples, all finite; throws ProcessingFailure.
    void write(const float* interleaved, long long frames);
    // Writes what the encoder holds and checks every write; throws ProcessingFailure. The
    // OutputFile then finishes and commits the file.
    void close();

    // TPDF dither before the rounding of an integer encoding. A stretch of 1024 frames whose
    // samples are all on the output's steps already (digital silence, a bypassed file of those
    // bits) is left exact.
    void setDither(bool on) { mDither = on; }
    // The open file, for encoder settings that must come before the first sample.
    SNDFILE* file() { return mFile.get(); }

    // Samples that an integer encoding could not hold and that were clipped to full scale.
    long long clipped() const { return mClipped; }
    // The samples of the last write as the file holds them (after rounding and clipping), for
    // the meters; what went into the encoder for a lossy format. Valid until the next write.
    const float* written() const { return mWritten; }

private:
    [[noreturn]] void fail(const char* libraryReason);

    std::string mName;
    OutputFormat mFormat;
    int mChannels;
    std::unique_ptr<Sink> mSink; // declared before mFile, which writes through it until closed
    SndFile mFile;
    std::unique_ptr<int32_t[]> mIntegers;
    std::unique_ptr<float[]> mSteps; // mIntegers' values as floats, full scale 1.0
    const float* mWritten = nullptr;
    size_t mCapacity = 0;
    bool mDither = false;
    long long mFramesWritten = 0;
    TpdfDither mNoise;
    long long mClipped = 0;
};
} // namespace grolt::tool
