// Small audio files made on the spot for the sample import and export tests.
#pragma once

#include <JuceHeader.h>

#include <functional>
#include <memory>

namespace sample_fixtures
{
// A fresh folder under the system's temporary folder, removed with everything in it. The name
// is unique across processes: tests run in parallel, and a check-then-create name would race.
struct TemporaryFolder
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("orvel-samples-" + juce::Uuid().toString());
    TemporaryFolder() { folder.createDirectory(); }
    ~TemporaryFolder() { folder.deleteRecursively(); }
    juce::File operator[] (const juce::String& name) const { return folder.getChildFile (name); }

    // Every entry, hidden ones included.
    juce::StringArray entries() const
    {
        juce::StringArray names;
        for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
            names.add (entry.getFileName());
        names.sort (false);
        return names;
    }
};

// A distinct, exactly representable value per channel and frame (a multiple of 2^-8 in [-0.5, 0.5)).
inline float pattern (int channel, int frame)
{
    return (float) (((frame * 7 + channel * 31) % 256) - 128) / 256.0f;
}

using Fill = std::function<float (int channel, int frame)>;

// Writes an audio file of the given format; returns false if the framework refused.
inline bool writeAudio (juce::AudioFormat& format, const juce::File& file, double rate, int channels,
                        int frames, int bits, const Fill& fill = pattern)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), rate, (unsigned int) channels, bits, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();

    juce::AudioBuffer<float> buffer (channels, juce::jmin (frames, 65536));
    for (int done = 0; done < frames; done += buffer.getNumSamples())
    {
        const int count = juce::jmin (buffer.getNumSamples(), frames - done);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < count; ++i)
                buffer.setSample (ch, i, fill (ch, done + i));
        if (! writer->writeFromAudioSampleBuffer (buffer, 0, count))
            return false;
    }
    return true;
}

inline bool writeWav (const juce::File& file, double rate, int channels, int frames, int bits,
                      const Fill& fill = pattern)
{
    juce::WavAudioFormat wav;
    return writeAudio (wav, file, rate, channels, frames, bits, fill);
}

// A stereo buffer filled with `fill`.
inline juce::AudioBuffer<float> makeBuffer (int frames, const Fill& fill = pattern)
{
    juce::AudioBuffer<float> buffer (2, frames);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (ch, i, fill (ch, i));
    return buffer;
}

struct WavContents
{
    juce::AudioBuffer<float> audio;
    double rate = 0.0;
    int channels = 0, bits = 0;
};

// Decodes a WAV file completely.
inline WavContents readWav (const juce::File& file)
{
    WavContents contents;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return contents;
    contents.rate = reader->sampleRate;
    contents.channels = (int) reader->numChannels;
    contents.bits = (int) reader->bitsPerSample;
    contents.audio.setSize (contents.channels, (int) reader->lengthInSamples);
    reader->read (&contents.audio, 0, contents.audio.getNumSamples(), 0, true, true);
    return contents;
}
}
