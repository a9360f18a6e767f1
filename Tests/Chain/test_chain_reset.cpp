// SPDX-License-Identifier: ISC
// SPDX-FileCopyrightText: 2027 The Grolt-S developers
// The reset of one state record: sample-rate dependent coefficients and cleared histories.
#include "ChainInstance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace
{

struct ResetCase
{
    float sampleRate;
    float clipRelease; // NaN where no listed value exists
    float dcCoef;
    float hpGain;
    float hpA1;
    float alpha;
};

class ResetAtRate : public testing::TestWithParam<ResetCase>
{
protected:
    SDemoGain_Alg_State Reset() const
    {
        SDemoGain_Alg_State state;
        std::memset(&state, 0x7f, sizeof state); // garbage the reset must overwrite
        DemoGain_InitAlgState(state, GetParam().sampleRate);
        return state;
    }
};

// Listed values are checked where the table has one (NaN: none listed for that rate).
void ExpectListed(float actual, float listed, float tolerance, const char* what)
{
    if (!std::isnan(listed))
    {
        EXPECT_NEAR(actual, listed, tolerance) << what;
    }
}

TEST_P(ResetAtRate, GivesTheListedCoefficients)
{
    const ResetCase& c = GetParam();
    const SDemoGain_Alg_State s = Reset();
    const float(&hp)[6] = s.m_fDetCoef[eDetSection_HighPass];
    const float(&ap)[6] = s.m_fDetCoef[eDetSection_AllPass];
    ExpectListed(s.m_fClipRelease, c.clipRelease, 2e-7f, "clipper release");
    ExpectListed(s.m_fDCCoefL, c.dcCoef, 2e-7f, "DC blocker pole");
    ExpectListed(hp[eSectionCoef_G], c.hpGain, 2e-7f, "high-pass g");
    ExpectListed(hp[eSectionCoef_A1], c.hpA1, 2e-7f, "high-pass a1");
    // b2 = 1 + alpha and g = 1 / (1 + alpha)
    ExpectListed(ap[eSectionCoef_B2] - 1.0f, c.alpha, 1e-6f, "all-pass alpha from b2");
    ExpectListed(1.0f / ap[eSectionCoef_G] - 1.0f, c.alpha, 2e-6f, "all-pass alpha from g");
    EXPECT_EQ(s.m_fDCCoefR, s.m_fDCCoefL);
}

TEST_P(ResetAtRate, SectionsHaveTheirFilterShape)
{
    const float sr = GetParam().sampleRate;
    const SDemoGain_Alg_State s = Reset();
    const float(&hp)[6] = s.m_fDetCoef[eDetSection_HighPass];
    const float(&ap)[6] = s.m_fDetCoef[eDetSection_AllPass];

    // First-order high-pass at 120 Hz: b0 = cos(pi 120 / sr) = -b1, no second-order terms.
    EXPECT_NEAR(std::acos(hp[eSectionCoef_B0]), std::numbers::pi * 120.0 / sr, 1e-5);
    EXPECT_EQ(hp[eSectionCoef_B1], -hp[eSectionCoef_B0]);
    EXPECT_EQ(hp[eSectionCoef_B2], 0.0f);
    EXPECT_EQ(hp[eSectionCoef_A2], 0.0f);

    // All-pass: numerator is the reversed denominator, and -a1/2 = cos(2 pi 7000 / sr).
    EXPECT_EQ(ap[eSectionCoef_B0], ap[eSectionCoef_A2]);
    EXPECT_EQ(ap[eSectionCoef_B1], ap[eSectionCoef_A1]);
    EXPECT_NEAR(std::acos(-0.5 * ap[eSectionCoef_A1]), 2.0 * std::numbers::pi * 7000.0 / sr, 1e-5);
}

TEST_P(ResetAtRate, TimeConstantsDoNotDependOnTheRate)
{
    const float sr = GetParam().sampleRate;
    const SDemoGain_Alg_State s = Reset();
    // Clipper gain recovery about 3.81 ms, DC blocker corner about 28.1 Hz.
    EXPECT_NEAR(-1.0 / (sr * std::log(static_cast<double>(s.m_fClipRelease))), 0.00381, 0.00001);
    EXPECT_NEAR(-std::log(static_cast<double>(s.m_fDCCoefL)) * sr / (2.0 * std::numbers::pi), 28.1, 0.05);
}

TEST_P(ResetAtRate, ClearsEveryHistory)
{
    const SDemoGain_Alg_State s = Reset();
    for (float v : {s.m_fEnvL, s.m_fSlowEnvL, s.m_fEnvR, s.m_fSlowEnvR, s.m_fDCInL, s.m_fDCOutL, s.m_fDCInR,
                    s.m_fDCOutR, s.m_fPrevInL, s.m_fPrevInR})
        EXPECT_EQ(v, 0.0f);
    for (int sec = 0; sec < eDetSection_Count; ++sec)
        for (int j = 0; j < eSectionHist_Count; ++j)
        {
            EXPECT_EQ(s.m_fDetStateL[sec][j], 0.0f);
            EXPECT_EQ(s.m_fDetStateR[sec][j], 0.0f);
        }
    EXPECT_EQ(s.m_fClipGainL, 1.0f);
    EXPECT_EQ(s.m_fClipGainR, 1.0f);
    EXPECT_EQ(s.m_fInLevel, 0.1f);
    EXPECT_EQ(s.m_fOutLevel, 0.1f);
}

INSTANTIATE_TEST_SUITE_P(Reset, ResetAtRate,
                         testing::Values(ResetCase{48000.0f, 0.9945467f, 0.9963244f, 0.9922376f, -0.9921153f,
                                                   3.9667666f},
                                         ResetCase{44100.0f, NAN, 0.996f, NAN, NAN, 4.2001295f},
                                         ResetCase{96000.0f, NAN, NAN, NAN, NAN, NAN}),
                         [](const testing::TestParamInfo<ResetCase>& info)
                         { return "At" + std::to_string(static_cast<int>(info.param.sampleRate)); });

TEST(Reset, AfterProcessingReturnsTheRecordToItsInitialBytes)
{
    using grolt::chaintest::ChainInstance;
    ChainInstance used(2);
    used.Process(grolt::chaintest::MakeTestSignal(4000, 3u));
    used.Reset();

    SDemoGain_Alg_State fresh;
    DemoGain_InitAlgState(fresh, 48000.0f);
    EXPECT_EQ(std::memcmp(&used.State(), &fresh, sizeof fresh), 0);
}

} // namespace

// Where 7 kHz reaches half the sample rate the band section is held at 0.9 pi, so its poles stay
// inside the unit circle (alpha > 0); from 15556 Hz up the designed centre is kept exactly.
TEST(Reset, BandSectionStaysStableAtLowRates)
{
    for (const float rate : {8000.0f, 11025.0f, 12000.0f, 14000.0f, 15000.0f})
    {
        SDemoGain_Alg_State state{};
        DemoGain_InitAlgState(state, rate);
        const float* ap = state.m_fDetCoef[1];
        const float alpha = ap[2] - 1.0f; // b2 = 1 + alpha
        EXPECT_GT(alpha, 0.0f) << rate;
        EXPECT_EQ(ap[1], -2.0f * cosf(2.8274334f)) << rate;
    }
    SDemoGain_Alg_State at22{};
    DemoGain_InitAlgState(at22, 22050.0f);
    const float theta = ((48000.0f / 22050.0f) * 0.14583333f) * 6.2831855f;
    EXPECT_EQ(at22.m_fDetCoef[1][1], -2.0f * cosf(theta));
}
