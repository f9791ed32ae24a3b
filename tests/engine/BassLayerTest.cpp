// The bass through the real processor: MIDI from the host's buffers, the generated line, the
// mode switch and the bass channel of the mixer.
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace
{
double noteHz (double note) { return 440.0 * std::pow (2.0, (note - 69.0) / 12.0); }

struct BassLayer : ::testing::Test
{
    OrvelProcessor processor;
    juce::AudioBuffer<float> buffer { 2, 256 };

    void SetUp() override
    {
        processor.prepareToPlay (48000.0, 256);
        set ("bassLevel", 1.0f);
        set ("grainOn", 0.0f);
    }

    void set (const char* id, float plain) { testing_support::setPlain (processor, id, plain); }

    // One block with the given events (sample position, message).
    void render (std::initializer_list<std::pair<int, juce::MidiMessage>> events = {})
    {
        juce::MidiBuffer midi;
        for (const auto& [position, message] : events)
            midi.addEvent (message, position);
        buffer.clear();
        processor.processBlock (buffer, midi);
    }

    static juce::MidiMessage on (int channel, int note, int velocity = 100)
    {
        return juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity);
    }
    static juce::MidiMessage off (int channel, int note) { return juce::MidiMessage::noteOff (channel, note); }
};
}

TEST_F (BassLayer, MidiBassPlaysFromTheHostsBuffersAndLeavesTheGrainsAlone)
{
    set ("bassMode", 1.0f);  // "MIDI" on channel 2, MIDI octave -2: notes sound 24 semitones down
    render();

    // Last-note priority within a block, and a note on channel 1 for the grains.
    render ({ { 0, on (2, 60) }, { 10, on (2, 64) }, { 20, off (2, 64) }, { 30, on (1, 72) } });
    EXPECT_EQ (processor.bass.midiNote, 60);
    EXPECT_NEAR (processor.bass.targetFrequency, noteHz (36), 1e-3);
    EXPECT_FALSE (processor.grainHeld[60]);
    EXPECT_FALSE (processor.grainHeld[64]);
    EXPECT_TRUE (processor.grainHeld[72]);
    EXPECT_FLOAT_EQ (processor.grainTranspose, 12.0f);
    for (int b = 0; b < 8; ++b)
        render();
    EXPECT_GT (processor.channelPeaks[6].load(), 0.05f) << "the bass channel sounds";

    // A note-off in a later block; then the sustain pedal holds a released note until it lifts.
    render ({ { 5, off (2, 60) } });
    EXPECT_EQ (processor.bass.midiNote, -1);
    render ({ { 0, juce::MidiMessage::controllerEvent (2, 64, 127) }, { 1, on (2, 48) }, { 2, off (2, 48) } });
    EXPECT_EQ (processor.bass.midiNote, 48);
    render ({ { 3, juce::MidiMessage::controllerEvent (2, 64, 0) } });
    EXPECT_EQ (processor.bass.midiNote, -1);

    // The wheel bends by up to two semitones either way.
    render ({ { 0, on (2, 50) }, { 1, juce::MidiMessage::pitchWheel (2, 16383) } });
    EXPECT_NEAR (processor.bass.targetFrequency, noteHz (26 + 1.99976), 1e-3);
    render ({ { 0, juce::MidiMessage::pitchWheel (2, 0) } });
    EXPECT_NEAR (processor.bass.targetFrequency, noteHz (24), 1e-3);

    // All notes off on the bass channel releases the bass, not the grains' notes.
    render ({ { 0, juce::MidiMessage::allNotesOff (2) } });
    EXPECT_EQ (processor.bass.midiNote, -1);
    EXPECT_TRUE (processor.grainHeld[72]);
    EXPECT_FLOAT_EQ (processor.grainTranspose, 12.0f);
}

// All sound off and all notes off on the bass channel reach the bass past MIDI learn and drop
// notes the pedal holds, and the pedal itself; the grains' keys on another channel stay.
TEST_F (BassLayer, AllSoundOffAndAllNotesOffEndTheSustainedMidiBass)
{
    set ("bassMode", 1.0f);
    for (int controller : { 120, 123 })
    {
        processor.prepareToPlay (48000.0, 256);
        render ({ { 0, juce::MidiMessage::controllerEvent (2, 64, 127) }, { 1, on (2, 48) }, { 2, off (2, 48) },
                  { 3, on (1, 72) } });
        for (int b = 0; b < 8; ++b)
            render();
        ASSERT_EQ (processor.bass.midiNote, 48) << controller << ": held by the pedal";
        ASSERT_GT (processor.channelPeaks[6].load(), 0.05f) << controller;

        render ({ { 10, juce::MidiMessage::controllerEvent (2, controller, 0) } });
        EXPECT_EQ (processor.bass.midiNote, -1) << controller;
        if (controller == 120)
            EXPECT_EQ (processor.bass.envelope, 0.0f) << "all sound off silences at once";
        else
            EXPECT_GT (processor.bass.envelope, 0.1f) << "all notes off lets the note release";
        EXPECT_TRUE (processor.grainHeld[72]) << controller;

        // The pedal went with the notes: a note released now ends although no pedal-up came.
        render ({ { 0, on (2, 50) }, { 5, off (2, 50) } });
        EXPECT_EQ (processor.bass.midiNote, -1) << controller;
        for (int b = 0; b < 300; ++b)
            render();
        EXPECT_LT (processor.channelPeaks[6].load(), 1.0e-4f) << controller << ": the bass rings out";
        render ({ { 0, off (1, 72) } });
    }
}

