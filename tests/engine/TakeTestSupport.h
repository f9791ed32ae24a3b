// A processor with HOME in a fresh folder, for tests that record takes and read their files.
#pragma once

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "TestSupport.h"

class TakeFixture : public ::testing::Test
{
protected:
    using Result = OrvelProcessor::RecordResult;

    testing_support::ScopedTemporaryHome home; // before the processor: takes go under its Music folder
    OrvelProcessor processor;

    void SetUp() override { processor.prepareToPlay (48000.0, 480); }

    juce::File takesRoot() const { return home.folder.getChildFile ("Music/Orvel Grains/Takes"); }

    void set (const char* id, float value) { testing_support::setPlain (processor, id, value); }

    // Renders exactly `samples` samples, `input` feeding the input channels when given.
    void render (int samples, int blockSize = 480, const std::function<float (int channel, int n)>& input = {})
    {
        juce::AudioBuffer<float> buffer (juce::jmax (2, processor.getTotalNumInputChannels()), blockSize);
        juce::MidiBuffer midi;
        for (int done = 0; done < samples;)
        {
            const int n = juce::jmin (blockSize, samples - done);
            buffer.setSize (buffer.getNumChannels(), n, false, false, true);
            buffer.clear();
            if (input)
                for (int ch = 0; ch < processor.getTotalNumInputChannels(); ++ch)
                    for (int i = 0; i < n; ++i)
                        buffer.setSample (ch, i, input (ch, done + i));
            processor.processBlock (buffer, midi);
            onBlock (buffer);
            done += n;
        }
    }

public:
    // Lets the processor's timer run until `done` holds; false if it never does.
    static bool pumpUntil (const std::function<bool()>& done)
    {
        return testing_support::pumpMessagesUntil (done, 30000);
    }

    // Renders until the take asks to be finished, then lets the timer close it.
    void renderToTheTakesEnd()
    {
        for (int i = 0; i < 100000 && ! processor.takeFinishRequested; ++i)
            render (480);
        ASSERT_TRUE (processor.takeFinishRequested.load());
        ASSERT_TRUE (pumpUntil ([this] { return ! processor.recorder.running; }));
    }

protected:

    std::function<void (const juce::AudioBuffer<float>&)> onBlock = [] (const juce::AudioBuffer<float>&) {};
};

namespace take_files
{
inline std::unique_ptr<juce::AudioFormatReader> openWav (const juce::File& file)
{
    juce::WavAudioFormat format;
    auto stream = std::make_unique<juce::FileInputStream> (file);
    if (! stream->openedOk())
        return nullptr;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (stream.get(), true));
    if (reader != nullptr)
        stream.release();
    return reader;
}

inline juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

inline juce::AudioBuffer<float> readAll (juce::AudioFormatReader& reader)
{
    juce::AudioBuffer<float> audio ((int) reader.numChannels, (int) reader.lengthInSamples);
    EXPECT_TRUE (reader.read (&audio, 0, (int) reader.lengthInSamples, 0, true, true));
    return audio;
}

// Every event of the file's first track with its tick, after the file's own ordering.
struct MidiTake
{
    int format = -1;
    short ticksPerQuarterNote = 0;
    juce::MidiMessageSequence events;
};

inline MidiTake readMidi (const juce::File& file)
{
    MidiTake take;
    juce::FileInputStream stream (file);
    juce::MidiFile midi;
    if (! stream.openedOk() || ! midi.readFrom (stream, false, &take.format) || midi.getNumTracks() != 1)
        return take;
    take.ticksPerQuarterNote = midi.getTimeFormat();
    take.events = *midi.getTrack (0);
    return take;
}
}
