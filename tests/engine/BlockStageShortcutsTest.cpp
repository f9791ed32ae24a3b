// Per-block work skipped while what it reads stands still: the LFO sines nothing reads are left
// to the interface, the scene edit snapshot is taken again only when it moved, and a stopped
// block after one that rested to its end rests from its first sample. Sessions of moves render,
// show and hold the same bits with the shortcuts on and off.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/SilenceShortcuts.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
using testing_support::bitsOf;
using testing_support::firstDifference;
using testing_support::routeId;
using testing_support::setPlain;

// Output samples and, after each block, the values the interface shows, as bits.
struct Shown
{
    std::vector<uint32_t> output, values;
    int deferredBlocks = 0;   // blocks that left at least one sine to the interface
};

Shown renderLfos (bool shortcuts)
{
    SilenceShortcuts::enabled = shortcuts;
    auto processor = std::make_unique<OrvelProcessor>();
    auto& p = *processor;
    setPlain (p, "playing", 1.0f);
    // LFO 1: a free sine that moves nothing, started a third of a turn on.
    setPlain (p, OrvelProcessor::lfoIds[0][0], 0.7f);
    setPlain (p, OrvelProcessor::indexedId ("lfoPhase", 0, 0), 120.0f);
    // LFO 2: a sine synced to the beat on the grain position (its phase stands while stopped).
    setPlain (p, OrvelProcessor::indexedId ("lfoClock", 1, 0), 1.0f);
    setPlain (p, OrvelProcessor::lfoIds[1][2], 1.0f);
    setPlain (p, OrvelProcessor::lfoIds[1][3], 0.4f);
    // LFO 3: a sine read by route 1, at depth 0 until the route moves the grain size.
    setPlain (p, OrvelProcessor::lfoIds[2][0], 2.3f);
    setPlain (p, routeId (0, 0), 5.0f);
    setPlain (p, routeId (0, 1), 2.0f);
    setPlain (p, routeId (0, 2), 0.0f);
    // LFO 4 a triangle; LFO 5 a sine read by route 2 onto "OFF".
    setPlain (p, OrvelProcessor::lfoIds[3][1], 1.0f);
    setPlain (p, OrvelProcessor::lfoIds[4][0], 1.1f);
    setPlain (p, routeId (1, 0), 7.0f);
    setPlain (p, routeId (1, 1), 0.0f);
    setPlain (p, routeId (1, 2), 0.7f);
    p.prepareToPlay (48000.0, 16);

    Shown shown;
    juce::AudioBuffer<float> buffer (juce::jmax (2, p.getTotalNumInputChannels()), 16);
    juce::MidiBuffer midi;
    constexpr int perSecond = 3000;
    for (int b = 0; b < 4 * perSecond; ++b)
    {
        if (b == perSecond)
            setPlain (p, routeId (0, 2), 0.5f);   // route 1 now moves its destination
        if (b == 3 * perSecond / 2)
        {
            setPlain (p, OrvelProcessor::lfoIds[0][2], 28.0f);   // LFO 1 onto the reverb
            setPlain (p, OrvelProcessor::lfoIds[0][3], -0.3f);
        }
        if (b == 2 * perSecond)
        {
            setPlain (p, routeId (0, 3), 0.0f);    // route 1 off: its LFO is shown only
            setPlain (p, OrvelProcessor::lfoIds[0][3], 0.0f);
            setPlain (p, "playing", 0.0f);
        }
        if (b == 3 * perSecond)
            setPlain (p, "playing", 1.0f);
        buffer.clear();
        p.processBlock (buffer, midi);
        for (int n = 0; n < 16; ++n)
            for (int ch = 0; ch < 2; ++ch)
                shown.output.push_back (bitsOf (buffer.getSample (ch, n)));
        for (int i = 0; i < 6; ++i)
        {
            shown.values.push_back (bitsOf (p.lfoValues[i].load()));
            shown.values.push_back (bitsOf (p.routeValues[i].load()));
        }
        bool anyDeferred = false;
        for (bool d : p.modulation.deferred)
            anyDeferred = anyDeferred || d;
        shown.deferredBlocks += anyDeferred ? 1 : 0;
    }
    SilenceShortcuts::enabled = true;
    return shown;
}

