// The lo-fi drums through the real processor: the hit timeline of a seed, publishing, the
// transport and the drum channel of the mixer.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <vector>

namespace
{
using testing_support::setPlain;

// One sixteenth at 120 BPM without swing.
constexpr int stepSamples = 6000;

// Renders the first `steps` sixteenths and reads the published step and hits in the middle
// of each; also returns the drum channel's largest block peak.
std::vector<std::pair<int, int>> publishedSteps (OrvelProcessor& processor, int steps, float& peak)
{
    std::vector<std::pair<int, int>> seen;
    peak = 0.0f;
    testing_support::renderBlocks (processor, stepSamples / 2, 1);
    for (int s = 0; s < steps; ++s)
    {
        seen.emplace_back (processor.drumStep.load(), processor.drumHits.load());
        peak = std::max (peak, processor.channelPeaks[7].load());
        testing_support::renderBlocks (processor, stepSamples, 1);
    }
    return seen;
}

void playDrums (OrvelProcessor& processor)
{
    processor.prepareToPlay (48000.0, stepSamples);
    setPlain (processor, "grainOn", 0.0f);
    setPlain (processor, "drumsOn", 1.0f);
    setPlain (processor, "drumSwing", 0.0f);
    setPlain (processor, "tempo", 120.0f);
    setPlain (processor, "playing", 1.0f);
}
}

TEST (DrumLayer, TheDefaultSeedPlaysItsTimelineAndStoppingLetsItRingOut)
{
    OrvelProcessor processor;
    playDrums (processor);

    // Seed 1739 at the default density and variation, worked out from the step hash by hand.
    const int expected[64] = { 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0,
                               1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8 };
    float peak = 0.0f;
    const auto seen = publishedSteps (processor, 64, peak);
    for (int s = 0; s < 64; ++s)
    {
        EXPECT_EQ (seen[(size_t) s].first, s % 16) << "step " << s;
        EXPECT_EQ (seen[(size_t) s].second, expected[s]) << "step " << s;
    }
    EXPECT_GT (peak, 0.05f) << "the drum channel sounds";

    // Stopped: no step, no hits, and the high tom of step 63 rings on into silence.
    setPlain (processor, "playing", 0.0f);
    testing_support::renderBlocks (processor, 480, 1);
    EXPECT_EQ (processor.drumStep.load(), -1);
    EXPECT_EQ (processor.drumHits.load(), 0);
    EXPECT_GT (processor.channelPeaks[7].load(), 1e-3f);
    testing_support::renderBlocks (processor, 4800, 20);
    EXPECT_LT (processor.channelPeaks[7].load(), 1e-6f);

    // Another seed, another pattern.
    setPlain (processor, "seed", 42.0f);
    setPlain (processor, "playing", 1.0f);
    const auto other = publishedSteps (processor, 64, peak);
    EXPECT_EQ (other[0].first, 0) << "a reseed restarts the clock";
    EXPECT_NE (other, seen);
}

TEST (DrumLayer, TheVoicesTuneToTheDrumLayersChordInTheKey)
{
    OrvelProcessor processor;
    playDrums (processor);
    setPlain (processor, "root", 2.0f);        // D minor
    setPlain (processor, "progression", 1.0f); // "I - VI - IV - V"
    setPlain (processor, "bars", 1.0f);

    // The kick of bar 0 sits on D (26); bar 1 is degree VI, B flat (34), below the clamp at 35.
    float peak = 0.0f;
    publishedSteps (processor, 1, peak);
    EXPECT_NEAR (processor.drums.frequencies[0], 440.0 * std::pow (2.0, (26 - 69) / 12.0), 1e-3);
    publishedSteps (processor, 17, peak);
    EXPECT_NEAR (processor.drums.frequencies[0], 440.0 * std::pow (2.0, (34 - 69) / 12.0), 1e-3);
}

TEST (DrumLayer, EveryBlockHandsOutTheDrumsWorkedAheadToItsEnd)
{
    // The drums work their samples out in runs; a run never reaches past its block, so between
    // blocks the voices stand where the block's last sample left them, whatever the lengths.
    OrvelProcessor processor;
    playDrums (processor);
    setPlain (processor, "drumDensity", 1.0f);
    const int lengths[] = { 128, 1, 16, 333, 1000, 7, 4096, 64 };
    float peak = 0.0f;
    for (int k = 0; k < 40; ++k)
    {
        testing_support::renderBlocks (processor, lengths[k % 8], 1);
        ASSERT_TRUE (processor.drums.runHandedOut()) << "block " << k << " of " << lengths[k % 8];
        peak = std::max (peak, processor.channelPeaks[7].load());
    }
    EXPECT_GT (peak, 0.05f) << "the drum channel sounds";
}
