// Takes and resample captures on the message thread: record, clear, export, closing a finished
// take, and installing a capture as the grains' source.
#include "core/OrvelProcessor.h"

OrvelProcessor::RecordResult OrvelProcessor::pressRecord()
{
    if (takeRecording)
    {
        takeStopQueued = true;
        return RecordResult::stopQueued;
    }

    // A take whose tail ended after the timer's last tick still waits to be closed. Close it
    // now: left to the timer, that request would close the take this press starts.
    if (takeFinishRequested.exchange (false))
        closeTake (true);

    if (! audioReady || ! recorder.start (currentSampleRate, currentTempo))
        return RecordResult::unavailable;

    takeBassNote = -1;
    takeFrames = 0;
    takeStopQueued = false;
    takeTailRemaining = -1;
    takeStartPending = rawValue ("recordAlign") > 0.5f;
    takeRecording = true;
    return RecordResult::started;
}

juce::String OrvelProcessor::pressRecord (const RecordTexts& texts)
{
    switch (pressRecord())
    {
        case RecordResult::stopQueued: return texts.stopQueued;
        case RecordResult::started: return texts.started;
        case RecordResult::unavailable: break;
    }
    return texts.unavailable;
}

void OrvelProcessor::closeTake (bool tailEnded)
{
    // After a tail the transport must stay stopped while the writer drains: the tail count
    // stays at 0 until "playing" is off.
    stopTakeUnderLock (tailEnded);
    recorder.finish();
    if (tailEnded)
    {
        setParameterWithGesture ("playing", 0.0f);
        takeTailRemaining = -1;
    }
}

void OrvelProcessor::clearTake()
{
    stopTakeUnderLock();
    recorder.finish();
    takeFrames = 0; // the files stay on disk
}

juce::String OrvelProcessor::exportTake (const juce::File& destination)
{
    stopTakeUnderLock();
    recorder.finish();
    auto result = recorder.exportTo (destination);
    if (result.isEmpty())
        takeFrames = 0;
    return result;
}

//==============================================================================
bool OrvelProcessor::startResample (bool fromOutput)
{
    // Only the audio thread writes the buffers, and only while a capture runs: while none does
    // their pages are made resident here, outside the lock, so the audio thread never waits
    // for the system to supply one.
    if (! resampling)
    {
        makeResident (captureLeft);
        makeResident (captureRight);
    }

    const juce::SpinLock::ScopedLockType lock (renderLock);
    if (captureLeft.empty())
        return false;
    capturePosition = 0;
    resampleOutput = fromOutput;
    resampling = true;
    return true;
}

juce::String OrvelProcessor::finishRecording()
{
    resampling = false;

    struct EditScope
    {
        OrvelProcessor& processor;
        explicit EditScope (OrvelProcessor& p) : processor (p) { processor.beginEdit ("Resample source"); }
        ~EditScope() { processor.endEdit(); }
    } edit { *this };

    const auto length = (size_t) (60.0 * currentSampleRate.load());
    CaptureBuffer freshLeft (length), freshRight (length);

    double rate = 0.0;
    uint64_t n = 0;
    {
        const juce::SpinLock::ScopedLockType lock (renderLock);
        n = capturePosition;
        if (n <= 3)
            return "No audio captured. Enable input channels, or record the output.";
        rate = preparedSampleRate;
        std::swap (captureLeft, freshLeft);
        std::swap (captureRight, freshRight);
        capturePosition = 0;
    }

    // freshLeft and freshRight now hold the captured audio.
    juce::AudioBuffer<float> buffer (2, (int) n);
    std::copy (freshLeft.begin(), freshLeft.begin() + (std::ptrdiff_t) n, buffer.getWritePointer (0));
    std::copy (freshRight.begin(), freshRight.begin() + (std::ptrdiff_t) n, buffer.getWritePointer (1));
    factorySource = -1;
    installSample (std::move (buffer), rate, "Recording " + juce::Time::getCurrentTime().formatted ("%H-%M-%S"));

    setParameterWithGesture ("trimStart", 0.0f);
    setParameterWithGesture ("trimEnd", 1.0f);
    return {};
}
