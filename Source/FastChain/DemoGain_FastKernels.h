// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The fast chain's entry points, one pair per instruction set, each the whole block compiled for its
// instruction set. Declared here without any vector type, so the unit that picks one at load needs no
// intrinsics; call one only where DemoGain_IsChainIsaSupported says the processor runs it.
#pragma once

struct SDemoGain_Alg_Context;

void DemoGain_ProcessMonoSse2(SDemoGain_Alg_Context& ioContext);
void DemoGain_ProcessStereoSse2(SDemoGain_Alg_Context& ioContext);
void DemoGain_ProcessMonoAvx2(SDemoGain_Alg_Context& ioContext);
void DemoGain_ProcessStereoAvx2(SDemoGain_Alg_Context& ioContext);
void DemoGain_ProcessMonoAvx512(SDemoGain_Alg_Context& ioContext);
void DemoGain_ProcessStereoAvx512(SDemoGain_Alg_Context& ioContext);
