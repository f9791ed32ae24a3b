// Transport, tempo and reseeding: the musical clock every rhythmic stage reads.
#include "core/OrvelProcessor.h"

bool OrvelProcessor::hostPosition (juce::AudioPlayHead::PositionInfo& info) const
{
    if (auto* head = getPlayHead())
        if (auto position = head->getPosition())
        {
            info = *position;
            // A tempo that is not a positive number, or a position that is not finite, would
            // stall, reverse or poison the clock: treat it as not given.
            if (auto bpm = info.getBpm(); bpm && ! (std::isfinite (*bpm) && *bpm > 0.0))
                info.setBpm ({});
            if (auto ppq = info.getPpqPosition(); ppq && ! std::isfinite (*ppq))
                info.setPpqPosition ({});
            return true;
        }
    return false;
}

void OrvelProcessor::transportPreRead()
{
    block.preReadPosition = clockBeats;
    block.preReadPlaying = rawValue ("playing") > 0.5f;

    if (rawValue ("hostSync") > 0.5f)
    {
        juce::AudioPlayHead::PositionInfo info;
        if (hostPosition (info))
        {
            block.preReadPlaying = block.preReadPlaying && info.getIsPlaying();
            if (auto ppq = info.getPpqPosition())
                block.preReadPosition = *ppq;
        }
    }

    if (replayCounter.load() != appliedReplayCounter)
        block.preReadPosition = 0.0;
}

void OrvelProcessor::reseedStage()
{
    const int seed = (int) modulatedValue ("seed");
    const uint64_t counter = replayCounter.load();
    if (seed == appliedSeed && counter == appliedReplayCounter)
        return;

    reseedAsterism (seed);
    const auto randomSeed = (uint32_t) (seed == 0 ? 1 : seed);
    grainEngine.reseed (randomSeed);
    grainFx.setSeed (randomSeed);
    spaceSendFx.setSeed (randomSeed); // the delay/shimmer-send chain keeps its generator running
    reseedPadBed (seed);
    reseedDrums (seed);
    resetHarmony (seed);
    reseedAtmosphereB (seed);
    appliedSeed = seed;
    appliedReplayCounter = counter;
    clockBeats = 0.0;
    roamPhase = 0.0;
    roamClock = 0.0;
    resetBassPattern();
}

void OrvelProcessor::tempoStage()
{
    double tempo = modulatedValue ("tempo");
    bool playing = modulatedValue ("playing") > 0.5f && takeTailRemaining.load() < 0;

    if (modulatedValue ("hostSync") > 0.5f)
    {
        juce::AudioPlayHead::PositionInfo info;
        if (hostPosition (info))
        {
            if (auto bpm = info.getBpm())
                tempo = *bpm;
            if (auto ppq = info.getPpqPosition())
                clockBeats = *ppq;
            playing = playing && info.getIsPlaying();
        }
    }

    block.tempo = tempo;
    block.playing = playing;
    block.beatsPerSample = tempo / (60.0 * preparedSampleRate);
    currentTempo = (float) tempo;
    beatPosition = clockBeats;
}
