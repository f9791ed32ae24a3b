// Transport, tempo and reseeding: the musical clock every rhythmic stage reads.
#include "core/OrvelProcessor.h"

#include "engine/StillBlocks.h"

#include <cstring>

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

    if (auto* still = stillBlocks.get())
    {
        still->rawSync = rawValue ("hostSync") > 0.5f;
        still->rawPlaying = rawValue ("playing") > 0.5f;
    }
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
    const bool playingSwitch = modulatedValue ("playing") > 0.5f;
    bool playing = playingSwitch && takeTailRemaining.load() < 0;
    const bool sync = modulatedValue ("hostSync") > 0.5f;
    auto* still = stillBlocks.get();
    if (still != nullptr)
    {
        still->tempo = tempo;
        still->playingSwitch = playingSwitch;
        still->modulatedSync = sync;
    }

    if (sync)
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
    if (still != nullptr)
    {
        still->blockTempo = tempo;
        still->playing = playing;
        still->beatsPerSample = block.beatsPerSample;
    }
}

bool OrvelProcessor::StillBlocks::holdTransport (OrvelProcessor& p) noexcept
{
    const auto& s = *p.stillBlocks;
    // The pre-read's and the tempo stage's reads, as those stages take them, from the values
    // they read last and the host's position now.
    double position = p.clockBeats, clock = p.clockBeats, tempo = s.tempo;
    bool preReadPlaying = s.rawPlaying, playing = s.playingSwitch;
    if (s.rawSync || s.modulatedSync)
    {
        juce::AudioPlayHead::PositionInfo info;
        if (p.hostPosition (info))
        {
            const auto ppq = info.getPpqPosition();
            if (s.rawSync)
            {
                preReadPlaying = preReadPlaying && info.getIsPlaying();
                if (ppq)
                    position = *ppq;
            }
            if (s.modulatedSync)
            {
                if (auto bpm = info.getBpm())
                    tempo = *bpm;
                if (ppq)
                    clock = *ppq;
                playing = playing && info.getIsPlaying();
            }
        }
    }
    // A new tempo or play state moves what the stages read: the block runs in full.
    if (std::memcmp (&tempo, &s.blockTempo, sizeof (tempo)) != 0 || playing != s.playing)
        return false;
    auto& b = p.block;
    b.preReadPlaying = preReadPlaying;
    b.preReadPosition = position;
    b.tempo = s.blockTempo;
    b.playing = s.playing;
    b.beatsPerSample = s.beatsPerSample;
    p.clockBeats = clock;
    p.beatPosition = clock;
    return true;
}
