// Still blocks: a block in which nothing the block stages read moved since the block before passes
// over every stage whose work follows from those reads alone. Whole sessions that move what the
// stages read in every way the callback knows (parameter writes, notes and controllers, a host's
// transport, scenes, LFO routes, plans, replays, auditions, designer layers and a MIDI bass)
// render, show and hold the same bits with still blocks passed over and with every stage run,
// at short, single-sample, odd, long and changing block lengths.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/SilenceShortcuts.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using testing_support::bitsOf;
using testing_support::firstDifference;
using testing_support::HostTransport;
using testing_support::routeId;
using testing_support::setPlain;

// What one block's events see: the processor, the host, the block's MIDI and the span of samples
// it covers. `at (t)` holds in the one block that covers second t.
struct Moment
{
    OrvelProcessor& p;
    HostTransport& host;
    juce::MidiBuffer& midi;
    int64_t first, length;

    bool at (double seconds) const
    {
        const auto sample = (int64_t) (seconds * 48000.0);
        return sample >= first && sample < first + length;
    }
    // A message at second t, placed at its sample within the block.
    void send (double seconds, const juce::MidiMessage& message) const
    {
        if (at (seconds))
            midi.addEvent (message, (int) ((int64_t) (seconds * 48000.0) - first));
    }
};

struct Case
{
    const char* name;
    int preset;   // a factory preset, or -1 for the default patch
    std::function<void (OrvelProcessor&, HostTransport&)> setUp;
    std::function<void (const Moment&)> moves;
    double seconds;
};

struct Session
{
    std::vector<uint32_t> output, shown;
    uint64_t blocks = 0;
    uint64_t quietBlocks = 0;   // blocks that passed over the stages ahead of the modulation
    uint64_t stillBlocks = 0;   // ...and, no offset moving either, every stage they could
};

void pushDouble (std::vector<uint32_t>& to, double value)
{
    uint64_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    to.push_back ((uint32_t) bits);
    to.push_back ((uint32_t) (bits >> 32));
}

// Everything the interface and the state writer read after a block, as bits.
void noteShown (OrvelProcessor& p, std::vector<uint32_t>& s)
{
    for (int i = 0; i < 6; ++i)
    {
        s.push_back (bitsOf (p.lfoValues[i].load()));
        s.push_back (bitsOf (p.routeValues[i].load()));
        s.push_back (bitsOf (p.morphDisplay[i].load()));
    }
    for (const auto& root : p.layerRoots)
        s.push_back ((uint32_t) root.load());
    for (const auto& value : p.midiValues)
        s.push_back ((uint32_t) value.load());
    for (const auto& position : p.grainPositions)
        s.push_back (bitsOf (position.load()));
    for (const auto& value : p.sceneEditSnapshot)
        s.push_back (bitsOf (value.load()));
    for (int value : { p.transitionsWaiting.load(), p.chordStep.load(), p.chordDegree.load(), p.activeGrains.load(),
                       p.planPart.load(), p.queuedPhraseStep.load(), p.padVoicing.load(), p.drumStep.load(), p.grainTargetNote.load() })
        s.push_back ((uint32_t) value);
    for (float value : { p.planProgress.load(), p.currentTempo.load(), p.playbackSpeed.load(), p.playhead.load(),
                         p.outputPeakLeft.load(), p.outputPeakRight.load(), p.lastMorph.load(), p.wallAngle.load(),
                         p.grainEnergy.load(), p.padEnergy.load() })
        s.push_back (bitsOf (value));
    s.push_back (p.sceneOverrideMask.load());
    s.push_back (p.sceneSnapshotValid.load() ? 1u : 0u);
    pushDouble (s, p.beatPosition.load());
    pushDouble (s, p.clockBeats);
}

