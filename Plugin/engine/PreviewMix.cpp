// The waveform preview mixed over the output after the sample loop, at its own rate, with short
// fades, ducking the instrument underneath it.
#include "core/OrvelProcessor.h"

#include <cmath>

void OrvelProcessor::mixWaveformPreview (juce::AudioBuffer<float>& output, float& peakLeft, float& peakRight) noexcept
{
    if (! previewPlaying.load())
        return;
    // A busy lock costs this block of preview; the audio thread never waits.
    const juce::SpinLock::ScopedTryLockType lock (previewLock);
    if (! lock.isLocked() || ! previewPlaying.load())
        return;

    const int len = previewBuffer.getNumSamples();
    if (len <= 0 || previewBuffer.getNumChannels() < 2 || output.getNumChannels() < 2)
    {
        previewPlaying = false;
        return;
    }

    const float* const sourceLeft = previewBuffer.getReadPointer (0);
    const float* const sourceRight = previewBuffer.getReadPointer (1);
    float* const left = output.getWritePointer (0);
    float* const right = output.getWritePointer (1);
    const double fade = juce::jmin (0.008 * previewSourceRate, 0.5 * len); // 8 ms, at most half the preview
    const double step = previewSourceRate / currentSampleRate.load();
    const auto finiteOrZero = [] (float v) { return std::isfinite (v) ? v : 0.0f; };

    double pos = previewPosition;
    for (int i = 0, n = output.getNumSamples(); i < n && pos < len; ++i)
    {
        const int j = (int) pos;
        const int j1 = juce::jmin (len - 1, j + 1);
        const float frac = (float) (pos - j);
        const float l0 = finiteOrZero (sourceLeft[j]), l1 = finiteOrZero (sourceLeft[j1]);
        const float r0 = finiteOrZero (sourceRight[j]), r1 = finiteOrZero (sourceRight[j1]);
        const float w = 0.4f * (float) juce::jmin ((len - pos) / fade, pos / fade, 1.0);
        left[i] = left[i] * (1.0f - w) + (l0 + (l1 - l0) * frac) * w;
        right[i] = right[i] * (1.0f - w) + (r0 + (r1 - r0) * frac) * w;
        peakLeft = juce::jmax (peakLeft, std::abs (left[i]));
        peakRight = juce::jmax (peakRight, std::abs (right[i]));
        pos += step;
    }
    previewPosition = pos;
    if (pos >= len)
        previewPlaying = false;
}
