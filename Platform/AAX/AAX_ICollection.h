// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The collection of effects a plug-in bundle describes. Implemented by the host.
#pragma once

#include "AAX.h"

class AAX_IEffectDescriptor;

class AAX_ICollection
{
public:
    virtual ~AAX_ICollection() = default;
    // The descriptor belongs to the collection.
    virtual AAX_IEffectDescriptor* NewDescriptor() = 0;
    virtual AAX_Result AddEffect(const char* inEffectID, AAX_IEffectDescriptor* inEffectDescriptor) = 0;
    virtual AAX_Result SetManufacturerName(const char* inPackageName) = 0;
    virtual AAX_Result AddPackageName(const char* inPackageName) = 0;
    virtual AAX_Result SetPackageVersion(uint32_t inVersion) = 0;
};
