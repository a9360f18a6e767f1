// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The effect's description: names, identifiers, the two algorithm components
// with their context layout, the factories and the meters.
#pragma once

#include "AAX.h"

class AAX_ICollection;
class AAX_IComponentDescriptor;

// Called once by the module's registration entry when the host scans the bundle.
AAX_Result GetEffectDescriptions(AAX_ICollection* outCollection);
// Declares the context layout and registers the process procedures of one component.
void DescribeAlgorithmComponent(AAX_EStemFormat inStemFormat, AAX_IComponentDescriptor& outDesc);