Session render (const Case& c, const std::vector<int>& lengths, bool still)
{
    auto processor = testing_support::playingProcessor (c.preset, true);
    SilenceShortcuts::stillBlocks = still;
    auto& p = *processor;
    HostTransport host;
    if (c.setUp)
        c.setUp (p, host);
    p.prepareToPlay (48000.0, *std::max_element (lengths.begin(), lengths.end()));

    Session s;
    juce::AudioBuffer<float> buffer (juce::jmax (2, p.getTotalNumInputChannels()), lengths.front());
    juce::MidiBuffer midi;
    const auto total = (int64_t) (c.seconds * 48000.0);
    for (int64_t first = 0; first < total; ++s.blocks)
    {
        const int length = lengths[s.blocks % lengths.size()];
        buffer.setSize (buffer.getNumChannels(), length, false, false, true);
        buffer.clear();
        midi.clear();
        if (c.moves)
            c.moves ({ p, host, midi, first, length });
        if (host.playing)
            host.ppq += host.bpm / 60.0 * length / 48000.0;
        p.processBlock (buffer, midi);
        s.stillBlocks += p.block.still ? 1 : 0;
        for (int n = 0; n < length; ++n)
            for (int ch = 0; ch < 2; ++ch)
                s.output.push_back (bitsOf (buffer.getSample (ch, n)));
        noteShown (p, s.shown);
        first += length;
    }
    s.quietBlocks = p.callbackCache.stillBlocks;
    p.setPlayHead (nullptr);
    SilenceShortcuts::stillBlocks = true;
    return s;
}

void expectSameSessions (const Session& passed, const Session& full)
{
    ASSERT_EQ (passed.output.size(), full.output.size());
    const auto sample = firstDifference (passed.output, full.output);
    EXPECT_EQ (sample, full.output.size()) << "first output difference at " << (double) (sample / 2) / 48000.0 << " s";
    ASSERT_EQ (passed.shown.size(), full.shown.size());
    const auto perBlock = full.shown.size() / full.blocks;
    const auto value = firstDifference (passed.shown, full.shown);
    EXPECT_EQ (value, full.shown.size()) << "first shown difference in block " << value / perBlock << ", value " << value % perBlock;
}

const std::vector<std::vector<int>> blockLengths = { { 16 }, { 1 }, { 100 }, { 128 }, { 16, 1, 100, 128, 7, 64, 33 } };

// Each case at every block length: quiet and still blocks are found (most blocks of a steady
// stretch; a preset whose LFOs move offsets every block has quiet ones only), and every output
// and shown bit is as when every stage runs every block.
void expectStillBlocksKeepEveryBit (const Case& c, bool offsetsMove = false)
{
    for (const auto& lengths : blockLengths)
    {
        SCOPED_TRACE (std::string (c.name) + ", blocks of " + std::to_string (lengths.front()) + (lengths.size() > 1 ? " and others" : ""));
        const auto full = render (c, lengths, false);
        const auto passed = render (c, lengths, true);
        EXPECT_EQ (full.quietBlocks + full.stillBlocks, 0u);
        EXPECT_GT (passed.quietBlocks, passed.blocks / 4);
        if (! offsetsMove)
            EXPECT_GT (passed.stillBlocks, passed.blocks / 4);
        expectSameSessions (passed, full);
    }
}

// Writes, an LFO and routes moving destinations on and off, the live input's follower on a
// route (silent: it stands), a seed moved and a replay.
void modulationSetUp (OrvelProcessor& p, HostTransport&)
{
    setPlain (p, OrvelProcessor::lfoIds[1][0], 2.7f);                      // a free sine only shown
    setPlain (p, OrvelProcessor::lfoIds[2][1], 1.0f);                      // a triangle only shown
    setPlain (p, routeId (0, 0), 2.0f);                                    // the input envelope...
    setPlain (p, routeId (0, 1), 28.0f);                                   // ...on the reverb
    setPlain (p, routeId (0, 2), 0.5f);
}

