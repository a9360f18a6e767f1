// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
#include "grolt/host/Instance.h"
#include "grolt/host/ParameterTable.h"

#include "AAX_IString.h"
#include "grolt/host/FloatEnvironment.h"
#include "grolt/host/Result.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cstdio>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with a predefined macro, Clang through __has_feature.
#define GROLT_HOST_POISON_GAPS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test sits in its own nested #if because a compiler without __has_feature could not
// parse it in the same condition as the defined() check.
#define GROLT_HOST_POISON_GAPS 1
#endif
#endif
#ifdef GROLT_HOST_POISON_GAPS
#include <sanitizer/asan_interface.h>
#endif

namespace grolt::host
{
namespace
{
using CreateParametersFn = AAX_IEffectParameters* (*)();

// Copies the bytes instead of casting the pointer, because a stored record can start at an address
// not aligned for an int32_t. The caller must make sure that four bytes exist at the offset.
int32_t readInt32(std::span<const std::byte> bytes, size_t offset)
{
    int32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// A copy of a stored record whose data size is checked against its length, in
// storage the interface's chunk record can live in.
std::vector<std::byte> checkedRecord(std::span<const std::byte> record)
{
    // This has to come first: the size field is read from the header, and the subtraction below
    // would wrap around for a shorter record.
    if (record.size() < kAAX_ChunkHeaderSize)
        throw HostError("chunk record of " + std::to_string(record.size()) + " bytes is shorter than its " +
                        std::to_string(kAAX_ChunkHeaderSize) + "-byte header");
    const int32_t dataSize = readInt32(record, offsetof(AAX_SPlugInChunk, fSize));
    // The sign is tested before the cast, since a negative size would turn into a huge unsigned
    // one.
    if (dataSize < 0 || size_t(dataSize) > record.size() - kAAX_ChunkHeaderSize)
        throw HostError("chunk record claims " + std::to_string(dataSize) + " data bytes but holds " +
                        std::to_string(record.size() - kAAX_ChunkHeaderSize));
    // Bytes beyond the stated data size are dropped: a record that states 100 data bytes but holds
    // 120 is copied as the header plus 100.
    return {record.begin(), record.begin() + std::ptrdiff_t(kAAX_ChunkHeaderSize + size_t(dataSize))};
}

// Under AddressSanitizer every field is followed by this many poisoned bytes, so a field
// written past its end is caught as it would be in a block of its own.
#ifdef GROLT_HOST_POISON_GAPS
constexpr size_t kFieldGap = 16;
#else
// Without AddressSanitizer the gaps vanish, so the same size arithmetic serves both builds.
constexpr size_t kFieldGap = 0;
#endif
// The context's block starts on a multiple of this, so its position relative to cache lines does
// not vary from one instance to the next.
constexpr size_t kArenaAlignment = 64;

// What a field of this size may need: the largest power of two that divides it, up to 16 (a
// type's size is a multiple of its alignment; 16 is what an allocation of its own would give).
size_t fieldAlignment(size_t size)
{
    // The number of trailing zero bits gives the power of two: 12 gives 4, 24 gives 8, and 64 is
    // capped at 16. Size 0 is handled apart because it has no set bit, and the shift would be as
    // wide as the type.
    return size == 0 ? 16 : std::min<size_t>(16, size_t(1) << std::countr_zero(size));
}

// The meter taps' storage: whole groups of kTapGroup floats (at least one), so that a cycle
// clears them with a few plain stores.
size_t tapGroups(size_t taps, size_t group)
{
    // Rounds up: with groups of 4, 5 taps need (5 + 3) / 4 = 2 groups. No taps would give 0, which
    // the lower limit raises to 1.
    return std::max<size_t>((taps + group - 1) / group, 1);
}

// Rounds up to the next multiple and keeps one that already fits: with alignment 8, 13 becomes 20
// / 8 * 8 = 16, and 16 becomes 23 / 8 * 8 = 16. The alignment must not be 0.
size_t alignUp(size_t offset, size_t alignment)
{
    return (offset + alignment - 1) / alignment * alignment;
}

// Turns a result code from the plug-in into an exception naming the call, for the places where
// continuing makes no sense. Block processing passes its results on instead.
void checked(AAX_Result result, const std::string& what)
{
    if (result != AAX_SUCCESS) throw HostError(what + " failed with " + resultText(result));
}
} // namespace

// Other channel counts give None, which chooseComponent takes as "not supported".
AAX_EStemFormat stemFormatForChannels(int32_t channels)
{
    switch (channels)
    {
    case 1:
        return AAX_eStemFormat_Mono;
    case 2:
        return AAX_eStemFormat_Stereo;
    }
    return AAX_eStemFormat_None;
}

// Uses the limits in the native registration's properties, where they exist, and throws if the
// rate lies outside them. Both limits are inclusive.
void checkSampleRate(const ComponentDescription& component, double sampleRate)
{
    const NativeRegistration* native = component.native();
    const auto lowest =
        native ? findProperty(native->properties, AAX_eProperty_SampleRate_Min) : std::nullopt;
    const auto highest =
        native ? findProperty(native->properties, AAX_eProperty_SampleRate_Max) : std::nullopt;
    // The defaults let one test serve all cases. FLT_MAX as the upper limit excludes infinity, and
    // NaN fails the comparisons, so neither gets through even when the plug-in states no limits.
    const double low = lowest ? double(*lowest) : 0.0;
    const double high = highest ? double(*highest) : double(FLT_MAX);
    // A stated minimum may itself be used, but without one the rate must be strictly above 0.
    const bool inRange = lowest ? sampleRate >= low : sampleRate > 0.0;
    if (inRange && sampleRate <= high) return;
    char text[160];
    if (lowest || highest)
        std::snprintf(text, sizeof text,
                      "the plug-in runs at sample rates from %.0f Hz to %.0f Hz, not at %g Hz", low, high,
                      sampleRate);
    else
        std::snprintf(text, sizeof text, "the sample rate must be positive and finite, not %g Hz",
                      sampleRate);
    throw HostError(text);
}

// Looks for a component with the same format on input and output. The returned reference points
// into the effect, so the effect must outlive it.
const ComponentDescription& chooseComponent(const EffectDescription& effect, int32_t channels)
{
    const AAX_EStemFormat format = stemFormatForChannels(channels);
    // An unsupported count is stopped here and not passed on as None, which a native component
    // declaring no stem formats would match.
    const ComponentDescription* component =
        format == AAX_eStemFormat_None ? nullptr : effect.componentFor(format, format);
    if (!component)
        throw HostError("the effect has no component for " + std::to_string(channels) + " channel" +
                        (channels == 1 ? "" : "s") + " (it offers mono and stereo only)");
    return *component;
}

// Runs when mParameters lets go of the object. Uninitialize has to come before the delete, while
// the object can still be called.
void Instance::Deleter::operator()(AAX_IEffectParameters* parameters) const
{
    // The object was made by the module's factory; its virtual destructor frees it on the module's side.
    parameters->Uninitialize();
    delete parameters;
}

// Builds the instance in a fixed order: check the arguments, create and initialize the
// effect-parameters object, measure the context, allocate it, fill in the fields, and finally let
// the plug-in set up its private data. Each step uses the results of the ones before it, and a
// failure throws.
Instance::Instance(const EffectDescription& effect, const ComponentDescription& component, float sampleRate,
                   int32_t maxBlockSize, std::shared_ptr<const void> keepAlive)
    : mKeepAlive(std::move(keepAlive)), mEffect(effect), mComponent(component), mSampleRate(sampleRate),
      mMaxBlockSize(maxBlockSize), mController(mComponent, sampleRate)
{
    if (maxBlockSize <= 0) throw HostError("the largest block must hold at least one sample");
    const NativeRegistration* native = mComponent.native();
    if (!native) throw HostError("the component registers no native process procedure");
    checkSampleRate(mComponent, sampleRate);
    mProcessProc = native->processProc;

    // The description keeps procedure pointers untyped, so the cast restores the factory's
    // signature. It must match what the plug-in registered under this id.
    const auto create =
        reinterpret_cast<CreateParametersFn>(mEffect.procPtr(kAAX_ProcPtrID_Create_EffectParameters));
    if (!create) throw HostError("the effect registers no factory for its effect-parameters object");
    mParameters.reset(create());
    if (!mParameters) throw HostError("the effect-parameters factory returned nothing");
    // The plug-in receives the addresses of two members, so the instance must stay at its place in
    // memory for as long as the parameters object can use them.
    checked(mParameters->Initialize(&mController, &mAutomation), "Initialize");

    // The context: exactly the declared fields, each of the declared size, all in one block
    // with the context's own pointers in front (see allocateField).
    const int32_t inChannels = stemChannelCount(mComponent.inputStemFormat());
    const int32_t outChannels = stemChannelCount(mComponent.outputStemFormat());
    // A sidechain's channels follow the main input's in the same array of channel pointers.
    const bool sideChain = mComponent.firstOfKind(FieldKind::SideChainIn) != nullptr;
    // For stereo with a sidechain this makes four pointers: 0 and 1 for the main input, 2 and 3
    // for the sidechain, which has as many channels as the main input.
    const int32_t inPointers = sideChain ? 2 * inChannels : inChannels;
    // One slot for each index up to the highest. Indices the component skipped still take a slot.
    mContextSize = size_t(mComponent.maxFieldIndex()) + 1;
    // The first pass adds up an upper bound, so a single allocation can hold everything. Its sizes
    // must agree with what the second pass carves; a field kind changed in one switch has to be
    // changed in the other.
    size_t bound = mContextSize * sizeof(void*) + kFieldGap;
    for (const FieldDeclaration& declaration : mComponent.fields)
    {
        size_t size = 0;
        switch (declaration.kind)
        {
        case FieldKind::AudioIn:
            size = size_t(std::max(inPointers, 0)) * sizeof(float*);
            break;
        case FieldKind::SideChainIn:
            size = sizeof(int32_t);
            break;
        case FieldKind::AudioOut:
            size = size_t(std::max(outChannels, 0)) * sizeof(float*);
            break;
        case FieldKind::BufferLength:
            size = sizeof(int32_t);
            break;
        case FieldKind::SampleRate:
            size = sizeof(float);
            break;
        case FieldKind::Meters:
            // Meters take two pieces, the pointer in the field and the taps it leads to. The extra
            // 16 bytes and the gap cover the second piece's alignment and trailing gap.
            size = sizeof(float*) + 16 + kFieldGap +
                   tapGroups(declaration.meterIDs.size(), kTapGroup) * kTapGroup * sizeof(float);
            break;
        case FieldKind::DataIn:
        case FieldKind::PrivateData:
            size = declaration.size;
            break;
        }
        // Alignment is at most 16, so padding before a piece is at most 15 bytes, and 16 covers
        // it.
        bound += 16 + size + kFieldGap;
    }
    // The additional bytes leave room to move the start to an aligned address. The
    // value-initialized array is also what makes carved pieces start out as zeros.
    mArena = std::make_unique<std::byte[]>(bound + kArenaAlignment);
    mArenaSize = bound;
    // The distance to the next multiple of 64: an address that leaves 16 gives 48. The outer
    // remainder turns the 64 of an already aligned address into 0.
    mArenaStart = size_t(kArenaAlignment - reinterpret_cast<uintptr_t>(mArena.get()) % kArenaAlignment) %
                  kArenaAlignment;
    mArenaUsed = mArenaStart;
    mContext = reinterpret_cast<void**>(carve(mContextSize * sizeof(void*)));
    // Slots of undeclared indices stay null, which is also what field() returns for them.
    std::fill_n(mContext, mContextSize, nullptr);
    for (const FieldDeclaration& declaration : mComponent.fields)
    {
        switch (declaration.kind)
        {
        case FieldKind::AudioIn:
            if (inChannels <= 0)
                throw HostError("the component declares audio input without an input stem format");
            // The pointer array is made once, even if several fields declare audio input; they
            // then share the same buffers.
            if (!mInputPointers)
            {
                mInputPointers = reinterpret_cast<float**>(carve(size_t(inPointers) * sizeof(float*)));
                // Each channel has its own buffer of the largest block size, outside the context's
                // block. The first inChannels go to mInputs, the others to mSideChains.
                for (int32_t channel = 0; channel < inPointers; ++channel)
                {
                    auto buffer = std::make_unique<float[]>(size_t(maxBlockSize));
                    mInputPointers[size_t(channel)] = buffer.get();
                    (channel < inChannels ? mInputs : mSideChains).push_back(std::move(buffer));
                }
            }
            mContext[size_t(declaration.index)] = mInputPointers;
            break;
        case FieldKind::AudioOut:
            if (outChannels <= 0)
                throw HostError("the component declares audio output without an output stem format");
            if (!mOutputPointers)
            {
                mOutputPointers = reinterpret_cast<float**>(carve(size_t(outChannels) * sizeof(float*)));
                for (int32_t channel = 0; channel < outChannels; ++channel)
                {
                    mOutputs.push_back(std::make_unique<float[]>(size_t(maxBlockSize)));
                    mOutputPointers[size_t(channel)] = mOutputs.back().get();
                }
            }
            mContext[size_t(declaration.index)] = mOutputPointers;
            break;
        case FieldKind::BufferLength:
            // The address is kept because prepareBlock writes the frame count there for each
            // block.
            mBufferLength = reinterpret_cast<int32_t*>(allocateField(declaration.index, sizeof(int32_t)));
            break;
        case FieldKind::SampleRate:
        {
            std::byte* storage = allocateField(declaration.index, sizeof(float));
            // The rate is written once, here. No other method shown changes it, so a different
            // rate calls for a new instance.
            std::memcpy(storage, &sampleRate, sizeof sampleRate);
            break;
        }
        case FieldKind::Meters:
        {
            // The field points to one pointer, which points to the taps.
            mTapCount = declaration.meterIDs.size();
            // The storage is counted in whole groups, so prepareBlock may clear past the last tap
            // without leaving the piece.
            mTapGroups = tapGroups(mTapCount, kTapGroup);
            mTaps = reinterpret_cast<float*>(carve(mTapGroups * kTapGroup * sizeof(float)));
            std::fill_n(mTaps, mTapCount, 0.0f);
            auto* slot = reinterpret_cast<float**>(allocateField(declaration.index, sizeof(float*)));
            *slot = mTaps;
            break;
        }
        case FieldKind::DataIn:
            // The data starts as zeros, until deliverPackets puts a packet in.
            allocateField(declaration.index, declaration.size);
            break;
        case FieldKind::PrivateData:
            allocateField(declaration.index, declaration.size);
            break;
        case FieldKind::SideChainIn:
            // Zero: nothing connected until the host says so.
            mSideChainIndex = reinterpret_cast<int32_t*>(allocateField(declaration.index, sizeof(int32_t)));
            break;
        }
    }
    // The sidechain's channels live in the array made for the audio input, so without that field
    // there would be no place for them. The check waits until after the loop because the fields
    // may be declared in either order.
    if (sideChain && !mInputPointers)
        throw HostError("the component declares a sidechain without audio input");
    // Comes last, because it hands the plug-in addresses of private data that exist only once the
    // loop is done.
    resetFieldData();
}

Instance::~Instance()
{
#ifdef GROLT_HOST_POISON_GAPS
    // Lifts the poison marks from the entire allocation, including the alignment slack, before
    // mArena gives the memory back.
    if (mArena) ASAN_UNPOISON_MEMORY_REGION(mArena.get(), mArenaSize + kArenaAlignment);
#endif
}

// The next piece of the block, zeroed, aligned for a field of its size. Fields follow one
// another in declaration order: a block cycle reads them all, so together they take a few
// cache lines instead of one allocation each, which counts when a session runs many
// instances in turn.
std::byte* Instance::carve(size_t size)
{
    // Offsets count from the start of the allocation, so an aligned offset is an aligned address
    // as long as the allocation itself is at least as strictly aligned.
    const size_t at = alignUp(mArenaUsed, fieldAlignment(size));
    // Guards the agreement between the constructor's two passes: if the measured bound were too
    // small, this throws before memory outside the block is handed out.
    if (at + size + kFieldGap > mArenaStart + mArenaSize)
        throw HostError("the context's fields overran their block");
    mArenaUsed = at + size + kFieldGap;
#ifdef GROLT_HOST_POISON_GAPS
    ASAN_POISON_MEMORY_REGION(mArena.get() + at + size, kFieldGap);
#endif
    return mArena.get() + at;
}

// Carves a piece and enters it in the context under the field's index. The table reaches up to the
// highest declared index, so each declared field has its slot.
std::byte* Instance::allocateField(AAX_CFieldIndex index, size_t size)
{
    std::byte* data = carve(size);
    mContext[size_t(index)] = data;
    return data;
}

// The field holds the position of the first sidechain channel in the input pointers: 2 for a
// stereo input. Position 0 belongs to the main input, which leaves 0 free to mean "not connected".
void Instance::connectSideChain(bool connected)
{
    if (!mSideChainIndex) throw HostError("the component has no sidechain input");
    *mSideChainIndex = connected ? inputChannels() : 0;
}

void* Instance::field(AAX_CFieldIndex index) const
{
    // The sign is tested before the cast to size_t. A null result means either an index out of
    // range or one the component did not declare.
    return index >= 0 && size_t(index) < mContextSize ? mContext[size_t(index)] : nullptr;
}

// Lets the plug-in write the starting contents of each private data field. The other kinds are
// skipped, since the host fills them itself.
void Instance::resetFieldData()
{
    for (const FieldDeclaration& declaration : mComponent.fields)
    {
        if (declaration.kind != FieldKind::PrivateData) continue;
        checked(mParameters->ResetFieldData(declaration.index, mContext[size_t(declaration.index)],
                                            declaration.size),
                "ResetFieldData(" + std::to_string(declaration.index) + ")");
    }
}

// Brings the context up to date for one block, to be followed by the process procedure and then
// finishBlock. The frame count must lie between 1 and the largest block size, because the audio
// buffers hold no more than that.
AAX_Result Instance::prepareBlock(int32_t frames, Changes changes)
{
    if (frames <= 0 || frames > mMaxBlockSize)
        throw HostError("a block of " + std::to_string(frames) + " samples does not fit the instance's " +
                        std::to_string(mMaxBlockSize));
    AAX_Result result = AAX_SUCCESS;
    if (changes == Changes::Take)
    {
        // The order matters: the queued requests change the parameters, GenerateCoefficients works
        // from the changed values, and publish follows once it is done. An error from
        // GenerateCoefficients does not stop the block; it is returned at the end.
        mAutomation.applyPendingRequests(*mParameters);
        result = mParameters->GenerateCoefficients();
        mController.publish();
    }
    // Runs even when this block takes no changes itself, so that what updateControls published in
    // the meantime can still reach the context.
    mController.deliverPackets(mContext);
    // A store or two, where a fill of a length known only now is a call to memset: the padding
    // past the last tap is never read.
    if (mTapGroups == 1)
        std::memset(mTaps, 0, kTapGroup * sizeof(float));
    else
        std::memset(mTaps, 0, mTapGroups * kTapGroup * sizeof(float));
    // The field is optional; a component that does not declare it leaves the pointer null.
    if (mBufferLength) *mBufferLength = frames;
    return result;
}

// Must run after the process procedure and before the next prepareBlock, which clears the taps.
void Instance::finishBlock()
{
    if (mTapCount > 0) mController.recordBlockTaps(mTaps);
}

// Runs one block for this instance alone. The result is that of prepareBlock, as the process
// procedure returns nothing.
AAX_Result Instance::process(int32_t frames, Changes changes, Meters meters)
{
    const AAX_Result result = prepareBlock(frames, changes);
    mGroupContext[0] = mContext;
    {
        // As on a real host's audio thread; see FloatEnvironment.h.
        const ScopedFlushDenormals flush;
        // The procedure takes a range of context pointers, first and one past the last, so a
        // single instance is passed as a range of one.
        mProcessProc(mGroupContext, mGroupContext + 1);
    }
    if (meters == Meters::Record) finishBlock();
    return result;
}

// Does the control half of a block under the control lock without processing audio. The packets
// reach the context when prepareBlock next delivers them.
AAX_Result Instance::updateControls()
{
    const auto lock = controlLock();
    mAutomation.applyPendingRequests(*mParameters);
    const AAX_Result result = mParameters->GenerateCoefficients();
    mController.publish();
    return result;
}

// Applies queued changes without generating coefficients, so parameter values can be read back
// before the sound follows.
size_t Instance::applyPendingRequests()
{
    const auto lock = controlLock();
    return mAutomation.applyPendingRequests(*mParameters);
}

// Checks the id now, so a misspelt name fails here and not later in the queue. The value is only
// queued; it reaches the plug-in when the requests are next applied.
void Instance::automate(std::string_view id, double normalizedValue)
{
    int32_t index = -1;
    const std::string name(id);
    if (mParameters->GetParameterIndex(name.c_str(), &index) != AAX_SUCCESS || index < 0)
        throw HostError("unknown parameter '" + name + "'");
    mAutomation.queue(id, normalizedValue);
}

// Gathers what the plug-in tells about one parameter. An unknown id gives nullopt; if a later
// query fails, the rest of the information is still returned.
std::optional<ParameterInfo> Instance::parameterInfo(std::string_view id) const
{
    const auto lock = controlLock();
    const std::string name(id);
    int32_t index = -1;
    if (mParameters->GetParameterIndex(name.c_str(), &index) != AAX_SUCCESS) return std::nullopt;
    ParameterInfo info;
    info.id = name;
    AAX_CString text;
    if (mParameters->GetParameterName(name.c_str(), &text) == AAX_SUCCESS) info.name = text.Get();
    mParameters->GetParameterDefaultNormalizedValue(name.c_str(), &info.defaultValue);
    mParameters->GetParameterNumberOfSteps(name.c_str(), &info.steps);
    mParameters->GetParameterType(name.c_str(), &info.type);
    AAX_CBoolean automatable = false;
    mParameters->GetParameterIsAutomatable(name.c_str(), &automatable);
    info.automatable = automatable != 0;
    AAX_CString display;
    // The plug-in formats its own default value, so the text carries its own rounding and wording.
    if (mParameters->GetParameterStringFromValue(name.c_str(), info.defaultValue, &display,
                                                 int32_t(AAX_CString::kMaxLength)) == AAX_SUCCESS)
        info.defaultText = display.Get();
    info.unit = parameterTable(mEffect).find(name);
    return info;
}

// Goes through the parameters in the plug-in's index order. Entries that cannot be resolved are
// left out, so the list can be shorter than the reported count.
std::vector<ParameterInfo> Instance::parameterList() const
{
    const auto lock = controlLock();
    std::vector<ParameterInfo> list;
    int32_t count = 0;
    mParameters->GetNumberOfParameters(&count);
    for (int32_t index = 0; index < count; ++index)
    {
        AAX_CString id;
        if (mParameters->GetParameterIDFromIndex(index, &id) != AAX_SUCCESS) continue;
        // parameterInfo takes the control lock again on the same thread, so the lock has to be one
        // that permits this.
        if (auto info = parameterInfo(id.Get())) list.push_back(std::move(*info));
    }
    return list;
}

// Unlike parameterInfo, this throws if the plug-in rejects the id, because no number could stand
// for "unknown".
double Instance::parameterValue(std::string_view id) const
{
    const auto lock = controlLock();
    const std::string name(id);
    double value = 0.0;
    checked(mParameters->GetParameterNormalizedValue(name.c_str(), &value),
            "GetParameterNormalizedValue(" + name + ")");
    return value;
}

AAX_CTypeID Instance::firstChunkID() const
{
    int32_t count = 0;
    checked(mParameters->GetNumberOfChunks(&count), "GetNumberOfChunks");
    if (count < 1) throw HostError("the effect has no chunk");
    AAX_CTypeID id = 0;
    checked(mParameters->GetChunkIDFromIndex(0, &id), "GetChunkIDFromIndex(0)");
    return id;
}

// Produces a record of header and data that setChunk and compareChunk accept. Without an id the
// effect's first chunk is used.
std::vector<std::byte> Instance::getChunk(std::optional<AAX_CTypeID> chunkID) const
{
    const auto lock = controlLock();
    const AAX_CTypeID id = chunkID ? *chunkID : firstChunkID();
    uint32_t size = 0;
    checked(mParameters->GetChunkSize(id, &size), "GetChunkSize('" + fourCCText(id) + "')");
    // Keeps the header plus the data within the range of int32_t, so the size also fits the signed
    // fSize field.
    if (size > uint32_t(INT32_MAX) - kAAX_ChunkHeaderSize)
        throw HostError("the effect asks for a chunk of " + std::to_string(size) + " bytes");

    std::vector<std::byte> record(kAAX_ChunkHeaderSize + size);
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(record.data());
    // The host's own part of the header: who the chunk belongs to and which it is.
    const NativeRegistration* native = mComponent.native();
    chunk->fSize = int32_t(size);
    chunk->fVersion = 0;
    // Ids the component did not declare are written as 0. The constructor made sure that a native
    // registration exists, so native is not null here.
    chunk->fManID = findProperty(native->properties, AAX_eProperty_ManufacturerID).value_or(0);
    chunk->fProdID = findProperty(native->properties, AAX_eProperty_ProductID).value_or(0);
    chunk->fPlugID = findProperty(native->properties, AAX_eProperty_PlugInID_Native).value_or(0);
    chunk->fChunkID = id;
    checked(mParameters->GetChunk(id, chunk), "GetChunk('" + fourCCText(id) + "')");
    // fSize is read again because the plug-in may have changed it. It may be smaller than
    // announced, but a larger value would claim data beyond the buffer.
    if (chunk->fSize < 0 || uint32_t(chunk->fSize) > size)
        throw HostError("the effect wrote a chunk of " + std::to_string(chunk->fSize) + " bytes into " +
                        std::to_string(size));
    // Cuts the record to what was really written: 200 bytes announced but 150 stated leaves the
    // header plus 150.
    record.resize(kAAX_ChunkHeaderSize + size_t(chunk->fSize));
    return record;
}

// The record is checked and copied before the lock is taken, so a malformed one throws without
// reaching the plug-in. The chunk id comes from the record's own header.
void Instance::setChunk(std::span<const std::byte> record)
{
    std::vector<std::byte> copy = checkedRecord(record);
    const auto lock = controlLock();
    const auto* chunk = reinterpret_cast<const AAX_SPlugInChunk*>(copy.data());
    checked(mParameters->SetChunk(chunk->fChunkID, chunk), "SetChunk('" + fourCCText(chunk->fChunkID) + "')");
}

// Asks the plug-in whether the record matches its present settings, and changes nothing on the
// host's side.
bool Instance::compareChunk(std::span<const std::byte> record) const
{
    std::vector<std::byte> copy = checkedRecord(record);
    const auto lock = controlLock();
    const auto* chunk = reinterpret_cast<const AAX_SPlugInChunk*>(copy.data());
    AAX_CBoolean equal = false;
    checked(mParameters->CompareActiveChunk(chunk, &equal), "CompareActiveChunk");
    return equal != 0;
}

// ---------------------------------------------------------------------------

ProcessGroup::ProcessGroup(std::vector<Instance*> instances) : mInstances(std::move(instances))
{
    // process takes the procedure from the first instance, so an empty group would have none to
    // call.
    if (mInstances.empty()) throw HostError("a process group needs at least one instance");
    for (const Instance* instance : mInstances)
    {
        if (!instance) throw HostError("a process group holds no empty slots");
        // One call serves the whole group, so the contexts must belong to the same procedure. The
        // group keeps plain pointers; the instances have to outlive it.
        if (instance->processProc() != mInstances.front()->processProc())
            throw HostError("the instances of a process group must run the same process procedure");
    }
    // Sized once here, so process can fill the slots without allocating.
    mContexts.resize(mInstances.size());
}

// Runs the instances through a single call of their shared procedure. Each context is prepared
// before that call and finished after it, because the procedure works on the whole range at once.
AAX_Result ProcessGroup::process(int32_t frames)
{
    AAX_Result result = AAX_SUCCESS;
    for (size_t i = 0; i < mInstances.size(); ++i)
    {
        const AAX_Result prepared = mInstances[i]->prepareBlock(frames);
        // Keeps the first error, in group order. The remaining instances are still prepared and
        // the block still runs.
        if (result == AAX_SUCCESS) result = prepared;
        mContexts[i] = const_cast<void**>(mInstances[i]->context());
    }
    {
        // As on a real host's audio thread; see FloatEnvironment.h.
        const ScopedFlushDenormals flush;
        // The same first and one-past-the-last form as in Instance::process, here with one context
        // pointer per instance.
        mInstances.front()->processProc()(mContexts.data(), mContexts.data() + mContexts.size());
    }
    for (Instance* instance : mInstances)
        instance->finishBlock();
    return result;
}
} // namespace grolt::host
