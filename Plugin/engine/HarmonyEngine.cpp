// Harmony and phrase engine: the phrase plan, the chord step and the seven layer trackers.
#include "core/OrvelProcessor.h"

#include "engine/Music.h"
#include "engine/StillBlocks.h"

#include <limits>

namespace
{
constexpr double spreadFactors[OrvelProcessor::numHarmonyLayers] = { 0.35, 0.2, 0.55, 0.0, 0.8, 1.0, 0.0 };
constexpr float planPartFactors[4] = { 0.32f, 0.64f, 1.0f, 0.44f };
constexpr double beatsPerBar = 4.0;

// Matches the beat comparisons' tolerance for clock positions accumulated per sample.
constexpr double beatTolerance = 1e-8;

// Distance from an event within which samples take the full path: far above the rounding of
// the divisions and tolerances (a beat count of a day of play has ulps below 1e-10).
constexpr double quietMargin = 1e-6;

int64_t floorToInt64 (double value)
{
    return (int64_t) std::floor (value);
}
}

void OrvelProcessor::phrasePlanStage()
{
    auto& h = harmonyBlock;
    const int mode = (int) rawValue ("phrasePlan");
    h.planPart = 0;
    h.planFactor = 1.0f;
    h.planProgress = 0.0f;
    h.planLastBar = false;

    if (mode > 0)
    {
        const double cycle = mode == 1 ? 16.0 : 32.0;
        const double bars = std::max (clockBeats, 0.0) * 0.25;
        const double pos = bars - cycle * std::trunc (bars / cycle);
        h.planPart = std::min (3, (int) (pos / (cycle / 4.0)));
        h.planFactor = planPartFactors[h.planPart];
        h.planProgress = (float) (pos / cycle);
        h.planLastBar = pos >= cycle - 1.0;
    }

    h.planAmount = mode > 0 ? rawValue ("planAmount") : 0.0f;
    h.planReduction = (1.0f - h.planFactor) * h.planAmount;
    planPart = mode > 0 ? h.planPart : -1;
    planProgress = h.planProgress;
    // Off, every value above stands while no parameter moves.
    if (auto* still = stillBlocks.get())
        still->planOff = mode <= 0;
}

namespace
{
// Without a custom phrase nothing waits in its queue.
void leaveNoPhraseQueue (OrvelProcessor& p) noexcept
{
    if (p.harmonyBlock.customPhrase)
        return;
    p.queueBar = -1;
    p.phraseOffset = 0;
    p.queuedPhraseStep = -1;
}
}