// Where two sessions' output bits first part, if they do.
void expectSameOutput (const std::vector<uint32_t>& shortcut, const std::vector<uint32_t>& full)
{
    ASSERT_EQ (shortcut.size(), full.size());
    const auto sample = firstDifference (shortcut, full);
    EXPECT_EQ (sample, full.size()) << "first difference at " << sample / 2 / 48000.0 << " s";
}
}

// Every LFO and route value the interface shows, and every output bit, as when every sine is
// worked out on the audio thread: through routes turned up and off, an LFO given a destination
// and taken off it, and a stop that holds a synced LFO's phase.
TEST (BlockStageShortcuts, SinesLeftToTheInterfaceShowTheirExactValues)
{
    const auto full = renderLfos (false);
    const auto deferred = renderLfos (true);
    EXPECT_EQ (full.deferredBlocks, 0);
    EXPECT_EQ (deferred.deferredBlocks, 4 * 3000);

    ASSERT_EQ (deferred.values.size(), full.values.size());
    const auto value = firstDifference (deferred.values, full.values);
    EXPECT_EQ (value, full.values.size()) << "block " << value / 12 << ", " << (value % 2 ? "route " : "LFO ") << value % 12 / 2 + 1;
    expectSameOutput (deferred.output, full.output);
}

namespace
{
struct SceneSession
{
    std::vector<uint32_t> output, held;   // output bits; override mask and edit snapshot per block
};

SceneSession renderScenes (bool shortcuts)
{
    SilenceShortcuts::enabled = shortcuts;
    auto processor = std::make_unique<OrvelProcessor>();
    auto& p = *processor;
    setPlain (p, "playing", 1.0f);
    setPlain (p, "padVolume", 0.3f);
    setPlain (p, "rotation", 10.0f);
    p.captureScene (0);
    setPlain (p, "padVolume", 0.9f);
    setPlain (p, "rotation", 60.0f);
    setPlain (p, "gain", 0.7f);
    p.captureScene (1);
    setPlain (p, "sceneMorph", 0.3f);
    setPlain (p, "sceneOn", 1.0f);
    p.prepareToPlay (48000.0, 64);

    SceneSession session;
    juce::AudioBuffer<float> buffer (juce::jmax (2, p.getTotalNumInputChannels()), 64);
    juce::MidiBuffer midi;
    constexpr int perSecond = 750;
    for (int b = 0; b < 5 * perSecond; ++b)
    {
        midi.clear();
        if (b == perSecond / 2)
        {
            // A grab of the pad's fader, as the interface takes it.
            p.takeSceneControl ("padVolume");
            setPlain (p, "padVolume", 0.5f);
        }
        if (b == perSecond)
        {
            // A host's automation of the master gain: the value, then the listeners.
            auto* gain = p.parameterTable.parameter ("gain");
            gain->setValue (0.2f);
            gain->sendValueChangedMessageToListeners (0.2f);
        }
        if (b == 3 * perSecond / 2)
        {
            // A controller learned for bloom, its value left pending (no timer forwards it).
            p.midiLearnTarget = 2;
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 21, 100), 0);
        }
        if (b == 2 * perSecond)
            setPlain (p, "sceneMorph", 0.6f);   // the morph moves: every control back to it
        if (b == 5 * perSecond / 2)
            p.captureScene (1);
        if (b == 3 * perSecond)
            setPlain (p, "sceneOn", 0.0f);
        if (b == 7 * perSecond / 2)
            setPlain (p, "sceneOn", 1.0f);
        if (b == 4 * perSecond)
            p.takeSceneControl ("rotation");   // taken without a value moved
        buffer.clear();
        p.processBlock (buffer, midi);
        for (int n = 0; n < 64; ++n)
            for (int ch = 0; ch < 2; ++ch)
                session.output.push_back (bitsOf (buffer.getSample (ch, n)));
        session.held.push_back (p.sceneOverrideMask.load());
        for (const auto& value : p.sceneEditSnapshot)
            session.held.push_back (bitsOf (value.load()));
    }
    SilenceShortcuts::enabled = true;
    return session;
}
}

