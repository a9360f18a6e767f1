// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// A small effect written against the plug-in interface, for testing the host
// without the real plug-in: one gain parameter and a bypass, a layout with a
// gap in it, two meters, and a process function that reports what it found in
// its context. Built into the host's unit tests and into a fake module.
#pragma once

#include "AAX.h"

#include <cstdint>

class AAX_ICollection;

namespace fake
{
// The layout: field 7 is left undeclared on purpose.
enum EField : int32_t
{
    eField_Gain = 0,   // data-in, float
    eField_Bypass = 1, // data-in, int32
    eField_AudioIn = 2,
    eField_AudioOut = 3,
    eField_Length = 4,
    eField_State = 5,  // private data, SState
    eField_Meters = 6, // 'fkPk' (input peak), 'fkGn' (gain)
    eField_Unused = 7,
    eField_SampleRate = 8
};

inline constexpr AAX_CTypeID kMeterPeak = AAX_FourCC("fkPk");
inline constexpr AAX_CTypeID kMeterGain = AAX_FourCC("fkGn");
inline constexpr AAX_CPropertyValue kManufacturer = AAX_FourCC("FkMa");
inline constexpr AAX_CPropertyValue kProduct = AAX_FourCC("FkPr");
inline constexpr AAX_CPropertyValue kMonoID = AAX_FourCC("FkMo");
inline constexpr AAX_CPropertyValue kStereoID = AAX_FourCC("FkSt");
inline constexpr const char* kEffectID = "test.fake.gain";
inline constexpr float kResetMarker = 1234.5f;

// What the process function saw in its context, kept in the private data.
struct SState
{
    float mResetMarker;
    float mSampleRateAtReset;
    int32_t mBlocks;
    int32_t mLastLength;
    float mTapsAtEntry[2];
    float mSampleRateField;
    int32_t mInstancesInCall;
    int32_t mIndexInCall;
    float mLastGain;
};

struct SContext
{
    float* mGain;
    int32_t* mBypass;
    float** mAudioIn;
    float** mAudioOut;
    int32_t* mLength;
    SState* mState;
    float** mMeters;
    void* mUnused;
    float* mSampleRate;
};

// Options of the description, for the tests of a wrong declaration.
struct SDescribeOptions
{
    int32_t mStateSize = int32_t(sizeof(SState));
    bool mAddProperty13AfterNative = false;
};

// Describes the fake effect into a collection: mono component, then stereo.
AAX_Result Describe(AAX_ICollection* collection, const SDescribeOptions& options = {});
// Number of calls of either process function since the program started.
int32_t ProcessCalls();
} // namespace fake
