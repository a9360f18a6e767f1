// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The fake effect as a loadable module, with the stand-in's exported entries.
#include "AAX_Exports.h"
#include "FakePlugin.h"

AAX_Result GetEffectDescriptions(AAX_ICollection* inCollection)
{
    return fake::Describe(inCollection);
}
