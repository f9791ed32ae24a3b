// The audio callback's side of takes and resample captures: bar-aligned start and stop, the
// tail, the note and audio rings and the capture buffers (the block stages are in AudioCallback.cpp).
#include "core/OrvelProcessor.h"

namespace
{
constexpr int bassChannel = 6; // mixer channel order: grains, asterism, pad, atmosphere, input, FX return, bass, drums
}

// L3, right after the clock moved from clockBefore to clockAfter: a take starts or stops at the
// bar, and its tail counts down.
void OrvelProcessor::takeTimingSample (double clockBefore, double clockAfter)
{
    // The callback calls this only while a take records.
    const bool barCrossed = std::floor (clockBefore * 0.25) != std::floor (clockAfter * 0.25);

    if (takeStartPending.load() && block.playing && (clockBefore == 0.0 || barCrossed))
    {
        takeStartPending = false;
        block.takeActive = true;
    }

    if (takeStopQueued.load())
    {
        const bool waitForBar = block.playing && rawValue ("recordAlign") >= 0.5f && ! barCrossed;
        if (! waitForBar)
        {
            takeStopQueued = false;
            takeTailRemaining = (int64_t) ((double) rawValue ("recordTail") * preparedSampleRate);
            block.playing = false;
            releaseLayersIntoTail();
        }
    }

    if (takeTailRemaining.load() >= 0 && takeTailRemaining.fetch_sub (1) == 0)
    {
        block.takeActive = false;
        takeTailRemaining = 0;
        // The request is raised before the take stops recording, so a Record press that finds
        // the take gone also finds its request and closes it before starting another.
        takeFinishRequested = true;
        takeRecording = false;
    }
}

// The pad, the atmospheres and the drums release into the tail: their block settings go in
// again with the pad and texture switches and the drums off (the transport counts as stopped
// already, which later blocks of the tail keep).
void OrvelProcessor::releaseLayersIntoTail()
{
    padBedSettings.padOn = false;
    padBedSettings.textureOn = false;
    padEngine.setSettings (padBedSettings);
    atmosphereBSettings.textureOn = false;
    atmosphereBEngine.setTextureSettings (atmosphereBSettings);
    // Sent again whatever the block decided; the bed's records are read again next block.
    stageKeys[settledDrums] = {};
    stageKeys[settledBed] = {};
    drumSettingsStage();
}

// L20: the bass's level and note of this sample. The collision instrument reports its note
// events through recordCollisionNote as they happen.
void OrvelProcessor::takeNotesSample()
{
    int note = bass.isMidi() ? bass.midiSoundingNote() : bass.note;
    // A note that cannot sound in a narrow range is silent: the take records a rest, not a
    // note nobody heard.
    if (note == BassVoice::cannotSound)
        note = -1;
    const bool restrike = bass.stepBegan || (! bass.isMidi() && collisionPulse() > 0.0f);
    recordBassSample (bass.level, note, restrike);
}

void OrvelProcessor::recordBassSample (float level, int note, bool restrike) noexcept
{
    if (! block.takeActive)
        return;

    // The message thread writes -1 here at a take's start, before the take writes anything.
    const int held = takeBassNote.load (std::memory_order_relaxed);
    const auto& channel = mixerChannels[bassChannel];
    if (level <= 0.0f || ! (channel.gain > 0.0f) || channel.mute)
    {
        if (held >= 0)
        {
            recorder.pushNote (1, held, 0.0f);
            takeBassNote.store (-1, std::memory_order_relaxed);
        }
        return;
    }

    if (note != held)
    {
        if (held >= 0)
            recorder.pushNote (1, held, 0.0f);
        if (note >= 0)
            recorder.pushNote (1, note, level);
        takeBassNote.store (note < 0 ? -1 : note, std::memory_order_relaxed);
    }
    else if (note >= 0 && restrike)
    {
        recorder.pushNote (1, note, 0.0f);
        recorder.pushNote (1, note, level);
    }
}

// L22: the eight stems and the mix after the soft clipper.
void OrvelProcessor::takeAudioSample (StereoMixer::Stereo mix)
{
    float frame[PerformanceRecorder::frameFloats];
    for (int c = 0; c < StereoMixer::numChannels; ++c)
    {
        frame[2 * c] = takeStems[c].left;
        frame[2 * c + 1] = takeStems[c].right;
    }
    frame[16] = mix.left;
    frame[17] = mix.right;
    recorder.pushFrame (frame);
}

// The capture switches are read once per block.
// L24: the output before any waveform preview, or the input pair.
void OrvelProcessor::resampleCaptureSample (StereoMixer::Stereo input, StereoMixer::Stereo output)
{
    const uint64_t p = capturePosition.load (std::memory_order_relaxed);
    if (p < captureLeft.size())
    {
        const auto captured = block.captureOutput ? output : input;
        captureLeft[p] = captured.left;
        captureRight[p] = captured.right;
        capturePosition.store (p + 1, std::memory_order_release);
    }
    else
    {
        // Full: the capture ends by itself; the user still finishes it to install the audio.
        resampling = false;
        block.capturing = false;
    }
}

