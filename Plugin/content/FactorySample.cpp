// Installing a synthesised factory source as the grains' sample.
#include "core/OrvelProcessor.h"

#include "content/SoundLibrary.h"

// Generates a factory waveform, installs it as a stereo sample and resets the grain parameters to
// play it untrimmed at its own note. An index outside the library is clamped to its nearest end.
void OrvelProcessor::loadFactorySample (int index)
{
    const ScopedEdit edit (*this, "Load waveform");

    index = juce::jlimit (0, SoundLibrary::numSources - 1, index);
    auto [left, right] = SoundLibrary::generate (index);
    juce::AudioBuffer<float> buffer (2, (int) left.size());
    std::copy (left.begin(), left.end(), buffer.getWritePointer (0));
    std::copy (right.begin(), right.begin() + (std::ptrdiff_t) std::min (left.size(), right.size()), buffer.getWritePointer (1));
    installSample (std::move (buffer), SoundLibrary::sampleRate, juce::String (SoundLibrary::factorySampleName (index)));
    // rollAmbientPatch reads this to find the note of the current source when the sound is locked.
    factorySource = index;

    setParameterWithGesture ("grainSynthOn", 0.0f);
    setParameterWithGesture ("sampleNote", (float) SoundLibrary::sampleNote (index));
    setParameterWithGesture ("trimStart", 0.0f);
    setParameterWithGesture ("trimEnd", 1.0f);
}
