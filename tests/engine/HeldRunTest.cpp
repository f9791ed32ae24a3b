// Blocks in which nothing a block stage reads moved since the block before: the stages decide
// by their own inputs alone, and LFOs that only the interface reads step nothing but their
// phases. Sessions that move what the stages read without a parameter write (a controller left
// pending, a host's position, the live input under a route) render, show and hold the same bits
// with the shortcuts on and off.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/SilenceShortcuts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace
{
using testing_support::bitsOf;
using testing_support::HostTransport;
using testing_support::routeId;
using testing_support::setPlain;

struct Session
{
    std::vector<uint32_t> output, shown;   // output bits; LFO and route values and LFO phases per block
    int heldBlocks = 0;     // blocks that carried on the held run of the block before
    int phasesAlone = 0;    // blocks whose LFOs only stepped their phases
};

struct Case
{
    const char* name;
    int blockSize;
    std::function<void (OrvelProcessor&, HostTransport&)> setUp;
    // Moves before block `b`; `input` is the block's buffer, cleared, for the live input.
    std::function<void (OrvelProcessor&, HostTransport&, juce::MidiBuffer&, juce::AudioBuffer<float>& input, int b, int perSecond)> moves;
    double seconds;
};

Session render (const Case& c, bool shortcuts)
{
    auto processor = testing_support::playingProcessor (-1, shortcuts);
    auto& p = *processor;
    HostTransport host;
    if (c.setUp)
        c.setUp (p, host);
    p.prepareToPlay (48000.0, c.blockSize);

    Session s;
    juce::AudioBuffer<float> buffer (juce::jmax (2, p.getTotalNumInputChannels()), c.blockSize);
    juce::MidiBuffer midi;
    const int perSecond = 48000 / c.blockSize;
    for (int b = 0; b < (int) (c.seconds * perSecond); ++b)
    {
        buffer.clear();
        midi.clear();
        if (c.moves)
            c.moves (p, host, midi, buffer, b, perSecond);
        p.processBlock (buffer, midi);
        s.heldBlocks += p.callbackCache.heldSince < p.blockCount ? 1 : 0;
        s.phasesAlone += p.modulation.phasesAlone ? 1 : 0;
        for (int n = 0; n < c.blockSize; ++n)
            for (int ch = 0; ch < 2; ++ch)
                s.output.push_back (bitsOf (buffer.getSample (ch, n)));
        testing_support::noteModulationState (p, s.shown);
    }
    p.setPlayHead (nullptr);
    SilenceShortcuts::enabled = true;
    return s;
}

void expectSameSessions (const Session& held, const Session& full)
{
    testing_support::expectSameOutputAndModulation (held.output, held.shown, full.output, full.shown);
}

// A case rendered with the shortcuts off and on: the full path never takes the shortcut counted
// in `taken`, the other more than `least` times, and both keep every bit.
void expectSameBitsWithShortcutTaken (const Case& c, int Session::*taken, int least)
{
    SCOPED_TRACE (c.name);
    const auto full = render (c, false);
    const auto held = render (c, true);
    EXPECT_EQ (full.*taken, 0);
    EXPECT_GT (held.*taken, least);
    expectSameSessions (held, full);
}

// Master gain, pad fader and rotation written now and then: each write ends a held run.
void writes (OrvelProcessor& p, HostTransport&, juce::MidiBuffer&, juce::AudioBuffer<float>&, int b, int perSecond)
{
    if (b == perSecond / 2)
        setPlain (p, "gain", 0.4f);
    if (b == perSecond)
        setPlain (p, "padVolume", 0.2f);
    if (b == 3 * perSecond / 2)
        setPlain (p, "rotation", 80.0f);
    if (b == 2 * perSecond)
        setPlain (p, "gain", 0.9f);
}

// The master gain learned by a controller whose values stay pending (no timer forwards them),
// then written as the timer would and the pending value dropped.
void pendingController (OrvelProcessor& p, HostTransport&, juce::MidiBuffer& midi, juce::AudioBuffer<float>&, int b, int perSecond)
{
    if (b == perSecond / 2)
    {
        p.midiLearnTarget = 11;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 22, 30), 0);
    }
    if (b == perSecond)
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 22, 110), 3);
    if (b == 3 * perSecond / 2)
    {
        setPlain (p, "gain", p.parameterTable.parameter ("gain")->convertFrom0to1 (110.0f / 127.0f));
        p.midiValues[11] = -1;
    }
    if (b == 2 * perSecond)
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 22, 5), 0);
}

// A sine synced to the beat on the reverb under a host that stops: while the tails ring the
// sine's offset stands, then the host's position jumps to a whole beat, where the sine is 0 (the
// reverb leaves the moved destinations), and on again.
void syncedOnTheReverb (OrvelProcessor& p, HostTransport& host)
{
    setPlain (p, "hostSync", 1.0f);
    setPlain (p, OrvelProcessor::indexedId ("lfoClock", 0, 0), 1.0f);
    setPlain (p, OrvelProcessor::lfoIds[0][2], 28.0f);
    setPlain (p, OrvelProcessor::lfoIds[0][3], -0.8f);
    host.bpm = 96.0;
    host.ppq = 0.25;
    host.playing = true;
    p.setPlayHead (&host);
}

