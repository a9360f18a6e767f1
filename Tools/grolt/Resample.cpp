// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "Resample.h"

#include "Errors.h"

#include <sndfile.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace grolt::tool
{
// The header only forward-declares soxr, so the handle is freed here, where soxr.h is included.
// unique_ptr calls this only for a handle that isn't null.
void Resampler::Deleter::operator()(soxr* resampler) const
{
    soxr_delete(resampler);
}

Resampler::Resampler(int fromRate, int toRate, int channels)
    : mChannels(channels), mRatio(double(toRate) / double(fromRate))
{
    // Samples are interleaved floats on both sides, so soxr counts in frames while the pointers
    // below step by frames times channels.
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
    soxr_error_t error = nullptr;
    mResampler.reset(
        soxr_create(double(fromRate), double(toRate), unsigned(channels), &error, &io, &quality, nullptr));
    // A throw here still frees a handle that was created, because mResampler is already a complete
    // member.
    if (!mResampler || error)
        throw ProcessingFailure("cannot set up the rate conversion from " + std::to_string(fromRate) +
                                " to " + std::to_string(toRate) + " Hz: " + soxr_strerror(error));
}

Resampler::~Resampler() = default;

const std::vector<float>& Resampler::run(const float* interleaved, long long frames)
{
    // Both process() and finish() refill this one buffer, which is why a returned reference holds
    // its frames only until the next call.
    mOut.clear();
    size_t used = 0;
    // With input, a full output buffer may mean that more is waiting, so the loop goes round again
    // even when all input was taken. 1000 frames from 44100 to 48000 Hz get room for 1089 + 1024 =
    // 2113 frames.
    for (;;)
    {
        // Room for what this input gives, and some for the filter's store.
        const size_t room = size_t(std::ceil(double(frames) * mRatio)) + 1024;
        const size_t start = mOut.size();
        mOut.resize(start + room * size_t(mChannels));
        size_t took = 0, made = 0;
        // A null input tells soxr that the input has ended, and it then gives out what its filter
        // still holds.
        const soxr_error_t error =
            soxr_process(mResampler.get(), interleaved ? interleaved + used * size_t(mChannels) : nullptr,
                         interleaved ? size_t(frames) - used : 0, &took, mOut.data() + start, room, &made);
        if (error) throw ProcessingFailure(std::string("the rate conversion failed: ") + error);
        // Trims the unused room, so the next pass appends directly after the frames made so far.
        mOut.resize(start + made * size_t(mChannels));
        used += took;
        // Input: until all of it went in; the end: until nothing more comes out.
        if (interleaved ? used >= size_t(frames) && made < room : made == 0) break;
    }
    return mOut;
}

const std::vector<float>& Resampler::process(const float* interleaved, long long frames)
{
    return run(interleaved, frames);
}

const std::vector<float>& Resampler::finish()
{
    return run(nullptr, 0);
}

int rateTheFormatTakes(int container, int subtype, int rate)
{
    // Both tables must stay in ascending order: the search below takes the first higher rate, and
    // back() as the highest.
    static const int kOpus[] = {8000, 12000, 16000, 24000, 48000};
    static const int kMp3[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
    std::vector<int> rates;
    if (container == SF_FORMAT_OGG && subtype == SF_FORMAT_OPUS)
        rates.assign(std::begin(kOpus), std::end(kOpus));
    else if (container == SF_FORMAT_MPEG)
        rates.assign(std::begin(kMp3), std::end(kMp3));
    else
        return rate;
    if (std::find(rates.begin(), rates.end(), rate) != rates.end()) return rate;
    // The lowest rate above, so nothing of the audio's band is lost; the highest when none is.
    // A multiple of 44.1 kHz prefers 44.1 kHz.
    if (container == SF_FORMAT_MPEG && rate > 48000 && rate % 44100 == 0) return 44100;
    // Opus at 44100 gives 48000; MP3 at 96000 finds nothing above and gets 48000, while 88200 has
    // already left with 44100.
    const auto above = std::find_if(rates.begin(), rates.end(), [rate](int r) { return r > rate; });
    return above == rates.end() ? rates.back() : *above;
}
} // namespace grolt::tool
