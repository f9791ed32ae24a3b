// The callback's per-block work taken only when what it reads moved: block stages held under
// modulation while every offset they read stands, the LFO and route values worked from settings
// read once, the chord step's and the trackers' quiet spans kept across block edges, and the
// grain positions published only where they can differ. Sessions render, show and hold the same
// bits with the shortcuts on and off.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/SilenceShortcuts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using testing_support::bitsOf;
using testing_support::firstDifference;
using testing_support::routeId;
using testing_support::setPlain;

// Output bits and, after each block, what the interface reads, as bits.
struct Session
{
    std::vector<uint32_t> output, shown;
    int modulatedBlocks = 0;   // blocks in which some destination was moved
    int heldStages = 0;        // stage runs skipped while a destination was moved (shortcuts on)
};

void noteShown (OrvelProcessor& p, Session& s)
{
    for (int i = 0; i < 6; ++i)
    {
        s.shown.push_back (bitsOf (p.lfoValues[i].load()));
        s.shown.push_back (bitsOf (p.routeValues[i].load()));
    }
    for (const auto& root : p.layerRoots)
        s.shown.push_back ((uint32_t) root.load());
    s.shown.push_back ((uint32_t) p.transitionsWaiting.load());
    s.shown.push_back ((uint32_t) p.chordStep.load());
    s.shown.push_back ((uint32_t) p.chordDegree.load());
    s.shown.push_back ((uint32_t) p.activeGrains.load());
    for (const auto& position : p.grainPositions)
        s.shown.push_back (bitsOf (position.load()));
}

struct Case
{
    const char* name;
    int preset;   // a factory preset under the set-up, or -1 for the default patch
    int blockSize;
    std::function<void (OrvelProcessor&)> setUp;
    std::function<void (OrvelProcessor&, int block, int perSecond)> moves;
    double seconds;
};

Session render (const Case& c, bool shortcuts)
{
    auto processor = testing_support::playingProcessor (c.preset, shortcuts);
    auto& p = *processor;
    if (c.setUp)
        c.setUp (p);
    p.prepareToPlay (48000.0, c.blockSize);

    Session s;
    juce::AudioBuffer<float> buffer (juce::jmax (2, p.getTotalNumInputChannels()), c.blockSize);
    juce::MidiBuffer midi;
    const int perSecond = 48000 / c.blockSize;
    for (int b = 0; b < (int) (c.seconds * perSecond); ++b)
    {
        if (c.moves)
            c.moves (p, b, perSecond);
        std::vector<uint64_t> ranBefore;
        for (const auto& key : p.stageKeys)
            ranBefore.push_back (key.ranAt);
        buffer.clear();
        midi.clear();
        p.processBlock (buffer, midi);
        if (p.modulation.numActive > 0)
        {
            ++s.modulatedBlocks;
            // Stages that ran before and were held this block although reads are modulated.
            for (size_t k = 0; k < ranBefore.size(); ++k)
                if (ranBefore[k] != 0 && p.stageKeys[k].ranAt == ranBefore[k] && k != OrvelProcessor::settledLfos
                    && k != OrvelProcessor::settledRoutes && k != OrvelProcessor::settledRest)
                    ++s.heldStages;
        }
        for (int n = 0; n < c.blockSize; ++n)
            for (int ch = 0; ch < 2; ++ch)
                s.output.push_back (bitsOf (buffer.getSample (ch, n)));
        noteShown (p, s);
    }
    SilenceShortcuts::enabled = true;
    return s;
}

constexpr size_t shownPerBlock = 12 + 7 + 4 + OrvelProcessor::maxGrainPositions;

void expectSameSessions (const Session& held, const Session& full, int blockSize)
{
    ASSERT_EQ (held.output.size(), full.output.size());
    const auto sample = firstDifference (held.output, full.output);
    EXPECT_EQ (sample, full.output.size()) << "first output difference at " << (double) (sample / 2) / 48000.0 << " s";
    ASSERT_EQ (held.shown.size(), full.shown.size());
    const auto value = firstDifference (held.shown, full.shown);
    EXPECT_EQ (value, full.shown.size()) << "first shown difference in block " << value / shownPerBlock << ", value "
                                         << value % shownPerBlock << " (" << (double) (value / shownPerBlock * (size_t) blockSize) / 48000.0
                                         << " s)";
}

