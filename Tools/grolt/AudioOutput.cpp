// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "AudioOutput.h"

#include "Errors.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace grolt::tool
{
// Every byte libsndfile writes goes through these calls, so the first failure is kept with the
// system's reason: libsndfile's own report of it is "Unspecified internal error" or none at all,
// and its lossy encoders write their last pages at the close, whose result it does not check.
struct Sink
{
    int descriptor = -1;
    bool stream = false;    // append only: a stream never goes back
    sf_count_t written = 0; // a stream's bytes so far
    int error = 0;          // errno of the first failed write or seek
};

namespace
{
struct Container
{
    const char* extensions; // space-separated, lower case
    int format;
    const char* name;
    int codec; // the subtype of a lossy format, 0 for the formats that hold samples
    // False rules out pcm32 as well as float and double. Not consulted when codec is set.
    bool holdsFloat;
};

// WAV must stay first: containerFor takes entry 0 for streams and for names without an extension.
const Container kContainers[] = {
    {"wav", SF_FORMAT_WAV, "WAV", 0, true},
    {"rf64", SF_FORMAT_RF64, "RF64", 0, true},
    {"w64", SF_FORMAT_W64, "W64", 0, true},
    {"aif aiff", SF_FORMAT_AIFF, "AIFF", 0, true},
    {"caf", SF_FORMAT_CAF, "CAF", 0, true},
    {"au snd", SF_FORMAT_AU, "AU", 0, true},
    {"flac", SF_FORMAT_FLAC, "FLAC", 0, false},
    {"ogg oga", SF_FORMAT_OGG, "Ogg Vorbis", SF_FORMAT_VORBIS, false},
    {"opus", SF_FORMAT_OGG, "Ogg Opus", SF_FORMAT_OPUS, false},
    {"mp3", SF_FORMAT_MPEG, "MP3", SF_FORMAT_MPEG_LAYER_III, false},
};

struct Encoding
{
    const char* name;
    int subtype;
    // 0 marks a floating-point encoding, which write passes on without rounding or clipping.
    int bits;
};

const Encoding kEncodings[] = {
    {"pcm16", SF_FORMAT_PCM_16, 16}, {"pcm24", SF_FORMAT_PCM_24, 24}, {"pcm32", SF_FORMAT_PCM_32, 32},
    {"float", SF_FORMAT_FLOAT, 0},   {"double", SF_FORMAT_DOUBLE, 0},
};

const Encoding& encodingNamed(const std::string& name)
{
    for (const Encoding& encoding : kEncodings)
        if (name == encoding.name) return encoding;
    throw BadInput("unknown output format '" + name + "' (choose pcm16, pcm24, pcm32, float or double)");
}

// The encoding closest to an input's: the same bits, or float for what a lossy codec decoded.
const char* encodingOfInput(int inputFormat)
{
    // The mask drops the container and byte order. Odd depths go up, not down: 8 and 12 bits
    // become pcm16, 20 bits pcm24. Format 0, for generated sound, matches no case and gives float.
    switch (inputFormat & SF_FORMAT_SUBMASK)
    {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
    case SF_FORMAT_IMA_ADPCM:
    case SF_FORMAT_MS_ADPCM:
    case SF_FORMAT_GSM610:
    case SF_FORMAT_DWVW_12:
    case SF_FORMAT_DWVW_16:
    case SF_FORMAT_ALAC_16:
        return "pcm16";
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_DWVW_24:
    case SF_FORMAT_ALAC_20:
    case SF_FORMAT_ALAC_24:
        return "pcm24";
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_ALAC_32:
        return "pcm32";
    case SF_FORMAT_DOUBLE:
        return "double";
    default:
        return "float";
    }
}

std::string lower(std::string text)
{
    // The cast matters for bytes above 127: a negative char passed to tolower is undefined
    // behaviour.
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Formats libsndfile writes straight through, never going back to a header: grolt's own WAV
// stream header, and the containers whose headers say "length unknown" or need no length.
// (FLAC goes back for its length and checksum, without which libsndfile cannot read the file;
// AU writes its header again at the end, after the samples.)
bool streams(const Container& container)
{
    return container.format == SF_FORMAT_WAV || container.format == SF_FORMAT_OGG;
}

const Container& containerFor(const std::filesystem::path& out, bool stream)
{
    std::string extension = lower(out.extension().string());
    // Standard output and a device without an extension carry WAV.
    if (extension.empty()) return kContainers[0];
    extension.erase(0, 1);
    for (const Container& container : kContainers)
    {
        const std::string list = std::string(" ") + container.extensions + " ";
        if (list.find(" " + extension + " ") == std::string::npos) continue;
        if (stream && !streams(container))
            throw BadInput(
                "'" + out.string() + "' is a FIFO or a device, written as it goes, and " + container.name +
                " goes back to its header at the end; stream .wav, .ogg or .opus, or write a regular file");
        return container;
    }
    throw BadInput("'" + out.string() +
                   "': grolt writes .wav, .flac, .ogg, .opus, .mp3, .aiff, .w64, .rf64, .caf "
                   "and .au files, not ." +
                   extension);
}

void put16(std::vector<unsigned char>& bytes, uint32_t value)
{
    bytes.push_back(static_cast<unsigned char>(value & 0xFF));
    bytes.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

// Low half first, so the bytes come out little-endian as RIFF wants: 0x12345678 becomes 78 56 34
// 12.
void put32(std::vector<unsigned char>& bytes, uint32_t value)
{
    put16(bytes, value & 0xFFFF);
    put16(bytes, value >> 16);
}

// A WAV header for a stream: its lengths are not known until the end, which a stream never
// goes back to, so the RIFF and data sizes say 0xFFFFFFFF as streaming readers expect.
std::vector<unsigned char> streamHeader(const OutputFormat& format, int channels, int sampleRate)
{
    const bool floating = format.bits == 0;
    const uint32_t bits = floating ? (format.subtype == SF_FORMAT_DOUBLE ? 64 : 32) : uint32_t(format.bits);
    // Stereo pcm24 gives 2 * 24 / 8 = 6 bytes a frame, and at 48000 Hz a byte rate of 288000.
    const uint32_t frameBytes = uint32_t(channels) * bits / 8;
    std::vector<unsigned char> header;
    for (char c : std::string("RIFF"))
        header.push_back(static_cast<unsigned char>(c));
    put32(header, 0xFFFFFFFFu);
    for (char c : std::string("WAVEfmt "))
        header.push_back(static_cast<unsigned char>(c));
    // The float form is two bytes longer for the extension size, written as 0 after the bit depth.
    // The two must change together.
    put32(header, floating ? 18 : 16);
    put16(header, floating ? 3 : 1); // IEEE float or integer PCM
    put16(header, uint32_t(channels));
    put32(header, uint32_t(sampleRate));
    put32(header, uint32_t(sampleRate) * frameBytes);
    put16(header, frameBytes);
    put16(header, bits);
    if (floating) put16(header, 0);
    for (char c : std::string("data"))
        header.push_back(static_cast<unsigned char>(c));
    put32(header, 0xFFFFFFFFu);
    return header;
}

// A stream: libsndfile on the descriptor would take a regular file that standard output already
// writes at some offset for a file embedded in another, and refuse it; through these calls it
// only ever appends. A regular file: the temporary, read and written where libsndfile asks.
sf_count_t sinkLength(void* user)
{
    Sink& sink = *static_cast<Sink*>(user);
    if (sink.stream) return sink.written;
    struct stat status
    {
    };
    return fstat(sink.descriptor, &status) == 0 ? sf_count_t(status.st_size) : -1;
}

sf_count_t sinkSeek(sf_count_t offset, int whence, void* user)
{
    Sink& sink = *static_cast<Sink*>(user);
    if (sink.stream)
    {
        const sf_count_t target = whence == SEEK_SET ? offset : sink.written + offset;
        return target == sink.written ? target : -1;
    }
    const off_t at = lseek(sink.descriptor, off_t(offset), whence);
    if (at < 0 && sink.error == 0) sink.error = errno;
    return sf_count_t(at);
}

sf_count_t sinkRead(void* data, sf_count_t count, void* user)
{
    Sink& sink = *static_cast<Sink*>(user);
    if (sink.stream) return 0;
    sf_count_t done = 0;
    while (done < count)
    {
        const ssize_t got = ::read(sink.descriptor, static_cast<char*>(data) + done, size_t(count - done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += got;
    }
    return done;
}

sf_count_t sinkWrite(const void* data, sf_count_t count, void* user)
{
    Sink& sink = *static_cast<Sink*>(user);
    const char* bytes = static_cast<const char*>(data);
    sf_count_t done = 0;
    while (done < count)
    {
        const ssize_t written = ::write(sink.descriptor, bytes + done, size_t(count - done));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0)
        {
            // A write that takes nothing and says nothing is a full device's.
            if (sink.error == 0) sink.error = written < 0 ? errno : ENOSPC;
            break;
        }
        done += written;
    }
    sink.written += done;
    return done;
}

sf_count_t sinkTell(void* user)
{
    Sink& sink = *static_cast<Sink*>(user);
    if (sink.stream) return sink.written;
    return sf_count_t(lseek(sink.descriptor, 0, SEEK_CUR));
}

void writeAll(int descriptor, const std::vector<unsigned char>& bytes, const std::string& name)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t written = ::write(descriptor, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) throwWriteError(name, written < 0 ? errno : ENOSPC);
        done += size_t(written);
    }
}
} // namespace

OutputFormat chooseOutputFormat(const std::filesystem::path& out, bool stream,
                                const std::optional<std::string>& encoding, int inputFormat, int channels,
                                int sampleRate, long long frames)
{
    const Container& container = containerFor(out, stream);
    OutputFormat format;
    format.container = container.format;
    format.name = container.name;
    if (container.codec != 0)
    {
        if (encoding)
            throw BadInput("--format " + *encoding + ": " + format.name + " has an encoding of its own");
        format.subtype = container.codec;
        format.encoding = lower(format.name.substr(format.name.rfind(' ') + 1));
    }
    else
    {
        const Encoding* chosen = &encodingNamed(encoding.value_or(encodingOfInput(inputFormat)));
        if (!container.holdsFloat && (chosen->bits == 0 || chosen->bits > 24))
        {
            if (encoding) throw BadInput(format.name + " holds pcm16 or pcm24, not " + *encoding);
            format.note = std::string(format.name) + " holds no " + chosen->name + ", so pcm24";
            chosen = &encodingNamed("pcm24");
        }
        format.subtype = chosen->subtype;
        format.encoding = chosen->name;
        format.bits = chosen->bits;
    }
    // A WAV past the 4 GB it can address becomes RF64; one of unknown length starts as RF64
    // and is written as plain WAV when it stays small.
    if (format.container == SF_FORMAT_WAV && !stream)
    {
        const long long sampleBytes = format.bits                          ? format.bits / 8
                                      : format.subtype == SF_FORMAT_DOUBLE ? 8
                                                                           : 4;
        constexpr long long kWavLimit = 0xFFFFFFFFll - (1ll << 20);
        const bool unknownLength = frames <= 0 || frames == SF_COUNT_MAX;
        if (unknownLength || frames > kWavLimit / (sampleBytes * channels)) format.container = SF_FORMAT_RF64;
    }
    // Float in WAV takes the extensible header, whose format chunk readers expect for it.
    if (format.container == SF_FORMAT_WAV && format.bits == 0 && !stream) format.container = SF_FORMAT_WAVEX;
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = sampleRate;
    info.format = format.container | format.subtype;
    if (!sf_format_check(&info))
        throw BadInput("this libsndfile cannot write " + format.name + " (" + format.encoding + ") of " +
                       std::to_string(channels) + " channel" + (channels == 1 ? "" : "s") + " at " +
                       std::to_string(sampleRate) + " Hz");
    return format;
}

AudioWriter::AudioWriter(OutputFile& file, const OutputFormat& format, int channels, int sampleRate,
                         const Metadata& metadata)
    : mName(file.name()), mFormat(format), mChannels(channels), mSink(std::make_unique<Sink>())
{
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = sampleRate;
    info.format = format.container | format.subtype;
    mSink->descriptor = file.descriptor();
    mSink->stream = file.stream();
    // A stream of WAV is grolt's header and the raw samples; Ogg streams by itself, through the
    // same calls that only ever append.
    if (file.stream() && format.container == SF_FORMAT_WAV)
    {
        writeAll(mSink->descriptor, streamHeader(format, channels, sampleRate), mName);
        // After the header, the samples as they are: nothing that would need a seek back.
        info.format = SF_FORMAT_RAW | format.subtype | SF_ENDIAN_LITTLE;
    }
    static SF_VIRTUAL_IO calls = {sinkLength, sinkSeek, sinkRead, sinkWrite, sinkTell};
    mFile.reset(sf_open_virtual(&calls, SFM_WRITE, &info, mSink.get()));
    if (!mFile) fail(sf_strerror(nullptr));
    if (format.container == SF_FORMAT_RF64)
        sf_command(mFile.get(), SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    // The PEAK chunk carries the time of writing: two runs on the same input would differ.
    sf_command(mFile.get(), SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    if (!file.stream()) writeMetadata(mFile.get(), metadata, std::string("grolt ") + GROLT_VERSION);
}

void AudioWriter::fail(const char* libraryReason)
{
    // The system's reason when a write failed; libsndfile's only for what it refused itself.
    if (mSink->error != 0) throwWriteError(mName, mSink->error);
    throw ProcessingFailure("cannot write '" + mName + "': " + libraryReason);
}
namespace
{
// std::nearbyint in the default rounding mode without a call into the library (the output's
// hottest loop): adding and taking away 1.5 * 2^52 leaves a double rounded to an integer, ties
// to even, below 2^51. Values beyond that are far past every clipping limit and stay so, so the
// written steps are the same.
double nearestStep(double x)
{
    constexpr double kRounder = 6755399441055744.0;
    return (x + kRounder) - kRounder;
}
} // namespace

void AudioWriter::write(const float* interleaved, long long frames)
{
    const size_t count = size_t(frames) * size_t(mChannels);
    sf_count_t written = 0;
    if (mFormat.bits == 0)
    {
        for (size_t i = 0; i < count; ++i)
        {
            const double magnitude = std::fabs(double(interleaved[i]));
            // Float holds any level; a lossy encoder's decoders will clip what is above 0 dBFS.
            if (mFormat.container == SF_FORMAT_OGG || mFormat.container == SF_FORMAT_MPEG)
                mClipped += magnitude > 1.0;
        }
        written = sf_writef_float(mFile.get(), interleaved, frames);
        mWritten = interleaved;
    }
    else
    {
        if (count > mCapacity)
        {
            mIntegers = std::make_unique<int32_t[]>(count);
            mSteps = std::make_unique<float[]>(count);
            mCapacity = count;
        }
        // Round to the nearest step, clip to the steps there are, and put the value in the top
        // bits, as libsndfile takes integers for every integer encoding.
        const double scale = std::ldexp(1.0, mFormat.bits - 1);
        const double top = scale - 1.0;
        const double unit = 1.0 / scale; // a power of two: multiplying by it is dividing exactly
        const int shift = 32 - mFormat.bits;
        // Dither goes by stretches of the file, on a grid of its own frames whatever the writes:
        // a stretch whose samples all sit on the steps already is left as it is.
        constexpr long long kDitherStretch = 1024;
        bool dither = false;
        size_t stretchEnd = 0;
        for (size_t i = 0; i < count; ++i)
        {
            if (mDither && i == stretchEnd)
            {
                const long long frame = mFramesWritten + (long long)(i) / mChannels;
                const long long end = std::min<long long>((frame / kDitherStretch + 1) * kDitherStretch,
                                                          mFramesWritten + frames);
                stretchEnd = size_t(end - mFramesWritten) * size_t(mChannels);
                dither = false;
                for (size_t j = i; j < stretchEnd && !dither; ++j)
                {
                    const double exact = double(interleaved[j]) * scale;
                    dither = exact != std::nearbyint(exact);
                }
            }
            double step = nearestStep(double(interleaved[i]) * scale + (dither ? mNoise.next() : 0.0));
            if (step > top || step < -scale)
            {
                ++mClipped;
                step = step > top ? top : -scale;
            }
            mIntegers[i] = int32_t(uint32_t(int32_t(step)) << shift);
            mSteps[i] = float(step * unit);
        }
        mWritten = mSteps.get();
        written = sf_writef_int(mFile.get(), mIntegers.get(), frames);
    }
    if (written != frames || mSink->error != 0) fail(sf_strerror(mFile.get()));
    mFramesWritten += frames;
}

void AudioWriter::close()
{
    if (const int error = sf_error(mFile.get()); error != 0 || mSink->error != 0)
        fail(sf_error_number(error));
    // The lossy encoders write their last pages here.
    const int error = sf_close(mFile.release());
    if (error != 0 || mSink->error != 0) fail(sf_error_number(error));
}

AudioWriter::~AudioWriter() = default;
} // namespace grolt::tool