void hostJumps (OrvelProcessor&, HostTransport& host, juce::MidiBuffer&, juce::AudioBuffer<float>&, int b, int perSecond)
{
    if (b == perSecond / 2)
        host.playing = false;
    if (b == perSecond)
        host.ppq = std::floor (host.ppq) + 1.0;
    if (b == 3 * perSecond / 2)
        host.ppq += 0.6;
    if (b == 2 * perSecond)
        host.playing = true;
    if (b == 5 * perSecond / 2)
        host.playing = false;
    if (host.playing)
        host.ppq += host.bpm / 60.0 / perSecond;
}

// The live input's envelope routed onto the reverb: a burst on the input moves the offset every
// block while the envelope falls.
void inputOnTheReverb (OrvelProcessor& p, HostTransport&)
{
    setPlain (p, routeId (0, 0), 2.0f);
    setPlain (p, routeId (0, 1), 28.0f);
    setPlain (p, routeId (0, 2), -0.8f);
}

void inputBurst (OrvelProcessor&, HostTransport&, juce::MidiBuffer&, juce::AudioBuffer<float>& input, int b, int perSecond)
{
    if (b < perSecond || b >= perSecond + perSecond / 20)
        return;
    for (int ch = 0; ch < input.getNumChannels(); ++ch)
        for (int n = 0; n < input.getNumSamples(); ++n)
            input.setSample (ch, n, 0.5f * std::sin (0.05f * (float) (b * input.getNumSamples() + n)));
}
}

// Through held runs a stage decides by its own inputs alone; whatever moves what it reads ends
// the run: a parameter write, a controller value left pending, a host's position that moves an
// offset or takes a destination out of the moved ones, an input that moves a route's offset.
TEST (HeldRuns, StagesDecideByTheirInputsOnlyWithinARun)
{
    const Case cases[] = {
        { "parameter writes, block 16", 16, {}, writes, 2.5 },
        { "parameter writes, block 37", 37, {}, writes, 2.5 },
        { "a controller left pending, block 16", 16, {}, pendingController, 2.5 },
        { "a synced LFO under a jumping host, block 16", 16, syncedOnTheReverb, hostJumps, 3.0 },
        { "the input envelope on a route, block 16", 16, inputOnTheReverb, inputBurst, 2.5 },
    };
    for (const auto& c : cases)
        expectSameBitsWithShortcutTaken (c, &Session::heldBlocks, 48000 / c.blockSize / 2);
}

namespace
{
// Six free sines that move nothing: rates from the slowest to the fastest, phase controls over
// the whole turn (360 degrees included).
void freeSines (OrvelProcessor& p, HostTransport&)
{
    const float rates[6] = { 0.025f, 0.05f, 0.7f, 3.3f, 8.0f, 6.1f };
    const float phases[6] = { 0.0f, 360.0f, 90.0f, 200.0f, 10.0f, 359.9f };
    for (int i = 0; i < 6; ++i)
    {
        setPlain (p, OrvelProcessor::lfoIds[i][0], rates[i]);
        setPlain (p, OrvelProcessor::indexedId ("lfoPhase", i, 0), phases[i]);
    }
}

// The set-up left and found again: LFO 3 given a destination, then read by a route, LFO 5 made
// to restart with the transport, the slowest LFO sped up.
void sinesLeaveAndReturn (OrvelProcessor& p, HostTransport&, juce::MidiBuffer&, juce::AudioBuffer<float>&, int b, int perSecond)
{
    if (b == perSecond / 2)
    {
        setPlain (p, OrvelProcessor::lfoIds[2][2], 2.0f);
        setPlain (p, OrvelProcessor::lfoIds[2][3], 0.5f);
    }
    if (b == perSecond)
        setPlain (p, OrvelProcessor::lfoIds[2][3], 0.0f);
    if (b == 5 * perSecond / 4)
    {
        setPlain (p, routeId (0, 0), 5.0f);
        setPlain (p, routeId (0, 1), 0.0f);
    }
    if (b == 3 * perSecond / 2)
        setPlain (p, routeId (0, 0), 0.0f);
    if (b == 7 * perSecond / 4)
        setPlain (p, OrvelProcessor::indexedId ("lfoRestart", 4, 0), 1.0f);
    if (b == 2 * perSecond)
        setPlain (p, "playing", 0.0f);
    if (b == 2 * perSecond + 10)
        setPlain (p, "playing", 1.0f);
    if (b == 9 * perSecond / 4)
        setPlain (p, OrvelProcessor::indexedId ("lfoRestart", 4, 0), 0.0f);
    if (b == 5 * perSecond / 2)
        setPlain (p, OrvelProcessor::lfoIds[0][0], 0.3f);
}
}

// LFOs that only the interface reads step their phases alone, and show exactly the values the
// full LFO loop works out: over many turns at every rate and phase, and as LFOs leave that set
// and come back.
TEST (HeldRuns, SinesOnlyShownStepTheirPhasesAsTheFullLoop)
{
    const Case cases[] = {
        { "free sines, block 16", 16, freeSines, {}, 6.0 },
        { "free sines, block 1000", 1000, freeSines, {}, 20.0 },
        { "free sines, block 8192 (the fastest turns more than once a block)", 8192, freeSines, {}, 20.0 },
        { "free sines leaving and returning, block 16", 16, freeSines, sinesLeaveAndReturn, 3.0 },
    };
    for (const auto& c : cases)
        expectSameBitsWithShortcutTaken (c, &Session::phasesAlone, 48000 / c.blockSize);
}