// LFOs that keep moving one destination each, and two that stand still while the transport is
// stopped (synced) or hold a constant source (a follower at rest): the stages that read only
// standing offsets are held, the others run.
void movingAndStandingOffsets (OrvelProcessor& p)
{
    // LFO 1: a free sine on the grain size, always moving.
    setPlain (p, OrvelProcessor::lfoIds[0][0], 1.3f);
    setPlain (p, OrvelProcessor::lfoIds[0][2], 2.0f);
    setPlain (p, OrvelProcessor::lfoIds[0][3], 0.5f);
    // LFO 2: a triangle synced to two beats on the reverb: it stands while stopped.
    setPlain (p, OrvelProcessor::indexedId ("lfoClock", 1, 0), 2.0f);
    setPlain (p, OrvelProcessor::lfoIds[1][1], 1.0f);
    setPlain (p, OrvelProcessor::lfoIds[1][2], 28.0f);
    setPlain (p, OrvelProcessor::lfoIds[1][3], -0.4f);
    // Route 1: the input envelope (silent: it stays 0) onto the drum tone; route 2: LFO 3, a
    // ramp, onto the bass tone.
    setPlain (p, routeId (0, 0), 2.0f);
    setPlain (p, routeId (0, 1), 31.0f);
    setPlain (p, routeId (0, 2), 0.6f);
    setPlain (p, OrvelProcessor::lfoIds[2][1], 2.0f);
    setPlain (p, OrvelProcessor::lfoIds[2][0], 0.4f);
    setPlain (p, routeId (1, 0), 5.0f);
    setPlain (p, routeId (1, 1), 38.0f);
    setPlain (p, routeId (1, 2), 0.3f);
    setPlain (p, "drumsOn", 1.0f);
    setPlain (p, "bassLevel", 0.8f);
}

void modulationMoves (OrvelProcessor& p, int b, int perSecond)
{
    if (b == perSecond)
        setPlain (p, "playing", 0.0f);       // the synced LFO's offset stands
    if (b == 2 * perSecond)
        setPlain (p, OrvelProcessor::lfoIds[0][3], 0.0f);   // LFO 1 leaves the grain size
    if (b == 2 * perSecond + perSecond / 2)
        setPlain (p, "playing", 1.0f);
    if (b == 3 * perSecond)
    {
        setPlain (p, OrvelProcessor::lfoIds[0][3], 0.7f);   // ...and comes back elsewhere
        setPlain (p, OrvelProcessor::lfoIds[0][2], 19.0f);
    }
    if (b == 3 * perSecond + perSecond / 3)
        setPlain (p, routeId (1, 3), 0.0f);                  // route 2 off
    if (b == 4 * perSecond)
        setPlain (p, "playing", 0.0f);
    if (b == 4 * perSecond + 7)
        setPlain (p, OrvelProcessor::lfoIds[1][3], 0.9f);   // the standing offset moves once
}

// Grains thinned out and switched off: fewer positions shown than the block before.
void thinningGrains (OrvelProcessor& p, int b, int perSecond)
{
    if (b == perSecond)
        setPlain (p, "density", 3.0f);
    if (b == 2 * perSecond)
        setPlain (p, "grainOn", 0.0f);
}
}

// Under modulation a block stage is held while the set of moved destinations and every offset
// its reads took stand: with offsets that move and offsets that stand, destinations taken on and
// off and a stop, the output and everything the interface shows keep every bit of the path that
// runs every stage every block. Presets carry their own modulation.
TEST (CallbackHolds, StagesHeldUnderModulationKeepEveryBit)
{
    const Case cases[] = {
        { "moving and standing offsets, block 64", -1, 64, movingAndStandingOffsets, modulationMoves, 5.0 },
        { "moving and standing offsets, block 16", -1, 16, movingAndStandingOffsets, modulationMoves, 5.0 },
        { "preset 3, block 128", 3, 128, {}, {}, 4.0 },
        { "preset 101, block 128", 101, 128, {}, {}, 4.0 },
        { "grains thinning out, block 32", -1, 32, movingAndStandingOffsets, thinningGrains, 3.0 },
        { "preset 40 stopped and restarted, block 48", 40, 48, {}, [] (OrvelProcessor& p, int b, int perSecond)
          {
              if (b == perSecond)
                  setPlain (p, "playing", 0.0f);
              if (b == 2 * perSecond)
                  setPlain (p, "playing", 1.0f);
          }, 3.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto full = render (c, false);
        const auto held = render (c, true);
        EXPECT_GT (full.modulatedBlocks, 0);
        EXPECT_EQ (full.heldStages, 0);
        EXPECT_GT (held.heldStages, 0);
        expectSameSessions (held, full, c.blockSize);
    }
}

namespace
{
void evolvingTrackers (OrvelProcessor& p)
{
    setPlain (p, "evolveOn", 1.0f);
    setPlain (p, "bars", 1.0f);
    setPlain (p, "harmonySpread", 0.7f);
    setPlain (p, OrvelProcessor::harmonyFollowIds[0], 1.0f);   // the grains on their slot clock
    setPlain (p, OrvelProcessor::harmonyFollowIds[2], 0.0f);   // the pad late by its spread
    setPlain (p, OrvelProcessor::harmonyFollowIds[4], 1.0f);
    setPlain (p, OrvelProcessor::harmonyFollowIds[5], 3.0f);   // atmosphere B holds
    setPlain (p, "evolveRate", 1.0f);
    setPlain (p, "tempo", 140.0f);
}

// A host transport the session stops and starts without a parameter write.
struct HostTransport : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (140.0);
        info.setPpqPosition (ppq);
        info.setIsPlaying (playing);
        return info;
    }
    bool playing = true;
    double ppq = 0.0;
};
HostTransport host;