void modulationMoves (const Moment& m)
{
    auto& p = m.p;
    if (m.at (0.3))
        setPlain (p, "gain", 0.5f);
    if (m.at (0.6))
    {
        setPlain (p, OrvelProcessor::lfoIds[0][2], 2.0f);   // LFO 1 onto the grain size
        setPlain (p, OrvelProcessor::lfoIds[0][3], 0.6f);
    }
    if (m.at (0.9))
        setPlain (p, OrvelProcessor::lfoIds[0][3], 0.0f);
    if (m.at (1.1))
    {
        setPlain (p, routeId (1, 0), 4.0f);                  // LFO 2 on the pad's volume by a route
        setPlain (p, routeId (1, 1), 10.0f);
        setPlain (p, routeId (1, 2), 0.4f);
    }
    if (m.at (1.4))
        setPlain (p, routeId (1, 3), 0.0f);                  // the route off
    if (m.at (1.6))
        setPlain (p, "seed", 77.0f);
    if (m.at (1.8))
        ++p.replayCounter;
    if (m.at (2.0))
        setPlain (p, "padVolume", 0.3f);
}

// Notes for the grains, a learned controller left pending and then forwarded as the timer would
// (with a write, and with none), sustain, all notes off, and a pending value dropped with its
// mapping.
void midiMoves (const Moment& m)
{
    auto& p = m.p;
    m.send (0.25, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90));
    m.send (0.5, juce::MidiMessage::noteOn (2, 55, (juce::uint8) 60));
    m.send (0.75, juce::MidiMessage::noteOff (1, 64));
    if (m.at (1.0))
        p.midiLearnTarget = 11;                              // the master gain
    m.send (1.0, juce::MidiMessage::controllerEvent (1, 22, 40));
    m.send (1.3, juce::MidiMessage::controllerEvent (1, 22, 100));
    if (m.at (1.6))
    {
        setPlain (p, "gain", p.parameterTable.parameter ("gain")->convertFrom0to1 (100.0f / 127.0f));
        p.midiValues[11] = -1;
    }
    m.send (1.8, juce::MidiMessage::controllerEvent (1, 64, 127));
    m.send (2.0, juce::MidiMessage::controllerEvent (1, 123, 0));
    m.send (2.2, juce::MidiMessage::controllerEvent (1, 22, 100));   // the value the gain has
    if (m.at (2.4))
        p.midiValues[11] = -1;                                        // forwarded with no write
    m.send (2.5, juce::MidiMessage::controllerEvent (1, 22, 10));
    if (m.at (2.7))
        p.clearMidiMapping (11);                                      // the pending value dropped
}

// The host's clock followed: it plays, stops, jumps while stopped, plays on from there, changes
// tempo and jumps while playing. A synced LFO restarts with the transport on the reverb.
void hostSetUp (OrvelProcessor& p, HostTransport& host)
{
    setPlain (p, "hostSync", 1.0f);
    setPlain (p, OrvelProcessor::indexedId ("lfoClock", 3, 0), 2.0f);
    setPlain (p, OrvelProcessor::indexedId ("lfoRestart", 3, 0), 1.0f);
    host.bpm = 110.0;
    host.playing = true;
    p.setPlayHead (&host);
}

void hostMoves (const Moment& m)
{
    auto& host = m.host;
    if (m.at (0.5))
        host.playing = false;
    if (m.at (0.8))
        host.ppq += 5.25;
    if (m.at (1.0))
        host.playing = true;
    if (m.at (1.4))
        host.bpm = 87.5;
    if (m.at (1.8))
        host.ppq = 32.0;
    if (m.at (2.1))
    {
        // The restarting LFO onto the reverb.
        setPlain (m.p, OrvelProcessor::lfoIds[3][2], 28.0f);
        setPlain (m.p, OrvelProcessor::lfoIds[3][3], 0.5f);
    }
    if (m.at (2.4))
        host.playing = false;
    if (m.at (2.6))
        host.playing = true;
}

