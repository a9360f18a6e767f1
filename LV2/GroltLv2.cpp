// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The LV2 plug-ins: one more host of the very same module. Each LV2 instance loads the
// module from inside its own bundle through our host library, creates an instance of the
// effect from the module's description, hands the LV2 control values to the parameters
// with UpdateParameterNormalizedValue and lets the host cycle generate and deliver the
// coefficients before the component's process function runs on the LV2 host's buffers.
#include "InlineDisplay.h"
#include "PortLayout.h"
#include "SharedModule.h"

#include "AAX_IString.h"
#include "grolt/host/BypassFade.h"
#include "grolt/host/Chunk.h"
#include "grolt/host/Instance.h"
#include "grolt/host/Module.h"
#include "grolt/host/Result.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/log/logger.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace grolt::lv2
{
namespace
{
using host::Instance;
using host::Module;

// Longer host blocks are cut into pieces of this size; the instance's buffers are this long.
constexpr int32_t kMaxBlock = 4096;
constexpr int32_t kMaxChannels = 2;
// The meter ports move at least this often, in seconds of audio (see writeOutputs).
constexpr double kMeterSeconds = 0.005;

const void* findFeature(const LV2_Feature* const* features, const char* uri)
{
    if (!features) return nullptr;
    for (const LV2_Feature* const* feature = features; *feature; ++feature)
        if ((*feature)->URI && std::strcmp((*feature)->URI, uri) == 0) return (*feature)->data;
    return nullptr;
}

// A host that shows a port on a logarithmic slider may write the value it was given back a few
// units in the last place off (jalv.gtk3 does, once, when it builds its window). That is no
// move by anyone, and must not replace a parameter's exact value from a restored chunk; so a
// port counts as moved only by more than this share of its value (at least of 1). The value
// it moved from stays the reference, so a slow drift still counts once it adds up.
constexpr float kPortNoise = 1e-6f;

bool movedBeyondNoise(float value, float last)
{
    if (std::isnan(last) || std::isnan(value)) return true;
    return !(std::fabs(value - last) <= kPortNoise * std::max(1.0f, std::fabs(last)));
}

// A port connected after a restore may pass through other values before it shows its own: a
// host's slider built from the port's range can write an end of it first (jalv.gtk3 does, when
// busy). Until the port shows the same value two cycles running, or for this many cycles at
// most, its values are taken as they stand and move nothing.
constexpr int kSettleCycles = 16;
// A NaN pattern no host sends: a port value not seen yet.
constexpr uint32_t kUnseen = 0x7FC0DEADu;

// A control input's port as every cycle reads it: packed apart from the rest of its state, so
// that the cycle's check of all the controls reads a few cache lines, not one per control.
struct ControlPort
{
    const float* value = nullptr;
    // Bits of the value last handed over; a NaN pattern that no host sends starts it off.
    uint32_t lastBits = kUnseen;
    // What the cycle's check reads: the port, or while it is not connected these very lastBits,
    // which never differ from themselves (so the check needs no test for a missing port).
    const void* watched = &lastBits;

    ControlPort() = default;
    // It points into itself: it stays where it was made.
    ControlPort(const ControlPort&) = delete;
    ControlPort& operator=(const ControlPort&) = delete;

    void connect(const float* port)
    {
        value = port;
        watched = port ? static_cast<const void*>(port) : &lastBits;
    }
    // Bits the port shows, or lastBits while it is not connected.
    uint32_t watchedBits() const
    {
        uint32_t bits;
        std::memcpy(&bits, watched, sizeof bits);
        return bits;
    }
};

// The rest of a control input's state, and the parameter it drives.
struct Control
{
    const Port* port = nullptr;
    // A restored chunk set the parameter while the port was not connected: the value the port
    // settles on in the next cycles is taken as it stands (see kSettleCycles).
    bool adopt = false;
    int adoptCycles = 0;
    // A restored chunk changed the parameter; the next cycle that owns the parameters settles the
    // port against it (see settleRestored). heldValue: the value the plug-in ran with before.
    bool restored = false;
    double heldValue = 0.0;
};

class Plugin
{
public:
    Plugin(int32_t channels, bool sideChain, double sampleRate, const std::filesystem::path& bundle,
           const LV2_Feature* const* features)
        : mModule(sharedModule(bundle / GROLT_LV2_MODULE_BUNDLE)), mFade(sampleRate),
          mDisplay(
              channels, sampleRate,
              static_cast<const LV2_Inline_Display*>(findFeature(features, GROLT_INLINEDISPLAY__queue_draw)))
    {
        const host::EffectDescription& effect = mModule->effect();
        const host::ComponentDescription& component = host::chooseComponent(effect, channels);
        mInstance =
            std::make_unique<Instance>(effect, component, float(sampleRate), kMaxBlock, mModule->keepAlive());
        mLayout = makeLayout(*mInstance, sideChain);
        mChannels = channels;
        mMeterFrames = uint32_t(std::max(1.0, std::round(sampleRate * kMeterSeconds)));

        const host::FieldDeclaration* in = component.firstOfKind(host::FieldKind::AudioIn);
        const host::FieldDeclaration* out = component.firstOfKind(host::FieldKind::AudioOut);
        if (!in || !out) throw host::HostError("the component declares no audio fields");
        mInputPointers = static_cast<float**>(mInstance->field(in->index));
        mOutputPointers = static_cast<float**>(mInstance->field(out->index));
        if (!mInputPointers || !mOutputPointers || mInstance->inputChannels() != channels ||
            mInstance->outputChannels() != channels)
            throw host::HostError("the component's audio fields do not match the plug-in's channels");

        for (const Port& port : mLayout.ports)
        {
            if (port.kind == PortKind::Parameter)
                mControls.push_back({&port});
            else if (port.kind == PortKind::Meter)
                mMeters.push_back({&port, tapIndex(component, port.meterID)});
        }
        mControlPorts = std::vector<ControlPort>(mControls.size());

        for (const Port& port : mLayout.ports)
            if (port.kind == PortKind::Enabled) mEnabledPort = &port;
        for (auto& dry : mDry)
            dry = std::make_unique<float[]>(size_t(kMaxBlock));

        if (const auto* map = static_cast<const LV2_URID_Map*>(findFeature(features, LV2_URID__map)))
        {
            if (map->map)
            {
                mChunkKey = map->map(map->handle, chunkKeyUri().c_str());
                mChunkType = map->map(map->handle, LV2_ATOM__Chunk);
            }
        }
    }

    void connect(uint32_t index, void* data)
    {
        if (index >= mLayout.ports.size()) return;
        const Port& port = mLayout.ports[index];
        switch (port.kind)
        {
        case PortKind::Enabled:
            mEnabled = static_cast<const float*>(data);
            break;
        case PortKind::Parameter:
            for (size_t i = 0; i < mControls.size(); ++i)
                if (mControls[i].port == &port) mControlPorts[i].connect(static_cast<const float*>(data));
            break;
        case PortKind::AudioIn:
            mAudioIn[port.channel] = static_cast<const float*>(data);
            mAudioConnected = audioConnected();
            break;
        case PortKind::AudioOut:
            mAudioOut[port.channel] = static_cast<float*>(data);
            mAudioConnected = audioConnected();
            break;
        case PortKind::SideChainIn:
            mSideChainIn[port.channel] = static_cast<const float*>(data);
            mSideChainConnected = sideChainConnected();
            break;
        case PortKind::Meter:
            for (MeterOutput& meter : mMeters)
                if (meter.port == &port) meter.out = static_cast<float*>(data);
            mOutputsConnected = true;
            break;
        case PortKind::Latency:
            mLatencyOut = static_cast<float*>(data);
            mOutputsConnected = true;
            break;
        }
    }

    void activate()
    {
        mInstance->resetFieldData();
        std::fill(std::begin(mDelay), std::end(mDelay), 0.0f);
        mFreshStart = true;
        mTapsHeld = false;
        mMetersShown = false;
        mHeldFrames = 0;
    }

    // Audio thread. Never waits: the parameters belong to whoever holds mBusy, and run() only
    // tries for it. While a save or restore on another thread holds it, this cycle leaves the
    // parameters and the coefficients alone and runs on the coefficients it has; the controls'
    // changes are taken up by the next cycle that gets it.
    void run(uint32_t frames)
    {
        const bool owner = !mBusy.test_and_set(std::memory_order_acquire);
        if (owner) applyControls();
        const Instance::Changes changes = owner ? Instance::Changes::Take : Instance::Changes::Skip;
        followBypass();

        for (uint32_t done = 0; mAudioConnected && done < frames;)
        {
            const int32_t n = int32_t(std::min<uint32_t>(frames - done, uint32_t(kMaxBlock)));
            const bool mixing = !mFade.processedOnly();
            for (int32_t c = 0; c < mChannels; ++c)
            {
                // The process function reads and writes these; in and out may be one buffer.
                mInputPointers[c] = const_cast<float*>(mAudioIn[c]) + done;
                mOutputPointers[c] = mAudioOut[c] + done;
                // The dry signal, one sample late as the processed one is, copied before the
                // chain may overwrite the input in place.
                if (mixing)
                {
                    mDry[c][0] = mDelay[c];
                    std::copy(mInputPointers[c], mInputPointers[c] + n - 1, mDry[c].get() + 1);
                }
                mDelay[c] = mInputPointers[c][n - 1];
            }
            // The key of the sidechain plug-ins, while every channel of it has a buffer; else the
            // detector listens to the input.
            if (mLayout.sideChain)
            {
                if (mSideChainConnected)
                    for (int32_t c = 0; c < mChannels; ++c)
                        mInputPointers[mChannels + c] = const_cast<float*>(mSideChainIn[c]) + done;
                mInstance->connectSideChain(mSideChainConnected);
            }
            // Only the first piece of a long block takes the changes; they are the same for all.
            mInstance->process(n, done == 0 ? changes : Instance::Changes::Skip,
                               Instance::Meters::CallerReads);
            if (mixing) mixDry(n);
            holdTaps();
            done += uint32_t(n);
        }
        if (owner) mBusy.clear(std::memory_order_release);

        writeOutputs(frames);
    }

    LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle)
    {
        if (!store || !mChunkKey || !mChunkType) return LV2_STATE_ERR_NO_FEATURE;
        std::vector<std::byte> file;
        {
            Busy busy(mBusy);
            try
            {
                file = host::encodeChunkFile(mInstance->getChunk());
            }
            catch (const std::exception&)
            {
                return LV2_STATE_ERR_UNKNOWN;
            }
        }
        return store(handle, mChunkKey, file.data(), file.size(), mChunkType,
                     LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    }

    LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
    {
        if (!retrieve || !mChunkKey || !mChunkType) return LV2_STATE_ERR_NO_FEATURE;
        size_t size = 0;
        uint32_t type = 0;
        uint32_t flags = 0;
        const void* data = retrieve(handle, mChunkKey, &size, &type, &flags);
        // No chunk stored: the settings stay as they are.
        if (!data) return LV2_STATE_SUCCESS;
        if (type != mChunkType) return LV2_STATE_ERR_BAD_TYPE;
        // The checks grolt's --load-chunk runs, all of them before any value is applied: a chunk
        // that is damaged, another plug-in's or longer than any chunk can be changes nothing.
        std::vector<std::byte> record;
        try
        {
            record = host::decodeCheckedChunkFile(std::span(static_cast<const std::byte*>(data), size));
            host::checkChunkOwner(host::chunkHeader(record), mInstance->component());
        }
        catch (const std::exception&)
        {
            return LV2_STATE_ERR_UNKNOWN;
        }
        Busy busy(mBusy);
        AAX_IEffectParameters& parameters = mInstance->parameters();
        std::vector<double> before(mControls.size(), 0.0);
        for (size_t i = 0; i < mControls.size(); ++i)
            parameters.GetParameterNormalizedValue(mControls[i].port->parameterID.c_str(), &before[i]);
        try
        {
            mInstance->setChunk(record);
            // The restored values reach the parameters now, before the next cycle.
            mInstance->applyPendingRequests();
        }
        catch (const std::exception&)
        {
            return LV2_STATE_ERR_UNKNOWN;
        }
        // Each control the chunk changed is settled by the next cycle that owns the parameters
        // (applyControls), which alone reads the ports: the host writes them on its audio thread.
        for (size_t i = 0; i < mControls.size(); ++i)
        {
            Control& control = mControls[i];
            double after = before[i];
            parameters.GetParameterNormalizedValue(control.port->parameterID.c_str(), &after);
            if (after == before[i]) continue;
            // After several restores in a row, the value the plug-in last ran with still counts.
            if (!control.restored) control.heldValue = before[i];
            control.restored = true;
            mControlsSettling = true;
        }
        return LV2_STATE_SUCCESS;
    }

private:
    // The parameters' ownership for a save or restore (a host's non-real-time thread): it waits
    // for run() to finish its cycle, and run() meanwhile only tries, so it never waits.
    class Busy
    {
    public:
        explicit Busy(std::atomic_flag& flag) : mFlag(flag)
        {
            while (mFlag.test_and_set(std::memory_order_acquire))
                std::this_thread::yield();
        }
        ~Busy() { mFlag.clear(std::memory_order_release); }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

    private:
        std::atomic_flag& mFlag;
    };

    // The "enabled" port drives the cross-fade, not the chain's bypass: it is read whoever owns
    // the parameters. A fresh start takes the switch as it stands, with no fade.
    void followBypass()
    {
        // The switch's port value goes through the port mapping only when its bits move.
        const uint32_t bits = mEnabled ? std::bit_cast<uint32_t>(*mEnabled) : kUnseen;
        if (bits != mEnabledBits && mEnabled && !std::isnan(*mEnabled))
            mFade.setBypassed(portToNormalized(*mEnabledPort, *mEnabled) > 0.5);
        mEnabledBits = bits;
        if (mFreshStart) mFade.jumpTo(mFade.bypassed());
        mFreshStart = false;
    }

    void mixDry(int32_t n)
    {
        if (mFade.dryOnly())
        {
            for (int32_t c = 0; c < mChannels; ++c)
                std::copy(mDry[c].get(), mDry[c].get() + n, mOutputPointers[c]);
            return;
        }
        float* shares = mShares.get();
        mFade.nextShares(shares, n);
        for (int32_t c = 0; c < mChannels; ++c)
        {
            float* out = mOutputPointers[c];
            const float* dry = mDry[c].get();
            for (int32_t i = 0; i < n; ++i)
                out[i] = out[i] * shares[i] + dry[i] * (1.0f - shares[i]);
        }
    }

    // The mixer-strip display gets the taps the outputs were just made from (writeOutputs keeps
    // each one's bits): the reductions by channel, then input and output.
    void publishDisplay(uint32_t frames)
    {
        float reductions[kMaxChannels] = {};
        float levels[2] = {};
        int reductionCount = 0;
        int levelCount = 0;
        for (const MeterOutput& meter : mMeters)
        {
            const Port* port = meter.port;
            const float tap = std::bit_cast<float>(meter.lastBits);
            if (port->scale == MeterScale::GainReduction)
            {
                if (reductionCount < kMaxChannels) reductions[reductionCount++] = tap;
            }
            else if (levelCount < 2)
                levels[levelCount++] = tap;
        }
        mDisplay.publish(reductions, std::min(reductionCount, mChannels), levels[0], levels[1], frames);
    }

    static size_t tapIndex(const host::ComponentDescription& component, AAX_CTypeID meterID)
    {
        const host::FieldDeclaration* meters = component.firstOfKind(host::FieldKind::Meters);
        if (meters)
            for (size_t tap = 0; tap < meters->meterIDs.size() && tap < kMaxTaps; ++tap)
                if (meters->meterIDs[tap] == meterID) return tap;
        throw host::HostError("a meter port has no tap of its own");
    }

    // Whether every audio port of the plug-in's channels points at a buffer.
    bool audioConnected() const
    {
        for (int32_t c = 0; c < mChannels; ++c)
            if (!mAudioIn[c] || !mAudioOut[c]) return false;
        return true;
    }

    // Whether every channel of the sidechain points at a buffer (a host may leave it unconnected).
    bool sideChainConnected() const
    {
        for (int32_t c = 0; c < mChannels; ++c)
            if (!mSideChainIn[c]) return false;
        return mLayout.sideChain;
    }

    // The taps of the piece just run into the peaks held since the meters were last shown.
    void holdTaps()
    {
        const std::span<const float> taps = mInstance->taps();
        const size_t count = std::min(taps.size(), kMaxTaps);
        for (size_t i = 0; i < count; ++i)
            mHeldTaps[i] = mTapsHeld && !(taps[i] > mHeldTaps[i]) ? mHeldTaps[i] : taps[i];
        mTapsHeld = true;
    }

    // Called by the owner of mBusy.
    void applyControls()
    {
        // Most cycles move no control: one pass over the packed ports tells, and only a move
        // (or a control still settling after a restore) takes the whole walk.
        if (!mControlsSettling)
        {
            uint32_t moved = 0;
            // Unrolled, a port costs its two loads, an xor and an or; the loop's own count and
            // test (three more a port) are paid once for four.
#pragma GCC unroll 4
            for (const ControlPort& port : mControlPorts)
                moved |= port.watchedBits() ^ port.lastBits;
            if (!moved) return;
        }
        AAX_IEffectParameters& parameters = mInstance->parameters();
        for (size_t i = 0; i < mControls.size(); ++i)
        {
            Control& control = mControls[i];
            ControlPort& port = mControlPorts[i];
            if (control.restored && settleRestored(control, port)) continue;
            if (!port.value) continue;
            const float value = *port.value;
            const uint32_t bits = std::bit_cast<uint32_t>(value);
            if (control.adopt)
            {
                const bool settled = bits == port.lastBits || ++control.adoptCycles >= kSettleCycles;
                port.lastBits = bits;
                if (settled) control.adopt = false;
                continue;
            }
            if (bits == port.lastBits || !movedBeyondNoise(value, std::bit_cast<float>(port.lastBits)))
                continue;
            port.lastBits = bits;
            if (std::isnan(value)) continue;
            // A port showing what the parameter already shows moves nothing: a port value stands
            // for a range of normalized values (a curve, a switch, a rounded time), and the
            // parameter's exact value, from a chunk say, must survive a host writing it back.
            double current = 0.0;
            if (parameters.GetParameterNormalizedValue(control.port->parameterID.c_str(), &current) ==
                    AAX_SUCCESS &&
                value == normalizedToPort(*control.port, current))
                continue;
            // Out-of-range values clamp into the port's range.
            parameters.UpdateParameterNormalizedValue(control.port->parameterID.c_str(),
                                                      portToNormalized(*control.port, value),
                                                      AAX_eUpdateSource_Automation);
        }
        mControlsSettling =
            std::any_of(mControls.begin(), mControls.end(),
                        [](const Control& control) { return control.adopt || control.restored; });
    }

    // The first cycle after a restore that changed this control's parameter (called by the owner
    // of mBusy). The restored settings stand: the port counts from the value it shows now, so only
    // a later move by the host applies again. A port not connected yet counts from the value it
    // settles on. Where the port still shows a value the host had set (not the default) and the
    // plug-in had run with, the chunk was older than the host's controls (Ardour saves a
    // switched-off plug-in's chunk without the values set since, and restores it into a
    // replicated instance after that instance has run with them): the port wins, and the
    // parameter goes back to heldValue. A port the host wrote since the last cycle, before or
    // after the restore, is taken as usual, as a host loading a session's control values along
    // with the state writes them (Ardour at the next cycle). Returns whether the port is settled;
    // if not, the cycle takes its value as a move.
    bool settleRestored(Control& control, ControlPort& port)
    {
        control.restored = false;
        if (!port.value)
        {
            control.adopt = true;
            control.adoptCycles = 0;
            port.lastBits = kUnseen;
            return true;
        }
        const float shown = *port.value;
        const uint32_t bits = std::bit_cast<uint32_t>(shown);
        if (port.lastBits == kUnseen)
        {
            port.lastBits = bits;
            return true;
        }
        if (bits != port.lastBits) return false;
        AAX_IEffectParameters& parameters = mInstance->parameters();
        const char* id = control.port->parameterID.c_str();
        double now = control.heldValue;
        parameters.GetParameterNormalizedValue(id, &now);
        const bool hostSetIt = shown == normalizedToPort(*control.port, control.heldValue) &&
                               shown != normalizedToPort(*control.port, now) &&
                               shown != control.port->defaultValue;
        if (hostSetIt)
            parameters.UpdateParameterNormalizedValue(id, control.heldValue, AAX_eUpdateSource_Automation);
        return true;
    }

    // The meter ports show the peak of the taps over at least mMeterFrames (some 5 ms, finer
    // than any host draws a meter): runs shorter than that hold their taps, and the ports and
    // the mixer-strip display move once the frames add up. So a run of 16 or 32 frames pays
    // neither the level meters' logarithms nor the display's LED counts.
    void writeOutputs(uint32_t frames)
    {
        mHeldFrames += frames;
        if (mTapsHeld && (!mMetersShown || mHeldFrames >= mMeterFrames))
        {
            for (MeterOutput& meter : mMeters)
            {
                const float tap = mHeldTaps[meter.tap];
                // A tap that did not move (silence, a steady reduction) keeps its port value;
                // the first window after a start converts them all.
                const uint32_t bits = std::bit_cast<uint32_t>(tap);
                if (!mMetersShown || bits != meter.lastBits)
                {
                    meter.lastBits = bits;
                    meter.value = meterTapToPort(*meter.port, tap);
                }
            }
            publishDisplay(mHeldFrames);
            mMetersShown = true;
            mTapsHeld = false;
            mHeldFrames = 0;
            mOutputsConnected = true;
        }
        // The output ports keep what was written until the host connects them elsewhere.
        if (!mOutputsConnected) return;
        mOutputsConnected = false;
        for (const MeterOutput& meter : mMeters)
            if (meter.out) *meter.out = meter.value;
        if (mLatencyOut) *mLatencyOut = float(kChainLatency);
    }

    std::shared_ptr<Module> mModule;
    std::unique_ptr<Instance> mInstance;
    Layout mLayout;
    int32_t mChannels = 0;
    // Owned by whoever holds mBusy: the controls' ports and their states, in the same order,
    // and whether any control still settles after a restore.
    std::vector<ControlPort> mControlPorts;
    std::vector<Control> mControls;
    bool mControlsSettling = false;
    // Audio thread: each meter port and the tap it last showed, with that tap's port value.
    struct MeterOutput
    {
        const Port* port = nullptr;
        size_t tap = 0; // its place in the instance's taps
        float* out = nullptr;
        uint32_t lastBits = 0;
        float value = 0.0f;
    };
    std::vector<MeterOutput> mMeters;
    // Audio thread: the peaks of the taps since the meter ports last moved, over how many frames.
    static constexpr size_t kMaxTaps = 8;
    float mHeldTaps[kMaxTaps] = {};
    bool mTapsHeld = false;
    bool mMetersShown = false;
    uint32_t mHeldFrames = 0;
    uint32_t mMeterFrames = 1;
    // Audio thread (connect_port is of the audio class too): an output port is to be written.
    bool mOutputsConnected = true;
    float* mLatencyOut = nullptr;
    const float* mAudioIn[kMaxChannels] = {};
    float* mAudioOut[kMaxChannels] = {};
    // Audio thread (set by connect_port): every channel has its input and output buffers.
    bool mAudioConnected = false;
    // Audio thread (set by connect_port): the sidechain plug-ins' key, and whether all of it is there.
    const float* mSideChainIn[kMaxChannels] = {};
    bool mSideChainConnected = false;
    float** mInputPointers = nullptr;
    float** mOutputPointers = nullptr;
    // Audio thread: the bypass fade, the last input sample of each channel, the dry signal and
    // the processed share of the piece being mixed.
    host::BypassFade mFade;
    const Port* mEnabledPort = nullptr;
    const float* mEnabled = nullptr;
    uint32_t mEnabledBits = kUnseen;
    bool mFreshStart = true;
    float mDelay[kMaxChannels] = {};
    std::unique_ptr<float[]> mDry[kMaxChannels];
    std::unique_ptr<float[]> mShares = std::make_unique<float[]>(size_t(kMaxBlock));
    std::atomic_flag mBusy = ATOMIC_FLAG_INIT;
    LV2_URID mChunkKey = 0;
    LV2_URID mChunkType = 0;
    InlineDisplay mDisplay;

public:
    InlineDisplay& display()
    {
        return mDisplay;
    }
};

Plugin* plugin(LV2_Handle handle)
{
    return static_cast<Plugin*>(handle);
}

LV2_State_Status saveState(LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state,
                           uint32_t, const LV2_Feature* const*)
{
    return handle ? plugin(handle)->save(store, state) : LV2_STATE_ERR_UNKNOWN;
}

LV2_State_Status restoreState(LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state,
                              uint32_t, const LV2_Feature* const*)
{
    return handle ? plugin(handle)->restore(retrieve, state) : LV2_STATE_ERR_UNKNOWN;
}

const LV2_State_Interface kStateInterface = {saveState, restoreState};

// The host's display thread.
LV2_Inline_Display_Image_Surface* renderDisplay(LV2_Handle handle, uint32_t width, uint32_t maxHeight)
{
    return handle ? plugin(handle)->display().render(width, maxHeight) : nullptr;
}

const LV2_Inline_Display_Interface kDisplayInterface = {renderDisplay};

LV2_Handle instantiate(int32_t channels, bool sideChain, double sampleRate, const char* bundlePath,
                       const LV2_Feature* const* features)
{
    if (!bundlePath || !*bundlePath) return nullptr;
    try
    {
        // The rates the module's description names, before anything is made from the rate.
        const std::shared_ptr<Module> module =
            sharedModule(std::filesystem::path(bundlePath) / GROLT_LV2_MODULE_BUNDLE);
        host::checkSampleRate(host::chooseComponent(module->effect(), channels), sampleRate);
        return new Plugin(channels, sideChain, sampleRate, bundlePath, features);
    }
    catch (const std::exception& e)
    {
        // A refusal says why where the host shows its log (a rate outside the plug-in's range, a
        // module that would not load); without a log the host only learns that it failed.
        auto* log = static_cast<LV2_Log_Log*>(const_cast<void*>(findFeature(features, LV2_LOG__log)));
        auto* map = static_cast<LV2_URID_Map*>(const_cast<void*>(findFeature(features, LV2_URID__map)));
        if (log && map)
        {
            LV2_Log_Logger logger;
            lv2_log_logger_init(&logger, map, log);
            lv2_log_error(&logger, "Grolt-S: %s\n", e.what());
        }
        return nullptr;
    }
}

LV2_Handle instantiateMono(const LV2_Descriptor*, double rate, const char* bundle,
                           const LV2_Feature* const* features)
{
    return instantiate(1, false, rate, bundle, features);
}

LV2_Handle instantiateStereo(const LV2_Descriptor*, double rate, const char* bundle,
                             const LV2_Feature* const* features)
{
    return instantiate(2, false, rate, bundle, features);
}

LV2_Handle instantiateMonoSideChain(const LV2_Descriptor*, double rate, const char* bundle,
                                    const LV2_Feature* const* features)
{
    return instantiate(1, true, rate, bundle, features);
}

LV2_Handle instantiateStereoSideChain(const LV2_Descriptor*, double rate, const char* bundle,
                                      const LV2_Feature* const* features)
{
    return instantiate(2, true, rate, bundle, features);
}

void connectPort(LV2_Handle handle, uint32_t port, void* data)
{
    if (handle) plugin(handle)->connect(port, data);
}

void activate(LV2_Handle handle)
{
    if (!handle) return;
    try
    {
        plugin(handle)->activate();
    }
    catch (const std::exception&)
    {
    }
}

void run(LV2_Handle handle, uint32_t frames)
{
    if (handle) plugin(handle)->run(frames);
}

void deactivate(LV2_Handle) {}

void cleanup(LV2_Handle handle)
{
    delete plugin(handle);
}

// The UI binary's way to the module this binary loaded (SharedModule.h). Any thread.
std::shared_ptr<Module> acquireModule(const char* lv2BundlePath)
{
    if (!lv2BundlePath || !*lv2BundlePath) return nullptr;
    try
    {
        return sharedModule(std::filesystem::path(lv2BundlePath) / GROLT_LV2_MODULE_BUNDLE);
    }
    catch (const std::exception&)
    {
        return nullptr;
    }
}

const SharedModuleAccess kSharedModuleAccess = {kSharedModuleVersion, acquireModule};

const void* extensionData(const char* uri)
{
    if (uri && std::strcmp(uri, LV2_STATE__interface) == 0) return &kStateInterface;
    if (uri && std::strcmp(uri, GROLT_INLINEDISPLAY__interface) == 0) return &kDisplayInterface;
    if (uri && std::strcmp(uri, kSharedModuleUri) == 0) return &kSharedModuleAccess;
    return nullptr;
}

const std::string kMonoUri = pluginUri(1);
const std::string kStereoUri = pluginUri(2);
const std::string kMonoSideChainUri = pluginUri(1, true);
const std::string kStereoSideChainUri = pluginUri(2, true);

// The plain plug-ins keep their places; the sidechain ones follow.
const LV2_Descriptor kDescriptors[] = {
    {kMonoUri.c_str(), instantiateMono, connectPort, activate, run, deactivate, cleanup, extensionData},
    {kStereoUri.c_str(), instantiateStereo, connectPort, activate, run, deactivate, cleanup, extensionData},
    {kMonoSideChainUri.c_str(), instantiateMonoSideChain, connectPort, activate, run, deactivate, cleanup,
     extensionData},
    {kStereoSideChainUri.c_str(), instantiateStereoSideChain, connectPort, activate, run, deactivate, cleanup,
     extensionData},
};
} // namespace
} // namespace grolt::lv2

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    return index < std::size(grolt::lv2::kDescriptors) ? &grolt::lv2::kDescriptors[index] : nullptr;
}
