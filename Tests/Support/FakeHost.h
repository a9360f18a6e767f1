// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// A minimal in-process host for the parameter object: records what the
// plug-in posts and asks, and applies set requests when told to.
#pragma once

#include "AAX_IAutomationDelegate.h"
#include "AAX_IController.h"
#include "AAX_IEffectParameters.h"
#include "AAX_IHostServices.h"

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace grolt::test
{
// Stands in for the host around a plug-in's parameter object, so a test can see what the plug-in
// sends out. Packets go into one list as byte copies, automation requests into a call log, and
// asserts and traces into lists of their own. A set request changes no parameter by itself: it
// waits in a queue until the test calls Apply, which passes it to the effect as an automation
// update. The three classes share no state, and their logs grow until the test clears them.
struct Post
{
    AAX_CFieldIndex mField;
    std::vector<unsigned char> mBytes;
    float AsFloat() const
    {
        // Copied out because the packet is stored as plain bytes; it must hold at least four, as
        // the length isn't checked here.
        float value = 0.0f;
        std::memcpy(&value, mBytes.data(), sizeof value);
        return value;
    }
    int32_t AsInt() const
    {
        int32_t value = 0;
        std::memcpy(&value, mBytes.data(), sizeof value);
        return value;
    }
};

class FakeController : public AAX_IController
{
public:
    // A test may change this between calls; the next GetSampleRate reports the new rate.
    float mSampleRate = 48000.0f;
    std::vector<Post> mPosts;

    AAX_Result GetSampleRate(float* outSampleRate) const override
    {
        *outSampleRate = mSampleRate;
        return AAX_SUCCESS;
    }
    AAX_Result PostPacket(AAX_CFieldIndex inFieldIndex, const void* inData, uint32_t inSize) override
    {
        const auto* bytes = static_cast<const unsigned char*>(inData);
        // The bytes are copied, so the caller may reuse or free its buffer once this returns.
        mPosts.push_back({inFieldIndex, std::vector<unsigned char>(bytes, bytes + inSize)});
        return AAX_SUCCESS;
    }
    AAX_Result GetCurrentMeterValue(AAX_CTypeID, float* outValue) const override
    {
        *outValue = 0.0f;
        return AAX_SUCCESS;
    }
    AAX_Result GetInputStemFormat(AAX_EStemFormat* outFormat) const override
    {
        *outFormat = AAX_eStemFormat_Mono;
        return AAX_SUCCESS;
    }
    AAX_Result GetOutputStemFormat(AAX_EStemFormat* outFormat) const override
    {
        *outFormat = AAX_eStemFormat_Mono;
        return AAX_SUCCESS;
    }

    // The last value posted to each field.
    std::map<AAX_CFieldIndex, Post> Latest() const
    {
        std::map<AAX_CFieldIndex, Post> latest;
        // Posts are walked oldest first and later ones overwrite: posts to fields 3, 5, 3 leave
        // two entries, with field 3 holding the third post.
        for (const Post& post : mPosts)
            latest[post.mField] = post;
        return latest;
    }
    // Keeps posting order and repeats, unlike Latest, so a test can check the sequence of posts.
    std::vector<AAX_CFieldIndex> Fields() const
    {
        std::vector<AAX_CFieldIndex> fields;
        for (const Post& post : mPosts)
            fields.push_back(post.mField);
        return fields;
    }
};

class FakeAutomation : public AAX_IAutomationDelegate
{
public:
    // Not owned; must point to a live effect before Apply runs with requests queued.
    AAX_IEffectParameters* mEffect = nullptr;
    std::vector<std::string> mRegistered;
    std::vector<std::string> mCalls; // "touch ID", "set ID", "release ID"
    std::vector<std::pair<std::string, double>> mPending;

    AAX_Result RegisterParameter(AAX_CParamID inID) override
    {
        mRegistered.push_back(inID);
        return AAX_SUCCESS;
    }
    AAX_Result UnregisterParameter(AAX_CParamID) override { return AAX_SUCCESS; }
    AAX_Result PostSetValueRequest(AAX_CParamID inID, double inValue) override
    {
        // The log holds only the ID; the value is kept in mPending until Apply clears it.
        mCalls.push_back(std::string("set ") + inID);
        mPending.emplace_back(inID, inValue);
        return AAX_SUCCESS;
    }
    AAX_Result PostCurrentValue(AAX_CParamID, double) override { return AAX_SUCCESS; }
    AAX_Result PostTouchRequest(AAX_CParamID inID) override
    {
        mCalls.push_back(std::string("touch ") + inID);
        return AAX_SUCCESS;
    }
    AAX_Result PostReleaseRequest(AAX_CParamID inID) override
    {
        mCalls.push_back(std::string("release ") + inID);
        return AAX_SUCCESS;
    }
    // What the host does later with the requests it queued.
    void Apply()
    {
        // Requests run in queue order, repeats included. An update must not queue another set
        // request during this loop, since growing mPending would invalidate the iteration.
        for (const auto& [id, value] : mPending)
            mEffect->UpdateParameterNormalizedValue(id.c_str(), value, AAX_eUpdateSource_Automation);
        // Without this, the next Apply would replay the old requests.
        mPending.clear();
    }
};

class RecordingHostServices : public AAX_IHostServices
{
public:
    struct Report
    {
        std::string mFile;
        int32_t mLine;
        std::string mNote;
        int32_t mFlags;
    };
    // Mutable because the interface's reporting methods are const yet must record.
    mutable std::vector<Report> mAsserts;
    mutable std::vector<std::pair<int32_t, std::string>> mTraces;

    AAX_Result HandleAssertFailure(const char* inFile, int32_t inLine, const char* inNote,
                                   int32_t inFlags) const override
    {
        // File and note become strings here, so neither may be null.
        mAsserts.push_back({inFile, inLine, inNote, inFlags});
        return AAX_SUCCESS;
    }
    AAX_Result Trace(int32_t inPriority, const char* inMessage) const override
    {
        mTraces.emplace_back(inPriority, inMessage);
        return AAX_SUCCESS;
    }
};
} // namespace grolt::test
