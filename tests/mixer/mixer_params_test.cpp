// Source parameters: direction rows, the panning table, and the gains and
// pitch a source gets from distance, cone, doppler and panning.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <vector>

#include "mixer/mixer_buffer.h"
#include "mixer/mixer_device.h"
#include "mixer/mixer_panning.h"
#include "mixer/mixer_source.h"
#include "mixer_fixture.h"

namespace {

// Each of two speakers gets this gain for a centred source, keeping constant power: 0.7071² +
// 0.7071² = 1.
constexpr float kHalfRoot2 = 0.70710678f;

} // namespace

// The cases show 512 rows around the listener, clockwise from ahead: (0,-1) is row 0, right is
// 128, behind is 256 and left is 384. The nearest row is taken: x = -0.001 is about 0.08 of a row
// left of ahead and rounds to 0, while -0.01 is about 0.8 of a row and becomes 511. A zero vector
// gives row 0.
TEST(MixerPanning, DirectionsMapToRowsAndRowsBackToAngles) {
    struct Row {
        float x, z;
        int row;
    };
    for (const Row& r :
         {Row{0, 0, 0}, Row{0, -1, 0}, Row{1, 0, 128}, Row{0, 1, 256}, Row{-1, 0, 384}, Row{1, -1, 64},
          Row{1, 1, 192}, Row{-1, 1, 320}, Row{-1, -1, 448}, Row{-0.001f, -1, 0}, Row{-0.01f, -1, 511}})
        EXPECT_EQ(Mixer_DirectionRow(r.x, r.z), r.row) << r.x << "," << r.z;
    // The reverse mapping returns angles in (-π, π], so row 256 gives -π and row 384 gives -π/2.
    EXPECT_DOUBLE_EQ(Mixer_RowAngle(0), 0.0);
    EXPECT_DOUBLE_EQ(Mixer_RowAngle(128), M_PI / 2);
    EXPECT_DOUBLE_EQ(Mixer_RowAngle(256), -M_PI);
    EXPECT_DOUBLE_EQ(Mixer_RowAngle(384), -M_PI / 2);
    EXPECT_DOUBLE_EQ(Mixer_RowAngle(64), M_PI / 4);
}

// Ahead and behind share the power equally, the sides go to one speaker.
TEST(MixerPanning, TwoFrontSpeakersPanWithConstantPower) {
    // The table is built from the device's defaults, which must give two speakers on output
    // channels 0 and 1.
    ALCdevice_struct device;
    device.initPanning();
    EXPECT_EQ(device.speakerCount, 2);
    EXPECT_EQ(device.speakerChannels[0], 0);
    EXPECT_EQ(device.speakerChannels[1], 1);
    struct Row {
        int row;
        float left, right;
    };
    // Ahead and behind split evenly between the two speakers; rows 128 and 384 put everything on
    // one speaker.
    for (const Row& r :
         {Row{0, kHalfRoot2, kHalfRoot2}, Row{128, 0, 1}, Row{256, kHalfRoot2, kHalfRoot2}, Row{384, 1, 0}}) {
        EXPECT_NEAR(device.panningTable[r.row][0], r.left, 1e-6) << r.row;
        EXPECT_NEAR(device.panningTable[r.row][1], r.right, 1e-6) << r.row;
    }
    // Every one of the rows keeps left² + right² at 1, and no row feeds a channel past the second.
    for (int p = 0; p < kMixerPanningRows; ++p) {
        const float* row = device.panningTable[p];
        EXPECT_NEAR(row[0] * row[0] + row[1] * row[1], 1.0f, 1e-5) << p;
        for (int c = 2; c < kMixerMaxChannels; ++c) EXPECT_EQ(row[c], 0.0f) << p;
    }
}