void trackerMoves (OrvelProcessor& p, int b, int perSecond)
{
    if (b == 0)
        host = {};
    if (host.playing)
        host.ppq += 140.0 / 60.0 / perSecond;
    if (b == perSecond)
        setPlain (p, "evolveOn", 0.0f);      // trackers follow at once, and start afresh
    if (b == 2 * perSecond)
        setPlain (p, "evolveOn", 1.0f);      // ...then wait for their slots again
    if (b == 3 * perSecond)
        setPlain (p, OrvelProcessor::harmonyFollowIds[0], 0.0f);
    if (b == 3 * perSecond + perSecond / 2)
        setPlain (p, "harmonySpread", 1.6f);
    if (b == 4 * perSecond)
    {
        // A custom phrase whose queued step is taken at the next bar while playing only.
        setPlain (p, "customPhrase", 1.0f);
        setPlain (p, "phraseLength", 4.0f);
        setPlain (p, OrvelProcessor::indexedId ("phrase", 2, 0), 4.0f);
        setPlain (p, OrvelProcessor::indexedId ("phrase", 3, 0), 5.0f);
    }
    if (b == 4 * perSecond + perSecond / 3)
        setPlain (p, "playing", 0.0f);
    if (b == 4 * perSecond + perSecond / 2)
        p.queuedPhraseStep = 2;
    if (b == 5 * perSecond + 5)
        setPlain (p, "playing", 1.0f);       // mid-bar: the queue is taken at once
    if (b == 6 * perSecond)
    {
        host.ppq = p.clockBeats;
        p.setPlayHead (&host);
        setPlain (p, "hostSync", 1.0f);
    }
    if (b == 6 * perSecond + perSecond / 4)
        host.playing = false;
    if (b == 6 * perSecond + perSecond / 2)
    {
        // Stopped, the host moves to another bar's middle, a step is queued, and the host
        // plays on from there: no parameter is written.
        host.ppq = 4.0 * std::floor (host.ppq / 4.0) + 26.5;
        p.queuedPhraseStep = 3;
    }
    if (b == 6 * perSecond + 3 * perSecond / 4)
        host.playing = true;
    if (b == 7 * perSecond)
    {
        p.setPlayHead (nullptr);
        setPlain (p, "hostSync", 0.0f);
    }
    if (b == 7 * perSecond + perSecond / 2)
        ++p.replayCounter;                   // a replay: trackers and clock start afresh
}

}

// The chord step and the layer trackers keep their quiet spans across block edges while the
// harmony's settings and the transport hold: through evolution switched off and on, a follow
// mode and the spread moved, a custom phrase queued while stopped and while playing, and a
// replay, the roots the interface shows and the output keep every bit.
TEST (CallbackHolds, HarmonySpansAcrossBlocksKeepEveryBit)
{
    const Case cases[] = {
        { "evolving trackers, block 16", -1, 16, evolvingTrackers, trackerMoves, 8.0 },
        { "evolving trackers, block 37", -1, 37, evolvingTrackers, trackerMoves, 8.0 },
        { "evolution off, block 16", -1, 16, [] (OrvelProcessor& p)
          {
              setPlain (p, "tempo", 150.0f);
              setPlain (p, "bars", 1.0f);
              setPlain (p, OrvelProcessor::harmonyFollowIds[2], 1.0f);
          },
          [] (OrvelProcessor& p, int b, int perSecond)
          {
              if (b == 2 * perSecond)
                  setPlain (p, "progression", 6.0f);
              if (b == 3 * perSecond)
                  setPlain (p, "evolveOn", 1.0f);   // the trackers find what a fresh start leaves
          }, 6.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto full = render (c, false);
        const auto held = render (c, true);
        // The session steps through chords.
        std::vector<uint32_t> steps;
        for (size_t i = 12 + 7 + 1; i < full.shown.size(); i += shownPerBlock)
            steps.push_back (full.shown[i]);
        std::sort (steps.begin(), steps.end());
        EXPECT_GT (std::unique (steps.begin(), steps.end()) - steps.begin(), 2);
        expectSameSessions (held, full, c.blockSize);
    }
}