// The controls a scene morph leaves to the user, and the snapshot that finds the next ones, hold
// the same bits whether the snapshot is taken every block or only after something it reads moved:
// a grab, a host's automation, a pending controller value, a moving morph, a capture, the morph
// switched off and on, a control taken with no value moved.
TEST (BlockStageShortcuts, SceneEditSnapshotTakenOnMovesHoldsEveryOverride)
{
    const auto full = renderScenes (false);
    const auto moved = renderScenes (true);

    // The session takes controls over and gives them back.
    int heldBlocks = 0;
    for (size_t i = 0; i < full.held.size(); i += 1 + OrvelProcessor::numSceneEditIds)
        heldBlocks += full.held[i] != 0 ? 1 : 0;
    EXPECT_GT (heldBlocks, 750);
    EXPECT_LT (heldBlocks, 4 * 750);

    ASSERT_EQ (moved.held.size(), full.held.size());
    const auto held = firstDifference (moved.held, full.held);
    EXPECT_EQ (held, full.held.size()) << "block " << held / (1 + OrvelProcessor::numSceneEditIds);
    expectSameOutput (moved.output, full.output);
}

namespace
{
// A host transport that stays stopped while its position jumps.
struct StoppedHost : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (72.0);
        info.setPpqPosition (ppq);
        info.setIsPlaying (false);
        return info;
    }
    double ppq = 0.0;
};

struct RestSession
{
    std::vector<uint32_t> output, glue;   // output bits; the glue's state after each block
    int restedFromStart = 0;
};

RestSession renderStoppedMoves (bool shortcuts)
{
    SilenceShortcuts::enabled = shortcuts;
    auto processor = std::make_unique<OrvelProcessor>();
    auto& p = *processor;
    setPlain (p, "playing", 1.0f);
    setPlain (p, "decay", 0.5f);
    setPlain (p, "feedback", 0.0f);
    setPlain (p, "shimmerFeedback", 0.0f);
    setPlain (p, "phrasePlan", 1.0f);   // the plan follows the clock, stopped or not
    p.prepareToPlay (48000.0, 64);

    StoppedHost host;
    RestSession session;
    juce::AudioBuffer<float> buffer (juce::jmax (2, p.getTotalNumInputChannels()), 64);
    juce::MidiBuffer midi;
    constexpr int perSecond = 750;
    for (int b = 0; b < 30 * perSecond; ++b)
    {
        // Stopped after 2 s; once the tails have died, what moves the glue without a parameter
        // write: the brake, a scrub, a replay, a host's position jumping while it stands still.
        if (b == 2 * perSecond)
            setPlain (p, "playing", 0.0f);
        if (b == 12 * perSecond)
            p.brake = true;
        if (b == 12 * perSecond + 40)
            p.brake = false;
        if (b == 17 * perSecond)
            p.scrubTarget = 0.3f;
        if (b == 17 * perSecond + 40)
            p.scrubTarget = -1.0f;
        if (b == 21 * perSecond)
            ++p.replayCounter;
        if (b == 23 * perSecond)
        {
            p.setPlayHead (&host);
            setPlain (p, "hostSync", 1.0f);
        }
        if (b == 26 * perSecond)
            host.ppq = 37.5;
        buffer.clear();
        p.processBlock (buffer, midi);
        session.restedFromStart += p.block.restedSamples == 64 ? 1 : 0;
        for (int n = 0; n < 64; ++n)
            for (int ch = 0; ch < 2; ++ch)
                session.output.push_back (bitsOf (buffer.getSample (ch, n)));
        for (float v : { p.playbackSpeedValue, p.grainPosition, p.grainSettings.density, p.grainEnergySmooth, p.masterGain,
                         (float) p.clockBeats, (float) p.planProgress.load() })
            session.glue.push_back (bitsOf (v));
    }
    p.setPlayHead (nullptr);
    SilenceShortcuts::enabled = true;
    return session;
}
}

// A stopped block rests from its first sample only while nothing the glue reads has moved since
// the last block rested to its end: through the brake, a scrub, a replay and a host's position
// jump the glue's state and the output keep every bit of the full path.
TEST (BlockStageShortcuts, BlocksRestFromTheirStartOnlyWhileTheGlueHolds)
{
    const auto full = renderStoppedMoves (false);
    const auto rested = renderStoppedMoves (true);
    EXPECT_EQ (full.restedFromStart, 0);
    EXPECT_GT (rested.restedFromStart, 10 * 750);

    ASSERT_EQ (rested.glue.size(), full.glue.size());
    const auto glue = firstDifference (rested.glue, full.glue);
    EXPECT_EQ (glue, full.glue.size()) << "block " << glue / 7 << ", value " << glue % 7;
    expectSameOutput (rested.output, full.output);
}