// Each case sets up one source (mono unless stated) and the listener, and
// reads the front gains and pitch of the next block. Gain 0.5 and listener
// gain 0.8 run through every case.
TEST_F(MixerTest, SourceGainsFollowDistanceConeDopplerAndPanning) {
    // Each case names the distance model and a setup run on a fresh source, then gives the
    // expected front gains and pitch.
    struct Case {
        const char* what;
        int model;
        std::function<void(unsigned source)> setUp;
        float left, right, pitch;
    };
    // Source gain 0.5 times listener gain 0.8 gives 0.4, which is folded into each expected gain.
    const float g = 0.5f * 0.8f;
    // Placing the source relative to the listener makes these coordinates offsets from the
    // listener, whatever the listener's position.
    const auto at = [](float x, float y, float z) {
        return [=](unsigned id) {
            alSourcei(id, AL_SOURCE_RELATIVE, 1);
            alSource3f(id, AL_POSITION, x, y, z);
        };
    };
    // The inverse cases use reference 1 and rolloff 1: at distance 10, 1 / (1 + 1·(10 − 1)) = 0.1.
    const Case cases[] = {
        {"at the listener", AL_INVERSE_DISTANCE_CLAMPED,
         [](unsigned id) {
             // At zero distance the direction falls on row 0, so both speakers get 0.7071·g.
             alListener3f(AL_POSITION, 3, 4, 5);
             alSource3f(id, AL_POSITION, 3, 4, 5);
         },
         kHalfRoot2 * g, kHalfRoot2 * g, 1},
        {"right, inverse", AL_INVERSE_DISTANCE, at(10, 0, 0), 0, 0.1f * g, 1},
        {"behind", AL_INVERSE_DISTANCE, at(0, 0, 10), kHalfRoot2 * 0.1f * g, kHalfRoot2 * 0.1f * g, 1},
        {"left", AL_INVERSE_DISTANCE, at(-10, 0, 0), 0.1f * g, 0, 1},
        {"height does not pan", AL_INVERSE_DISTANCE, at(0, 10, 0), kHalfRoot2 * 0.1f * g,
         kHalfRoot2 * 0.1f * g, 1},
        {"linear with reference = max", AL_LINEAR_DISTANCE,
         [&](unsigned id) {
             // With reference and max both at 1, the linear model gives full gain at distance 10.
             at(0, 0, -10)(id);
             alSourcef(id, AL_MAX_DISTANCE, 1);
         },
         kHalfRoot2 * g, kHalfRoot2 * g, 1},
        {"linear halfway", AL_LINEAR_DISTANCE,
         [&](unsigned id) {
             // Distance 5 with reference 1 and max 9 gives 1 − (5 − 1)/(9 − 1) = 0.5.
             at(0, 0, -5)(id);
             alSourcef(id, AL_MAX_DISTANCE, 9);
         },
         kHalfRoot2 * 0.5f * g, kHalfRoot2 * 0.5f * g, 1},
        {"linear past max with rolloff 2 is raised to the min gain", AL_LINEAR_DISTANCE,
         [&](unsigned id) {
             // The distance is clamped to 9, which gives 1 − 2·(9 − 1)/(9 − 1) = −1. The minimum
             // gain of 0 then lifts this to 0.
             at(0, 0, -20)(id);
             alSourcef(id, AL_MAX_DISTANCE, 9);
             alSourcef(id, AL_ROLLOFF_FACTOR, 2);
         },
         0, 0, 1},
        {"inverse clamped, max below reference", AL_INVERSE_DISTANCE_CLAMPED,
         [&](unsigned id) {
             // With max below reference the expected gain is full, with no attenuation.
             at(0, 0, -10)(id);
             alSourcef(id, AL_REFERENCE_DISTANCE, 2);
             alSourcef(id, AL_MAX_DISTANCE, 1);
         },
         kHalfRoot2 * g, kHalfRoot2 * g, 1},
        {"inverse clamped at max", AL_INVERSE_DISTANCE_CLAMPED,
         [&](unsigned id) {
             // The distance is clamped to max 4, which gives 1/(1 + 3) = 0.25.
             at(0, 0, -100)(id);
             alSourcef(id, AL_MAX_DISTANCE, 4);
         },
         kHalfRoot2 * 0.25f * g, kHalfRoot2 * 0.25f * g, 1},
        {"exponent", AL_EXPONENT_DISTANCE,
         [&](unsigned id) {
             // The exponent model gives (4/2)^-2 = 0.25.
             at(0, 0, -4)(id);
             alSourcef(id, AL_REFERENCE_DISTANCE, 2);
             alSourcef(id, AL_ROLLOFF_FACTOR, 2);
         },
         kHalfRoot2 * 0.25f * g, kHalfRoot2 * 0.25f * g, 1},
        {"no model", AL_NONE, at(0, 0, -50), kHalfRoot2 * g, kHalfRoot2 * g, 1},
        {"approaching at 10 units a second", AL_NONE,
         [&](unsigned id) {
             // The source closes on the listener at 10 units a second, so the pitch is
             // 343.3/(343.3 − 10), about 1.03.
             at(0, 0, -10)(id);
             alSource3f(id, AL_VELOCITY, 0, 0, 10);
         },
         kHalfRoot2 * g, kHalfRoot2 * g, 343.3f / 333.3f},
        {"doppler off for the source", AL_NONE,
         [&](unsigned id) {
             at(0, 0, -10)(id);
             alSource3f(id, AL_VELOCITY, 0, 0, 10);
             alSourcef(id, AL_DOPPLER_FACTOR, 0);
         },
         kHalfRoot2 * g, kHalfRoot2 * g, 1},
        {"side of a cone", AL_NONE,
         [&](unsigned id) {
             // The source points along +x while the listener lies along +z from it, 90° off its
             // direction. Because 90 is halfway between 60 and 120, the expected gain is halfway
             // from 1 to 0.2, which is 0.6.
             at(0, 0, -10)(id);
             alSource3f(id, AL_DIRECTION, 1, 0, 0);
             alSourcef(id, AL_CONE_INNER_ANGLE, 60);
             alSourcef(id, AL_CONE_OUTER_ANGLE, 120);
             alSourcef(id, AL_CONE_OUTER_GAIN, 0.2f);
         },
         kHalfRoot2 * 0.6f * g, kHalfRoot2 * 0.6f * g, 1},
        {"cone with equal angles at its edge", AL_NONE,
         [&](unsigned id) {
             // Equal inner and outer angles leave no band to blend over; the expected gain stays
             // full.
             at(0, 0, -10)(id);
             alSourcef(id, AL_CONE_INNER_ANGLE, 90);
             alSourcef(id, AL_CONE_OUTER_ANGLE, 90);
         },
         kHalfRoot2 * g, kHalfRoot2 * g, 1},
        {"min gain above max gain", AL_NONE,
         [&](unsigned id) {
             // Min gain wins over the smaller max gain, so source gain 0.5 becomes 0.8 before
             // listener gain 0.8 is applied. The default position puts the source at the listener,
             // on row 0.
             alSourcef(id, AL_MIN_GAIN, 0.8f);
             alSourcef(id, AL_MAX_GAIN, 0.5f);
         },
         kHalfRoot2 * 0.8f * 0.8f, kHalfRoot2 * 0.8f * 0.8f, 1},
        {"listener turned to +x hears +z on the right", AL_INVERSE_DISTANCE,
         [](unsigned id) {
             // Facing +x with +y up puts +z on the listener's right; the source is 10 units away,
             // so the gain is 0.1·g on the right speaker only.
             alListener3f(AL_POSITION, 5, 0, 0);
             const float orientation[6] = {1, 0, 0, 0, 1, 0};
             alListenerfv(AL_ORIENTATION, orientation);
             alSource3f(id, AL_POSITION, 5, 0, 10);
         },
         0, 0.1f * g, 1},
    };
    for (const Case& c : cases) {
        // A new context for each case keeps one case's listener position, orientation and distance
        // model out of the next.
        TearDown();
        SetUp();
        alListenerf(AL_GAIN, 0.8f);
        alDistanceModel(c.model);
        const unsigned id = NewSource();
        alSourcef(id, AL_GAIN, 0.5f);
        alSourcef(id, AL_PITCH, 1.0f);
        c.setUp(id);
        // A rejected setter would leave defaults in place, so errors are checked before any gain
        // is read.
        ASSERT_EQ(TakeError(), AL_NO_ERROR) << c.what;
        ALsource* s = Context().FindSource(id);
        // Parameters are computed directly, without mixing a block.
        s->calcSourceParams(Context(), *m_device);
        EXPECT_NEAR(s->channelGains[0], c.left, 1e-5) << c.what;
        EXPECT_NEAR(s->channelGains[1], c.right, 1e-5) << c.what;
        for (int k = 2; k < kMixerMaxChannels; ++k) EXPECT_EQ(s->channelGains[k], 0.0f) << c.what;
        EXPECT_NEAR(s->effectivePitch, c.pitch, 1e-5) << c.what;
    }
}

