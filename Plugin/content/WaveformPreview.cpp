// The waveform preview player's message-thread side: decodes or synthesises outside the
// preview lock and only swaps buffers under it.
#include "core/OrvelProcessor.h"
#include "content/SoundLibrary.h"

namespace
{
const char* const previewUnavailable = "Audio output is unavailable. Check your audio settings.";
const char* const sourcePreviewUnavailable = "Audio output is unavailable.";
}

// Swaps `audio` in as the playing preview; the previous preview audio comes back in `audio`, to
// be freed after the lock. False (nothing changed) when the audio was released meanwhile: a
// host may release the processor while the message thread decodes or synthesises.
bool OrvelProcessor::swapInPreview (juce::AudioBuffer<float>& audio, double sampleRate)
{
    const juce::SpinLock::ScopedLockType lock (previewLock);
    if (! audioReady.load())
        return false;
    std::swap (previewBuffer, audio);
    previewSourceRate = sampleRate;
    previewPosition = 0.0;
    previewPlaying = true;
    return true;
}

juce::String OrvelProcessor::startWaveformPreview (const juce::File& file)
{
    if (! audioReady.load())
        return previewUnavailable;

    juce::AudioBuffer<float> audio;
    double rate = 0.0;
    const auto error = readSampleFile (file, audio, rate);
    if (error.isNotEmpty())
        return error;
    return swapInPreview (audio, rate) ? juce::String() : juce::String (previewUnavailable);
}

juce::String OrvelProcessor::previewFactorySource (int index)
{
    if (! audioReady.load())
        return sourcePreviewUnavailable;

    juce::AudioBuffer<float> audio;
    {
        const auto [left, right] = SoundLibrary::generate (index);
        const int frames = (int) left.size();
        audio.setSize (2, frames);
        audio.copyFrom (0, 0, left.data(), frames);
        audio.copyFrom (1, 0, right.data(), juce::jmin (frames, (int) right.size()));
    }
    return swapInPreview (audio, 48000.0) ? juce::String() : juce::String (sourcePreviewUnavailable);
}

void OrvelProcessor::stopWaveformPreview()
{
    juce::AudioBuffer<float> old;
    {
        const juce::SpinLock::ScopedLockType lock (previewLock);
        previewPlaying = false;
        std::swap (previewBuffer, old);
    }
}
