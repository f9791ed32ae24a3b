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

namespace
{
// What the transport stages read beside the parameters.
struct TransportReads
{
    double position, clock, tempo;
    bool preReadPlaying, playing;
};
}

bool OrvelProcessor::StillBlocks::holdTransport (OrvelProcessor& p) noexcept
{
    const auto& s = *p.stillBlocks;
    // The pre-read's and the tempo stage's reads, as those stages take them, from the values
    // they read last and the host's position now.
    TransportReads reads { p.clockBeats, p.clockBeats, s.tempo, s.rawPlaying, s.playingSwitch };
    // The host's position, as each stage that syncs to it reads it.
    const auto readHost = [] (const OrvelProcessor& q, bool rawSync, bool modulatedSync, TransportReads& r)
    {
        juce::AudioPlayHead::PositionInfo info;
        if (! q.hostPosition (info))
            return;
        const auto ppq = info.getPpqPosition();
        if (rawSync)
        {
            r.preReadPlaying = r.preReadPlaying && info.getIsPlaying();
            if (ppq)
                r.position = *ppq;
        }
        if (modulatedSync)
        {
            if (auto bpm = info.getBpm())
                r.tempo = *bpm;
            if (ppq)
                r.clock = *ppq;
            r.playing = r.playing && info.getIsPlaying();
        }
    };
    // Without host sync, or without a host position to sync to, the stages read what they read
    // last and the clock as it stands: no position is asked for.
    if ((s.rawSync || s.modulatedSync) && p.getPlayHead() != nullptr)
        readHost (p, s.rawSync, s.modulatedSync, reads);
    // A new tempo or play state moves what the stages read: the block runs in full.
    if (std::memcmp (&reads.tempo, &s.blockTempo, sizeof (reads.tempo)) != 0 || reads.playing != s.playing)
        return false;
    auto& b = p.block;
    b.preReadPlaying = reads.preReadPlaying;
    b.preReadPosition = reads.position;
    b.tempo = s.blockTempo;
    b.playing = s.playing;
    b.beatsPerSample = s.beatsPerSample;
    p.clockBeats = reads.clock;
    p.beatPosition = reads.clock;
    return true;
}
