// The sample loop's quick form (the samples after a block's last event, with the clock's glue
// stepping and the mix queued, their checks decided once) against its plain form: sessions with
// notes inside blocks, the live input, a stopped and restarted transport, LFOs moving offsets
// every block and a take that starts and stops inside a block render the same bits and leave the
// same readouts, at short, single-sample, odd, long and changing block lengths.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/SilenceShortcuts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{
using testing_support::bitsOf;
using testing_support::firstDifference;
using testing_support::setPlain;

// Something that happens at a second of the session: a MIDI message placed at its sample, or a
// change made before the block that holds that sample.
struct Event
{
    double seconds;
    juce::MidiMessage message;
    std::function<void (OrvelProcessor&)> change = {};
};

struct Case
{
    const char* name;
    int preset;   // a factory preset, or -1 for the default patch
    std::function<void (OrvelProcessor&)> setUp;
    std::vector<Event> events;
    double seconds;
    bool input = false;   // a quiet tone on the input channels
};

struct Session
{
    std::vector<uint32_t> output, shown;
};

void noteShown (OrvelProcessor& p, std::vector<uint32_t>& s)
{
    for (float value : { p.playbackSpeed.load(), p.playhead.load(), p.outputPeakLeft.load(), p.outputPeakRight.load(),
                         p.inputPeak.load(), p.grainEnergy.load(), p.padEnergy.load() })
        s.push_back (bitsOf (value));
    for (int value : { p.chordStep.load(), p.activeGrains.load(), p.drumStep.load(), p.grainTargetNote.load() })
        s.push_back ((uint32_t) value);
    s.push_back ((uint32_t) p.recorder.framesWritten.load());
    uint64_t clock;
    std::memcpy (&clock, &p.clockBeats, sizeof (clock));
    s.push_back ((uint32_t) clock);
    s.push_back ((uint32_t) (clock >> 32));
}

Session render (const Case& c, const std::vector<int>& lengths, bool quick)
{
    testing_support::ScopedTemporaryHome home;   // a take's files go under it
    SilenceShortcuts::quickSamples = quick;
    auto processor = testing_support::playingProcessor (c.preset, true);
    auto& p = *processor;
    if (c.setUp)
        c.setUp (p);
    p.prepareToPlay (48000.0, *std::max_element (lengths.begin(), lengths.end()));

    Session s;
    juce::AudioBuffer<float> buffer (juce::jmax (2, p.getTotalNumInputChannels()), lengths.front());
    juce::MidiBuffer midi;
    const auto total = (int64_t) (c.seconds * 48000.0);
    size_t block = 0;
    for (int64_t first = 0; first < total; ++block)
    {
        const int length = lengths[block % lengths.size()];
        buffer.setSize (buffer.getNumChannels(), length, false, false, true);
        buffer.clear();
        if (c.input)
            for (int ch = 0; ch < p.getTotalNumInputChannels(); ++ch)
                for (int n = 0; n < length; ++n)
                    buffer.setSample (ch, n, 0.2f * (float) std::sin (0.03 * (double) (first + n) + ch));
        midi.clear();
        for (const auto& e : c.events)
        {
            const auto at = (int64_t) (e.seconds * 48000.0) - first;
            if (at < 0 || at >= length)
                continue;
            if (e.change)
                e.change (p);
            else
                midi.addEvent (e.message, (int) at);
        }
        p.processBlock (buffer, midi);
        for (int n = 0; n < length; ++n)
            for (int ch = 0; ch < 2; ++ch)
                s.output.push_back (bitsOf (buffer.getSample (ch, n)));
        noteShown (p, s.shown);
        first += length;
    }
    SilenceShortcuts::quickSamples = true;
    return s;
}

const std::vector<std::vector<int>> blockLengths = { { 16 }, { 1 }, { 100 }, { 1024 }, { 16, 1, 100, 128, 7, 64, 33 } };

void expectQuickFormKeepsEveryBit (const Case& c)
{
    for (const auto& lengths : blockLengths)
    {
        SCOPED_TRACE (std::string (c.name) + ", blocks of " + std::to_string (lengths.front()) + (lengths.size() > 1 ? " and others" : ""));
        const auto plain = render (c, lengths, false);
        const auto quick = render (c, lengths, true);
        ASSERT_EQ (quick.output.size(), plain.output.size());
        const auto sample = firstDifference (quick.output, plain.output);
        EXPECT_EQ (sample, plain.output.size()) << "first output difference at " << (double) (sample / 2) / 48000.0 << " s";
        const auto value = firstDifference (quick.shown, plain.shown);
        EXPECT_EQ (value, plain.shown.size()) << "first readout difference at entry " << value;
    }
}

// Changes made between blocks.
Event change (double seconds, std::function<void (OrvelProcessor&)> what)
{
    return { seconds, {}, std::move (what) };
}

Event set (double seconds, const char* id, float value)
{
    return change (seconds, [id, value] (OrvelProcessor& p) { setPlain (p, id, value); });
}

// Notes for the grains inside blocks (the quick form takes over after the last), a second note
// in the same block, sustain and all notes off.
const std::vector<Event> notes {
    { 0.21, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90) },  { 0.4, juce::MidiMessage::noteOn (2, 55, (juce::uint8) 60) },
    { 0.4002, juce::MidiMessage::noteOn (1, 67, (juce::uint8) 70) }, { 0.63, juce::MidiMessage::noteOff (1, 64) },
    { 0.8, juce::MidiMessage::controllerEvent (1, 64, 127) },        { 1.0, juce::MidiMessage::controllerEvent (1, 123, 0) },
};

// An aligned take pressed mid-bar (a bar every 1.33 s at 180 BPM): it starts on the bar line
// inside a block and stops on a later one, where the transport stops inside a block and the
// tail runs.
void takeSetUp (OrvelProcessor& p)
{
    setPlain (p, "tempo", 180.0f);
    setPlain (p, "recordAlign", 1.0f);
    setPlain (p, "recordTail", 0.2f);
}
}

TEST (SampleLoopForms, TheQuickFormKeepsEveryBit)
{
    const Case cases[] = {
        { "default patch", -1, {}, {}, 1.2 },
        { "notes inside blocks", -1, {}, notes, 1.2 },
        { "the live input", -1, {}, {}, 0.8, true },
        // Stopped, the glue may rest: the plain form.
        { "the transport stopped and started", -1, {}, { set (0.4, "playing", 0.0f), set (0.9, "playing", 1.0f) }, 1.2 },
        { "preset 3, its LFOs moving offsets", 3, {}, {}, 0.8 },
        { "preset 101", 101, {}, {}, 0.8 },
        { "a take starting and stopping inside blocks", -1, takeSetUp,
          { change (0.5, [] (OrvelProcessor& p) { p.pressRecord(); }), change (1.6, [] (OrvelProcessor& p) { p.pressRecord(); }) }, 3.0 },
    };
    for (const auto& c : cases)
        expectQuickFormKeepsEveryBit (c);
}