// Buffers of more than one channel get gain limits and panning by the stored
// position only: no attenuation, no listener transform, no doppler.
TEST_F(MixerTest, MultichannelSourcesPanByTheirStoredPositionOnly) {
    // The listener offset and the velocity would change the gains and pitch if they were applied.
    // At the default position the source sits on row 0, so each speaker gets 0.7071 × 0.4, and the
    // pitch stays exactly 1.5.
    const unsigned id = NewSource();
    ALsource* s = Context().FindSource(id);
    alListenerf(AL_GAIN, 0.8f);
    alListener3f(AL_POSITION, 100, 0, 0);
    alSourcef(id, AL_GAIN, 0.5f);
    alSourcef(id, AL_PITCH, 1.5f);
    alSource3f(id, AL_VELOCITY, 0, 0, 100);
    s->calcNonAttnSourceParams(Context(), *m_device);
    EXPECT_NEAR(s->channelGains[0], kHalfRoot2 * 0.4f, 1e-6);
    EXPECT_NEAR(s->channelGains[1], kHalfRoot2 * 0.4f, 1e-6);
    EXPECT_EQ(s->effectivePitch, 1.5f);

    // A source at -x falls on the left row, so all of it goes to channel 0. The gain is max 0.25
    // times listener gain 0.8, which is 0.2.
    alSource3f(id, AL_POSITION, -30, 0, 0);
    alSourcef(id, AL_MAX_GAIN, 0.25f);
    s->calcNonAttnSourceParams(Context(), *m_device);
    EXPECT_NEAR(s->channelGains[0], 0.25f * 0.8f, 1e-6);
    EXPECT_NEAR(s->channelGains[1], 0.0f, 1e-6);
}

// Positions a caller got wrong never index outside the table or fill the
// output with NaN.
TEST_F(MixerTest, PositionsThatAreNotFiniteNumbersStaySilentOrAhead) {
    // Both inputs land on row 256, inside the 512-row table.
    EXPECT_EQ(Mixer_DirectionRow(FLT_MAX, FLT_MAX), 256);
    EXPECT_EQ(Mixer_DirectionRow(std::nanf(""), 1), 256);
    const unsigned id = NewSource();
    ALsource* s = Context().FindSource(id);
    alDistanceModel(AL_NONE);
    // NaN, infinity and FLT_MAX, whose square overflows float, are each run through both parameter
    // paths, and every channel gain must stay finite.
    for (float bad : {std::nanf(""), INFINITY, FLT_MAX}) {
        alSource3f(id, AL_POSITION, bad, 0, bad);
        s->calcSourceParams(Context(), *m_device);
        for (float g : s->channelGains) EXPECT_TRUE(std::isfinite(g)) << bad;
        s->calcNonAttnSourceParams(Context(), *m_device);
        for (float g : s->channelGains) EXPECT_TRUE(std::isfinite(g)) << bad;
    }
}
