// The audio callback: frame, block stages in order, the per-sample loop and the after-loop stages.
#include "core/OrvelProcessor.h"

namespace
{
// Releases the render lock on every way out of a rendered block, exceptions included.
struct RenderLockRelease
{
    juce::SpinLock& lock;
    ~RenderLockRelease() { lock.exit(); }
};

bool isControllerMessage (const uint8_t* data, int size)
{
    return size == 3 && (data[0] & 0xf0) == 0xb0;
}

// Sustain, all-sound-off and all-notes-off must still reach the voices, or notes hang.
bool controllerPlaysVoices (const uint8_t* data)
{
    return data[1] == 64 || data[1] == 120 || data[1] == 123;
}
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

    if (sceneLock.tryEnter())
    {
        audioOutline = customOutline;
        std::copy (std::begin (sceneA), std::end (sceneA), std::begin (audioSceneA));
        std::copy (std::begin (sceneB), std::end (sceneB), std::begin (audioSceneB));
        audioHasSceneA = hasSceneA.load();
        audioHasSceneB = hasSceneB.load();
        sceneLock.exit();
    }

    const int numSamples = buffer.getNumSamples();

    midiLearnStage (midi);
    sceneMorphStage();
    transportPreRead();
    lfoStage();
    routeStage();
    designerLayerStage();
    bassRangeStage();
    sampleHandoffStage();
    bassMidiStage();
    takeStateStage();
    reseedStage();
    tempoStage();
    phrasePlanStage();
    grainSettingsStage();
    asterismSettingsStage();
    effectsSettingsStage();
    mixerSettingsStage();
    bedSettingsStage();
    drumSettingsStage();
    masterEffectsStage();
    evolutionSettingsStage();
    loopSetUpStage();

    // Input channels are read before the output overwrites them (they share the buffer).
    const int numInputChannels = juce::jmin (getTotalNumInputChannels(), buffer.getNumChannels());
    const float* const* input = buffer.getArrayOfReadPointers();
    float* left = buffer.getNumChannels() > 0 ? buffer.getWritePointer (0) : nullptr;
    float* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : left;

    auto event = midi.cbegin();
    const auto end = midi.cend();
    for (int n = 0; n < numSamples; ++n)
    {
        // L1: events at or before this sample, in buffer order.
        for (; event != end && (*event).samplePosition <= n; ++event)
        {
            const auto metadata = *event;
            if (isControllerMessage (metadata.data, metadata.numBytes) && ! controllerPlaysVoices (metadata.data))
                continue; // taken by MIDI learn in the block stages
            handleMidiEvent (metadata.getMessage());
        }

        renderSample (input, numInputChannels, left, right, n);
    }

    // Channels beyond the stereo pair carry nothing.
    for (int ch = 2; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, numSamples);

    afterLoopStages (buffer, numSamples);

    midi.clear();

    const double elapsed = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - startTicks);
    const double period = (double) juce::jmax (numSamples, 1) / preparedSampleRate;
    cpuLoad = 0.93f * cpuLoad.load() + 0.07f * (float) (elapsed / period * 100.0);
}

