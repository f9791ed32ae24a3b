// The audio callback's frame: denormal guard, render-lock try, stages, load figure.
#include "core/OrvelProcessor.h"

namespace
{
// Releases the render lock on every way out of a rendered block, exceptions included.
struct RenderLockRelease
{
    juce::SpinLock& lock;
    ~RenderLockRelease() { lock.exit(); }
};
}

void OrvelProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto startTicks = juce::Time::getHighResolutionTicks();
    juce::ScopedNoDenormals noDenormals;

    if (! renderLock.tryEnter())
    {
        // Someone is swapping audio-thread data: one silent block, MIDI left for later.
        if (! buffer.hasBeenCleared())
            buffer.clear();
        return;
    }
    const RenderLockRelease release { renderLock };

    const int numSamples = buffer.getNumSamples();
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, numSamples);

    midi.clear();

    const double elapsed = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - startTicks);
    const double period = (double) juce::jmax (numSamples, 1) / preparedSampleRate;
    cpuLoad = 0.93f * cpuLoad.load() + 0.07f * (float) (elapsed / period * 100.0);
}