TEST_F (BassLayer, SwitchingToMidiForgetsWhatTheGrainsHeldFromTheBassChannel)
{
    // In "CHORD" mode channel 2 is just another channel for the grains.
    render ({ { 0, on (2, 60) }, { 1, on (1, 64) } });
    EXPECT_TRUE (processor.grainHeld[60]);
    EXPECT_TRUE (processor.grainHeld[64]);

    // The note-off of 60 will now go to the bass: the grains let go of it at the switch.
    set ("bassMode", 1.0f);
    render ({ { 10, off (2, 60) } });
    EXPECT_FALSE (processor.grainHeld[60]);
    EXPECT_TRUE (processor.grainHeld[64]);
    EXPECT_FLOAT_EQ (processor.grainTranspose, 4.0f) << "the highest key still held";

    // Moving the bass to channel 1 does the same for channel 1's notes.
    set ("bassChannel", 1.0f);
    render();
    EXPECT_FALSE (processor.grainHeld[64]);
    EXPECT_FALSE (processor.grainAnyHeld);
}

TEST_F (BassLayer, GeneratedLineFollowsTheChordAndTheRegister)
{
    set ("playing", 1.0f);
    set ("tempo", 120.0f);
    for (int b = 0; b < 20; ++b)
        render();
    // "STILL" in C minor: degree 0, the bass on C1.
    EXPECT_EQ (processor.bass.note, 24);
    EXPECT_NEAR (processor.bass.frequency, noteHz (24), 1e-3);
    EXPECT_EQ (processor.bass.level, 1.0f);
    EXPECT_GT (processor.channelPeaks[6].load(), 0.05f);

    set ("bassRegister", 1.0f);
    render();
    EXPECT_EQ (processor.bass.note, 36) << "an octave up at the next block";

    // A range that holds no octave of C silences the note rather than playing outside it.
    set ("rangeBassOn", 1.0f);
    set ("rangeBassLow", 40.0f);
    set ("rangeBassHigh", 43.0f);
    render();
    EXPECT_EQ (processor.bass.note, BassVoice::cannotSound);
    EXPECT_EQ (processor.bass.targetFrequency, 0.0f);
    for (int b = 0; b < 40; ++b)
        render();
    EXPECT_LT (processor.channelPeaks[6].load(), 1e-3f) << "the note-presence fade closes";

    // Stopping the transport silences the generated bass through its level.
    set ("rangeBassOn", 0.0f);
    set ("playing", 0.0f);
    render();
    EXPECT_EQ (processor.bass.level, 0.0f);
}

TEST_F (BassLayer, ASilentChannelSkipsTheSoundButNotTheLine)
{
    set ("bassLevel", 0.0f);
    set ("playing", 1.0f);
    for (int b = 0; b < 20; ++b)
        render();
    EXPECT_FALSE (processor.bassAudible);
    EXPECT_GT (processor.bass.envelope, 0.9f) << "the line plays on unheard";

    set ("bassLevel", 1.0f);
    render();
    EXPECT_TRUE (processor.bassAudible);
    EXPECT_GT (processor.channelPeaks[6].load(), 1e-3f) << "and sounds at once when raised";
}

TEST_F (BassLayer, BassEvolutionRunsForTheGeneratedBassOnly)
{
    set ("playing", 1.0f);
    set ("evolveOn", 1.0f);
    set ("evolveBassRate", 1.0f); // "1 BEAT"
    render();
    EXPECT_TRUE (processor.harmonyBlock.bassEvolutionActive);
    EXPECT_GE (processor.bassMotion.lastStep, 0) << "the bass motion steps";

    set ("bassMode", 1.0f);
    render();
    EXPECT_FALSE (processor.harmonyBlock.bassEvolutionActive);
}

TEST_F (BassLayer, ThePlansLastBarRestsTheGeneratedBassAndTheDrums)
{
    set ("playing", 1.0f);
    set ("tempo", 180.0f);
    set ("drumsOn", 1.0f);
    set ("phrasePlan", 1.0f); // 16 bars
    set ("planAmount", 0.8f);
    set ("planBass", 1.0f);
    set ("planDrums", 1.0f);

    // Blocks of 256 samples at 180 BPM: 0.016 beats each.
    auto renderToBeat = [this] (double beat)
    {
        while (processor.clockBeats < beat)
            render();
    };
    renderToBeat (58.0);
    EXPECT_EQ (processor.bass.level, 1.0f) << "bar 15 plays";
    EXPECT_GE (processor.drumStep.load(), 0);
    // The plan's fourth part (factor 0.44) thins the drums: density x (1 - 0.88 x 0.56 x 0.8).
    EXPECT_NEAR (processor.drums.getSettings().density, 0.45f * (1.0f - 0.88f * 0.56f * 0.8f), 1e-6f);

    renderToBeat (61.0);
    EXPECT_EQ (processor.bass.level, 0.0f) << "bar 16 rests";
    EXPECT_EQ (processor.drumStep.load(), -1);

    set ("planBass", 0.0f);
    set ("planDrums", 0.0f);
    render();
    EXPECT_EQ (processor.bass.level, 1.0f);
    EXPECT_GE (processor.drumStep.load(), 0);

    renderToBeat (64.5);
    set ("planBass", 1.0f);
    set ("planDrums", 1.0f);
    render();
    EXPECT_EQ (processor.bass.level, 1.0f) << "the next cycle plays again";
    EXPECT_GE (processor.drumStep.load(), 0);
}
