// Preparation: the one place the audio engine allocates and resets its state.
#include "core/OrvelProcessor.h"

#include "engine/StillBlocks.h"

namespace
{
// Per-sample smoothing coefficient for a time constant in milliseconds.
float smoothingCoefficient (double milliseconds, double sampleRate)
{
    return 1.0f - std::exp (-1.0f / ((float) milliseconds * 0.001f * (float) sampleRate));
}
}

void OrvelProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const juce::SpinLock::ScopedLockType lock (renderLock);

    preparedSampleRate = sampleRate;
    currentSampleRate = sampleRate;
    currentBlockSize = samplesPerBlock;
    audioReady = true;

    // Builds the designer's shared tables on the first preparation, never on the audio thread.
    prepareDesigner (sampleRate);
    grainEngine.prepare (sampleRate);
    prepareAsterism (sampleRate);
    grainFx.prepare (sampleRate);
    spaceReverb.prepare (sampleRate);
    spaceSendFx.prepare (sampleRate);
    delaySendFx.prepare (sampleRate);
    sendsActive = echoSendsActive = false;

    prepareBedEngines (sampleRate);
    prepareDrums (sampleRate);

    resetHarmony ((int) rawValue ("seed"));
    energyCoefficient = smoothingCoefficient (420.0, sampleRate);
    resetAtmosphereBlend();

    // The callback stops feeding a running take and the timer closes its files. A tail in
    // progress is dropped as a release would, or its count-down would never end and the transport
    // would stay stopped; a tail that has ended holds the transport until its take is closed.
    takeRecording = false;
    takeStartPending = false;
    takeStopQueued = false;
    if (! takeFinishRequested.load())
        takeTailRemaining = -1;

    resetBassState (sampleRate);

    modulation.prepare();
    for (auto& value : lfoValues)
        value = 0.0f;
    for (auto& value : routeValues)
        value = 0.0f;

    mixer.prepare (sampleRate);
    prepareMixQueue (samplesPerBlock);
    // Prepared engines hold their default settings again: every stage runs in full next block.
    for (auto& key : stageKeys)
        key = {};
    // ...and none is passed over as still before a full run has noted what it needs.
    if (stillBlocks == nullptr)
        stillBlocks.reset (new StillBlocks());
    else
        *stillBlocks = StillBlocks();
    // The next block publishes every grain position, past its grains the -1s too.
    callbackCache.grainPositionsShown = maxGrainPositions;

    std::fill (std::begin (channelMeanSquares), std::end (channelMeanSquares), 0.0f);
    for (int i = 0; i < numMixerChannels; ++i)
    {
        channelPeaks[i] = 0.0f;
        channelRms[i] = 0.0f;
        channelPeakHolds[i] = 0.0f;
    }

    masterGain = 0.0f;
    masterGainCoefficient = smoothingCoefficient (40.0, sampleRate);
    inputMix = rawValue ("mix");
    inputMixCoefficient = smoothingCoefficient (40.0, sampleRate);
    grainPosition = rawValue ("position");
    grainPositionCoefficient = smoothingCoefficient (40.0, sampleRate);
    scrubbing = wasScrubbing = false;
    playbackSpeedValue = 1.0f;
    playbackSpeedCoefficient = smoothingCoefficient (170.0, sampleRate);
    playbackSpeed = 1.0f;

    effectiveTrimStart = rawValue ("trimStart");
    effectiveTrimEnd = rawValue ("trimEnd");

    clockBeats = 0.0;
    roamPhase = 0.0;
    roamClock = 0.0;
    std::fill (std::begin (grainHeld), std::end (grainHeld), false);
    std::fill (std::begin (grainHeldChannels), std::end (grainHeldChannels), 0);
    grainAnyHeld = false;
    grainTranspose = 0.0f;

    resampling = false;
    capturePosition = 0;
    allocateCapture (sampleRate);

    appliedSeed = 0;
    appliedReplayCounter = 0;
}

//==============================================================================
// Preparation of the layers still to come; empty until their engines play.

// Sixty seconds of capture buffers per side: the only allocation outside the engines.
void OrvelProcessor::allocateCapture (double sampleRate)
{
    const auto length = (size_t) (sampleRate * 60.0);
    captureLeft = CaptureBuffer (length);
    captureRight = CaptureBuffer (length);
}