void OrvelProcessor::harmonyBlockSetUp()
{
    auto& h = harmonyBlock;
    // A still block moves nothing the set-up reads (first, so that it costs no frame).
    if (block.still)
    {
        leaveNoPhraseQueue (*this);
        return;
    }
    // The 48 phrase ids, built once (the builder's table exists since the layout was made).
    static const auto phraseIds = []
    {
        std::array<std::array<const char*, 6>, 8> ids {};
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 6; ++j)
                ids[(size_t) i][(size_t) j] = indexedId ("phrase", i, j);
        return ids;
    }();
    // Modes, slots, phrase and progression follow the parameters alone; the transport decides
    // whether the custom phrase's queue is taken.
    const bool moved = stageMoved (settledHarmony, { block.playing ? 1.0 : 0.0 });
    if (moved)
    {
        h.evolutionOn = modulatedValue ("evolveOn") > 0.5f;
        if (h.evolutionOn)
        {
            for (int l = 0; l < numHarmonyLayers; ++l)
                h.modes[l] = juce::jlimit (0, 3, (int) rawValue (harmonyFollowIds[l]));
            h.spread = rawValue ("harmonySpread");
        }
        else
        {
            std::fill (std::begin (h.modes), std::end (h.modes), 0);
            h.spread = 0.0;
        }

        // Own-clock slot lengths in beats.
        h.grainExponent = (int) modulatedValue ("evolveRate");
        const double grainSlot = std::ldexp (1.0, h.grainExponent);
        const int rhythm = (int) rawValue ("rhythm");
        double asterSlot = grainSlot;
        if (rhythm >= 1 && rhythm <= 4)
            asterSlot = std::ldexp (1.0, 2 - rhythm); // "1/2" .. "1/16": 2, 1, 0.5, 0.25 beats
        else if (rhythm == 5)
            asterSlot = std::ldexp (1.0, (int) rawValue ("euclidClock"));
        const int padRate = (int) rawValue ("evolvePadRate");
        h.padExponent = padRate == 0 ? h.grainExponent : padRate - 1;
        h.bassRate = (int) rawValue ("evolveBassRate");
        h.textureRateA = (int) rawValue ("evolveTextureRateA");
        h.textureRateB = (int) rawValue ("evolveTextureRateB");

        h.slotLength[0] = grainSlot;
        h.slotLength[1] = asterSlot;
        h.slotLength[2] = std::ldexp (1.0, h.padExponent);
        h.slotLength[3] = h.bassRate > 0 ? std::ldexp (1.0, h.bassRate - 1) : 0.5;
        h.slotLength[4] = h.textureRateA >= 1 ? 4.0 * std::ldexp (1.0, h.textureRateA - 1) : 4.0;
        h.slotLength[5] = h.textureRateB >= 1 ? 4.0 * std::ldexp (1.0, h.textureRateB - 1) : 4.0;
        h.slotLength[6] = 4.0;
        for (int l = 0; l < numHarmonyLayers; ++l)
        {
            h.slotLength[l] = std::max (h.slotLength[l], 0.25);
            // Every slot length is a power of two, so multiplying by the reciprocal is exact.
            h.slotInverse[l] = 1.0 / h.slotLength[l];
        }

        h.customPhrase = rawValue ("customPhrase") > 0.5f;

        // Half away from zero, as the length control shows it.
        h.phraseLength = juce::jlimit (1, 8, (int) std::round (rawValue ("phraseLength")));
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 6; ++j)
                h.phrase[i][j] = (int) rawValue (phraseIds[(size_t) i][(size_t) j]);
        h.phraseTotalBars = 0;
        for (int i = 0; i < h.phraseLength; ++i)
            h.phraseTotalBars += h.phrase[i][1] + 1;
        h.phraseTotalBars = std::max (h.phraseTotalBars, 1);

        h.progression = juce::jlimit (0, 11, (int) modulatedValue ("progression"));
        h.barsPerChord = juce::jlimit (1, 8, (int) modulatedValue ("bars"));
    }

    leaveNoPhraseQueue (*this);
    if (! moved)
        return;

    // Modes, spread, phrase or the transport moved: the first sample decides in full. (With
    // them held, the chord step and the trackers keep their quiet spans across the block's
    // edge: what they would decide there is what they decided. Evolution off, the trackers
    // follow the chord at once whether or not they start afresh; they start afresh when it is
    // switched off, so switched on again they find the state a fresh start leaves.)
    if (! h.evolutionOn)
        for (auto& tracker : layerTrackers)
            tracker.active = false;
    h.chordQuietUntil = -1.0;
    h.trackersQuietUntil = -1.0;
}

void OrvelProcessor::chordStepSample (double beat)
{
    auto& h = harmonyBlock;
    auto& now = harmonyNow;
    const double b = std::max (beat, 0.0);
    if (b >= h.chordQuietFrom && b < h.chordQuietUntil)
        return;

    if (! h.customPhrase)
    {
        const int steps = (h.progression == 6 || h.progression == 9 || h.progression == 11) ? 8 : 4;
        const double chordBeats = beatsPerBar * h.barsPerChord;
        const int64_t span = floorToInt64 (b / chordBeats);
        const int64_t k = span % steps;
        now.step = (int) k;
        now.degree = Music::journeys[h.progression][k];
        now.inversion = 0;
        now.bassRole = 0;
        // Well inside the same chord span the division gives the same step; its edges, where
        // rounding might decide, are left to the full path.
        h.chordQuietFrom = span == 0 ? 0.0 : (double) span * chordBeats + quietMargin;
        h.chordQuietUntil = (double) (span + 1) * chordBeats - quietMargin;
    }
    else
    {
        const int64_t bar = beat <= 0.0 ? 0 : floorToInt64 (b / beatsPerBar);
        // Within one bar of one block the queue was examined and the step is the same.
        h.chordQuietFrom = (double) bar * beatsPerBar;
        h.chordQuietUntil = (double) (bar + 1) * beatsPerBar;
        if (block.playing && bar != queueBar)
        {
            queueBar = (int) bar;
            const int queued = queuedPhraseStep.exchange (-1);
            if (queued >= 0 && queued < h.phraseLength)
            {
                int start = 0;
                for (int i = 0; i < queued; ++i)
                    start += h.phrase[i][1] + 1;
                phraseOffset = start - (int) bar;
            }
        }

        const int64_t total = h.phraseTotalBars;
        int64_t pos = ((phraseOffset + bar) % total + total) % total;
        int k = 0;
        while (k < h.phraseLength - 1 && pos > h.phrase[k][1])
        {
            pos -= h.phrase[k][1] + 1;
            ++k;
        }
        now.step = k;
        now.degree = h.phrase[k][0];
        now.inversion = h.phrase[k][2];
        now.bassRole = h.phrase[k][3];
    }

    // Published on change: the interface polls it, and a store per sample buys nothing.
    if (chordStep.load (std::memory_order_relaxed) != now.step)
        chordStep = now.step;
    if (chordDegree.load (std::memory_order_relaxed) != now.degree)
        chordDegree = now.degree;
}

