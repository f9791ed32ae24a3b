// The glue's quiet stretches: between the clock's chord, tracker, atmosphere and rhythm
// boundaries a sample takes only the glue steps that move every sample. A session full of those
// boundaries, and of what moves them, renders the same bits with the stretches taken or not.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/SilenceShortcuts.h"

#include <cstring>
#include <memory>
#include <vector>

namespace
{
using testing_support::setPlain;

struct GlueSession
{
    std::vector<float> output;
    int quietBlocks = 0;  // blocks whose last sample took a quiet stretch
};

struct GlueCase
{
    const char* name;
    int preset;       // a factory preset under everything else, or -1 for the default patch
    int blockSize;
};

GlueSession renderGlue (const GlueCase& c, bool shortcuts)
{
    auto processor = testing_support::playingProcessor (c.preset, shortcuts);
    auto& p = *processor;
    // Evolution with every layer following, atmosphere clocks on both atmospheres, a Euclidean
    // rhythm, a tracker on its own clock, a spread, and the bass playing its pattern.
    setPlain (p, "evolveOn", 1.0f);
    setPlain (p, "evolveRate", 1.0f);
    setPlain (p, "evolvePad", 0.9f);
    setPlain (p, "evolveGrains", 0.9f);
    // The pad's and the bass's motions step where the grains' do not: every beat, the pad's
    // offset by half a beat.
    setPlain (p, "evolvePadRate", 1.0f);
    setPlain (p, "evolveAnswer", 1.0f);
    setPlain (p, "evolveBassRate", 1.0f);
    setPlain (p, "evolveTextureRateA", 1.0f);
    setPlain (p, "evolveTextureRateB", 2.0f);
    setPlain (p, "textureBOn", 1.0f);
    setPlain (p, "textureVolume", 0.8f);
    setPlain (p, "padVolume", 0.8f);
    setPlain (p, "orbOn", 1.0f);
    setPlain (p, "rhythm", 5.0f);
    setPlain (p, "euclidClock", 2.0f);
    // The pad follows the chord late by a fraction of a beat, between the rhythm's steps.
    setPlain (p, "harmonySpread", 1.5f);
    setPlain (p, OrvelProcessor::harmonyFollowIds[4], 1.0f);
    setPlain (p, "bars", 1.0f);
    // The grains sound only while a note is held.
    setPlain (p, "grainOn", 1.0f);
    setPlain (p, "drone", 0.0f);
    setPlain (p, "bassPattern", 1.0f);
    setPlain (p, "bassLevel", 0.8f);
    // The read position roams with an elastic step; the brake and a new roam speed move it.
    setPlain (p, "roamOn", 1.0f);
    setPlain (p, "elastic", 0.3f);
    // An LFO on the grain position and a route from another onto the pad's brightness.
    setPlain (p, OrvelProcessor::lfoIds[0][0], 3.0f);
    setPlain (p, OrvelProcessor::lfoIds[0][2], 1.0f);
    setPlain (p, OrvelProcessor::lfoIds[0][3], 0.6f);
    setPlain (p, OrvelProcessor::indexedId ("response", 1, 0), 4.0f);
    setPlain (p, OrvelProcessor::indexedId ("response", 1, 1), 19.0f);
    setPlain (p, OrvelProcessor::indexedId ("response", 1, 2), 0.7f);
    // Two scenes for a morph later on.
    setPlain (p, "harmonyTension", 0.1f);
    p.captureScene (0);
    setPlain (p, "harmonyTension", 0.9f);
    setPlain (p, "evolvePad", 0.4f);
    p.captureScene (1);
    p.prepareToPlay (48000.0, c.blockSize);

    // A host transport whose tempo and position the session moves.
    testing_support::HostTransport host;
    host.bpm = 96.0;
    host.playing = true;
    GlueSession session;
    juce::AudioBuffer<float> buffer (juce::jmax (2, p.getTotalNumInputChannels()), c.blockSize);
    juce::MidiBuffer midi;
    const int blocksPerSecond = 48000 / c.blockSize;
    const auto at = [&] (double seconds) { return (int) (seconds * blocksPerSecond); };
    for (int b = 0; b < at (14.0); ++b)
    {
        midi.clear();
        // Grain notes mid-block, on and off, through the whole session.
        if (b % at (0.7) == 3)
            midi.addEvent (juce::MidiMessage::noteOn (1, 48 + b % 17, (juce::uint8) 90), c.blockSize / 3);
        if (b % at (0.7) == at (0.4))
            midi.addEvent (juce::MidiMessage::noteOff (1, 48 + (b - at (0.4) + 3) % 17), c.blockSize - 2);
        if (b == at (3.0))
            setPlain (p, "tempo", 131.0f);
        if (b == at (4.5))
        {
            setPlain (p, "sceneMorph", 0.3f);
            setPlain (p, "sceneOn", 1.0f);
        }
        if (b == at (5.2))
            p.brake = true;
        if (b == at (5.9))
            p.brake = false;
        if (b == at (6.0))
            setPlain (p, "sceneMorph", 0.8f);
        if (b == at (6.5))
            setPlain (p, "roamSpeed", 0.3f);
        if (b == at (7.0))
            setPlain (p, "playing", 0.0f);
        if (b == at (7.8))
            setPlain (p, "playing", 1.0f);
        // The host takes the clock: its own tempo, a jump back, a stop and a start.
        if (b == at (9.0))
        {
            p.setPlayHead (&host);
            setPlain (p, "hostSync", 1.0f);
        }
        if (b == at (11.0))
            host.ppq = 2.75;
        if (b == at (12.0))
            host.playing = false;
        if (b == at (12.5))
            host.playing = true;
        buffer.clear();
        p.processBlock (buffer, midi);
        if (host.playing)
            host.ppq += (double) c.blockSize / 48000.0 * host.bpm / 60.0;
        session.quietBlocks += p.glueQuiet.on ? 1 : 0;
        for (int n = 0; n < c.blockSize; ++n)
            for (int ch = 0; ch < 2; ++ch)
                session.output.push_back (buffer.getSample (ch, n));
    }
    p.setPlayHead (nullptr);
    SilenceShortcuts::enabled = true;
    return session;
}
}

TEST (GlueShortcuts, QuietStretchesKeepEveryBit)
{
    const GlueCase cases[] = {
        { "default patch, block 128", -1, 128 },
        { "preset 20, block 128", 20, 128 },
        { "preset 50, block 100", 50, 100 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto full = renderGlue (c, false);
        const auto quiet = renderGlue (c, true);

        EXPECT_EQ (full.quietBlocks, 0);
        EXPECT_GT (quiet.quietBlocks, (int) (0.6 * 14.0 * 48000 / c.blockSize)) << "the stretches ran for most of the session";

        double energy = 0.0;
        for (float v : quiet.output)
            energy += (double) v * v;
        EXPECT_GT (energy / (double) quiet.output.size(), 1.0e-6) << "the session sounds";

        ASSERT_EQ (quiet.output.size(), full.output.size());
        size_t firstDifference = full.output.size();
        for (size_t i = 0; i < full.output.size() && firstDifference == full.output.size(); ++i)
            if (std::memcmp (&quiet.output[i], &full.output[i], sizeof (float)) != 0)
                firstDifference = i;
        EXPECT_EQ (firstDifference, full.output.size()) << "first difference at " << firstDifference / 2 / 48000.0 << " s";
    }
}
