// Preparation: the one place the audio engine allocates and resets its state.
#include "core/OrvelProcessor.h"

void OrvelProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const juce::SpinLock::ScopedLockType lock (renderLock);

    preparedSampleRate = sampleRate;
    currentSampleRate = sampleRate;
    currentBlockSize = samplesPerBlock;
    audioReady = true;

    takeRecording = false;
}
