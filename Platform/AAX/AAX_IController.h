// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// What the host offers an effect instance: its sample rate, delivery of
// coefficient packets to the algorithm context, and the current meter values.
// Implemented by the host.
#pragma once

#include "AAX.h"

class AAX_IController
{
public:
    virtual ~AAX_IController() = default;
    virtual AAX_Result GetSampleRate(float* outSampleRate) const = 0;
    // Queues a copy of the data for the given context field; the host writes
    // it into the field before a later block.
    virtual AAX_Result PostPacket(AAX_CFieldIndex inFieldIndex, const void* inData, uint32_t inSize) = 0;
    virtual AAX_Result GetCurrentMeterValue(AAX_CTypeID inMeterID, float* outValue) const = 0;
    virtual AAX_Result GetInputStemFormat(AAX_EStemFormat* outFormat) const = 0;
    virtual AAX_Result GetOutputStemFormat(AAX_EStemFormat* outFormat) const = 0;
};