// Scenes captured, morphed, taken over and recalled; a scene recalled onto the values it holds.
void sceneMoves (const Moment& m)
{
    auto& p = m.p;
    if (m.at (0.2))
        p.captureScene (0);
    if (m.at (0.3))
        setPlain (p, "rotation", 70.0f);
    if (m.at (0.4))
        p.captureScene (1);
    if (m.at (0.6))
        setPlain (p, "sceneOn", 1.0f);
    if (m.at (0.8))
        setPlain (p, "sceneMorph", 0.7f);
    if (m.at (1.0))
        p.takeSceneControl ("rotation");
    if (m.at (1.3))
        setPlain (p, "sceneOn", 0.0f);
    if (m.at (1.5))
        p.recallScene (1);
    if (m.at (1.9))
        p.recallScene (1);
    if (m.at (2.1))
        p.captureScene (0);
}

// A phrase plan and a custom phrase whose steps are queued from outside, an audition, the brake
// and the transport stopped and started.
void planMoves (const Moment& m)
{
    auto& p = m.p;
    if (m.at (0.2))
    {
        setPlain (p, "phrasePlan", 1.0f);
        setPlain (p, "tempo", 200.0f);
    }
    if (m.at (0.7))
        setPlain (p, "phrasePlan", 0.0f);
    if (m.at (0.8))
    {
        setPlain (p, "customPhrase", 1.0f);
        setPlain (p, "phraseLength", 3.0f);
    }
    if (m.at (1.0))
        p.queuedPhraseStep = 2;
    if (m.at (1.2))
        setPlain (p, "customPhrase", 0.0f);
    if (m.at (1.3))
        p.queuedPhraseStep = 1;                             // dropped: no custom phrase
    if (m.at (1.5))
        p.previewing = true;
    if (m.at (1.7))
        p.previewing = false;
    if (m.at (1.8))
        p.brake = true;
    if (m.at (2.0))
        p.brake = false;
    if (m.at (2.1))
        setPlain (p, "playing", 0.0f);
    if (m.at (2.3))
        setPlain (p, "playing", 1.0f);
}

// Designer voices on the pad and the bass, and a bass played from MIDI.
void designerSetUp (OrvelProcessor& p, HostTransport&)
{
    p.applyDesignerVoice (2, 3, 1);
    p.applyDesignerVoice (3, 0, 0);
}

void midiBassMoves (const Moment& m)
{
    auto& p = m.p;
    if (m.at (0.3))
    {
        setPlain (p, "bassMode", 1.0f);
        setPlain (p, "bassChannel", 3.0f);
    }
    m.send (0.5, juce::MidiMessage::noteOn (3, 40, (juce::uint8) 100));
    m.send (0.9, juce::MidiMessage::noteOff (3, 40));
    m.send (1.1, juce::MidiMessage::noteOn (3, 43, (juce::uint8) 80));
    if (m.at (1.5))
        setPlain (p, "bassMode", 0.0f);
    if (m.at (1.8))
        p.enableDesigner (2, false);
}
}

TEST (StillBlocks, WritesAndModulationKeepEveryBit)
{
    expectStillBlocksKeepEveryBit ({ "writes, LFOs and routes", -1, modulationSetUp, modulationMoves, 2.5 });
}

TEST (StillBlocks, NotesAndControllersKeepEveryBit)
{
    expectStillBlocksKeepEveryBit ({ "notes and controllers", -1, {}, midiMoves, 3.0 });
}

TEST (StillBlocks, HostTransportKeepsEveryBit)
{
    expectStillBlocksKeepEveryBit ({ "a host's transport", -1, hostSetUp, hostMoves, 3.0 });
}

TEST (StillBlocks, ScenesKeepEveryBit)
{
    expectStillBlocksKeepEveryBit ({ "scenes", -1, {}, sceneMoves, 2.4 });
}

TEST (StillBlocks, PlansAuditionsAndTheTransportKeepEveryBit)
{
    expectStillBlocksKeepEveryBit ({ "plans, auditions and the transport", -1, {}, planMoves, 2.6 });
}

TEST (StillBlocks, DesignerLayersAndAMidiBassKeepEveryBit)
{
    expectStillBlocksKeepEveryBit ({ "designer layers and a MIDI bass", -1, designerSetUp, midiBassMoves, 2.2 });
    expectStillBlocksKeepEveryBit ({ "preset 3", 3, {}, {}, 1.5 }, true);
}