void OrvelProcessor::layerTrackerSample (double beat)
{
    auto& h = harmonyBlock;
    const double b = std::max (beat, 0.0);
    const int chord = harmonyNow.degree;

    // Between events a tracker's sample changes nothing but its lastBeat, which all trackers
    // share: the same chord, no slot boundary, no transition coming due, the clock not back.
    if (b >= h.trackersLastBeat && b < h.trackersQuietUntil && chord == h.trackersChord)
    {
        h.trackersLastBeat = b;
        return;
    }

    int waiting = 0;
    double quietUntil = std::numeric_limits<double>::infinity();
    for (int l = 0; l < numHarmonyLayers; ++l)
    {
        auto& t = layerTrackers[l];
        t.lastBeat = h.trackersLastBeat;
        const int mode = h.modes[l];
        const double delay = std::max (0.0, spreadFactors[l] * h.spread);
        const auto slot = (int64_t) (b * h.slotInverse[l]); // b >= 0: truncation is the floor
        bool slotChanged = false;

        if (! t.active || b < t.lastBeat)
        {
            t.current = t.pending = chord;
            t.readyBeat = b;
            t.slot = slot;
            t.mode = mode;
            t.active = true;
        }
        else
        {
            slotChanged = slot != t.slot;
            if (t.current != t.pending)
                t.readyBeat += delay - t.lastDelay;
        }
        t.lastDelay = delay;

        if (mode == 1 && t.mode == 1 && slotChanged && t.readyBeat <= b + beatTolerance)
            t.current = t.pending;

        if (chord != t.pending || mode != t.mode)
        {
            t.pending = chord;
            t.readyBeat = b + delay;
        }

        if (mode == 2)
            t.current = 0;
        else if (mode != 3 && t.readyBeat <= b + beatTolerance && (mode == 0 || slotChanged))
            t.current = chord;

        t.lastBeat = b;
        t.slot = slot;
        t.mode = mode;

        if (mode < 2 && t.current != t.pending)
            ++waiting;

        // The next slot boundary (exact: slot lengths are powers of two) and, for a waiting
        // "CHORD" layer, a little before its ready beat.
        quietUntil = std::min (quietUntil, (double) (slot + 1) * h.slotLength[l]);
        if (mode == 0 && t.current != t.pending)
            quietUntil = std::min (quietUntil, t.readyBeat - quietMargin);
    }
    harmonyNow.waiting = waiting;
    h.trackersLastBeat = b;
    h.trackersQuietUntil = quietUntil;
    h.trackersChord = chord;
}

void OrvelProcessor::resetHarmony (int seed)
{
    for (auto& tracker : layerTrackers)
        tracker.active = false;
    harmonyBlock.chordQuietUntil = -1.0;
    harmonyBlock.trackersQuietUntil = -1.0;
    queueBar = -1;
    phraseOffset = 0;
    for (auto* motion : { &grainMotion, &padMotion, &bassMotion })
        motion->reset ((uint32_t) seed);
    grainEnergySmooth = 0.0f;
    padEnergySmooth = 0.0f;
}

void OrvelProcessor::publishHarmony()
{
    for (int l = 0; l < numHarmonyLayers; ++l)
        layerRoots[l] = layerTrackers[l].current;
    transitionsWaiting = harmonyNow.waiting;
}