void OrvelProcessor::renderSample (const float* const* input, int numInputChannels, float* left, float* right, int n)
{
    // L2: tape speed and the musical clock.
    playbackSpeedValue += (block.speedTarget - playbackSpeedValue) * playbackSpeedCoefficient;
    if (block.playing)
        clockBeats += block.beatsPerSample;

    // L4-L6: chord step, layer trackers, evolution, atmosphere clocks and the bed engines' chords.
    chordStepSample (clockBeats);
    layerTrackerSample (clockBeats);
    evolutionSample (clockBeats);
    atmosphereClockSample (clockBeats);
    deliverBedChordsSample();

    // L9-L10: grain position, pitch target and gate.
    grainPositionSample();
    grainPitchSample();
    grainGateSample();

    // L11: the live input pair; a mono input feeds both sides, no input bus reads silence.
    float inLeft = 0.0f, inRight = 0.0f;
    if (numInputChannels > 0)
    {
        inLeft = input[0][n];
        inRight = numInputChannels > 1 ? input[1][n] : inLeft;
    }
    block.inputPeak = juce::jmax (block.inputPeak, std::abs (inLeft), std::abs (inRight));

    // L13: the granular engine.
    float grainLeft = 0.0f, grainRight = 0.0f;
    grainEngine.tick (inLeft, inRight, grainLeft, grainRight, grainSettings);
    grainFx.tick (grainLeft, grainRight);

    // L19: the mixer, the send effects and the return.
    const StereoMixer::Stereo sources[StereoMixer::numSources] = {
        { grainLeft, grainRight }, {}, {}, {}, { inLeft, inRight }, {}, {},
    };
    const auto mixed = mixAndReturn (sources);

    // L21: master gain and soft clip.
    masterGain += (masterGainTarget - masterGain) * masterGainCoefficient;
    const float outLeft = std::tanh (mixed.left * masterGain);
    const float outRight = std::tanh (mixed.right * masterGain);

    // L23: output.
    if (left != nullptr)
    {
        left[n] = outLeft;
        right[n] = outRight;
    }
    block.outputPeakLeft = juce::jmax (block.outputPeakLeft, std::abs (outLeft));
    block.outputPeakRight = juce::jmax (block.outputPeakRight, std::abs (outRight));

    // L25: scope.
    scope[scopeIndex % scopeSize].store (0.5f * (outLeft + outRight), std::memory_order_relaxed);
    ++scopeIndex;
}

void OrvelProcessor::handleMidiEvent (const juce::MidiMessage& message)
{
    // Every note outside the bass channel drives the grain gate and transposition.
    if (message.isNoteOn())
    {
        grainHeld[message.getNoteNumber()] = true;
        grainTranspose = (float) (message.getNoteNumber() - 60);
        grainVelocity = message.getFloatVelocity();
    }
    else if (message.isNoteOff())
    {
        grainHeld[message.getNoteNumber()] = false;
        for (int note = 127; note >= 0; --note)
        {
            if (grainHeld[note])
            {
                grainTranspose = (float) (note - 60);
                break;
            }
        }
    }
    else if (message.isAllNotesOff() || message.isAllSoundOff())
    {
        std::fill (std::begin (grainHeld), std::end (grainHeld), false);
    }
    grainAnyHeld = std::any_of (std::begin (grainHeld), std::end (grainHeld), [] (bool held) { return held; });
}

void OrvelProcessor::loopSetUpStage()
{
    // Master gain target: output gain and trim, scaled down while an audition is pending.
    const float audition = previewing.load() ? rawValue ("auditionLevel") : 1.0f;
    masterGainTarget = modulatedValue ("gain") * std::pow (10.0f, modulatedValue ("outputTrim") / 20.0f) * audition;

    block.speedTarget = brake.load() ? 0.125f : 1.0f;
    block.outputPeakLeft = block.outputPeakRight = block.inputPeak = block.impactStrength = 0.0f;
}

void OrvelProcessor::afterLoopStages (juce::AudioBuffer<float>&, int numSamples)
{
    publishMeters (numSamples);
    publishHarmony();
    publishEvolution();
    playbackSpeed = playbackSpeedValue;
    activeGrains = grainEngine.grainPositions (grainPositionScratch, maxGrainPositions);
    for (int i = 0; i < maxGrainPositions; ++i)
        grainPositions[i] = grainPositionScratch[i];
    {
        const auto& s = grainSettings;
        playhead = s.trimStart + (s.trimEnd - s.trimStart) * s.position;
    }
    outputPeakLeft = block.outputPeakLeft;
    outputPeakRight = block.outputPeakRight;
    inputPeak = block.inputPeak;
}

// Stages whose engines are not part of the instrument yet.
void OrvelProcessor::midiLearnStage (const juce::MidiBuffer&) {}
void OrvelProcessor::sceneMorphStage() {}
void OrvelProcessor::lfoStage() {}
void OrvelProcessor::routeStage() {}
void OrvelProcessor::designerLayerStage() {}
void OrvelProcessor::bassRangeStage() {}
void OrvelProcessor::bassMidiStage() {}
void OrvelProcessor::asterismSettingsStage() {}
void OrvelProcessor::bedSettingsStage() {}
void OrvelProcessor::drumSettingsStage() {}
void OrvelProcessor::evolutionSettingsStage()
{
    harmonyBlockSetUp();
    evolutionBlockSetUp();
}
