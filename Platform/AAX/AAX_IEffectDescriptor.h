// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// Description of one effect: names, category, components, factories, meters.
// Implemented by the host.
#pragma once

#include "AAX.h"

class AAX_IComponentDescriptor;
class AAX_IPropertyMap;

class AAX_IEffectDescriptor
{
public:
    virtual ~AAX_IEffectDescriptor() = default;
    // The descriptor belongs to this effect descriptor.
    virtual AAX_IComponentDescriptor* NewComponentDescriptor() = 0;
    // Copies the component's current description into the effect.
    virtual AAX_Result AddComponent(AAX_IComponentDescriptor* inComponent) = 0;
    virtual AAX_Result AddName(const char* inName) = 0;
    virtual AAX_Result AddCategory(uint32_t inCategory) = 0;
    virtual AAX_Result AddProcPtr(void* inProcPtr, AAX_CProcPtrID inProcID) = 0;
    virtual AAX_IPropertyMap* NewPropertyMap() = 0;
    virtual AAX_Result AddResourceInfo(AAX_EResourceType inResourceType, const char* inInfo) = 0;
    virtual AAX_Result AddMeterDescription(AAX_CTypeID inMeterID, const char* inMeterName,
                                           AAX_IPropertyMap* inProperties) = 0;
};
