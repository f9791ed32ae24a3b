// Evolution: harmonic motions of grains, pad and bass, atmosphere clocks, chord delivery, grain pitch.
#include "core/OrvelProcessor.h"

#include "engine/BlockEdge.h"
#include "engine/Music.h"
#include "engine/SilenceShortcuts.h"

#include <cstring>

namespace
{
constexpr float atmosphereLevels[8] = { 0.87f, 1.06f, 0.97f, 0.76f, 0.88f, 1.10f, 0.95f, 0.81f };
constexpr int atmosphereToneRows[4][8] = {
    { 0, 4, 2, 4, 0, 2, 4, 2 },
    { 0, 2, 4, 2, 0, 4, 2, 4 },
    { 0, 4, 2, 4, 0, 4, 2, 4 },
    { 0, 2, 4, 2, 0, 2, 4, 2 },
};

uint32_t bitsOf (float x) noexcept
{
    uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits;
}

int positiveModulo (int64_t value, int divisor)
{
    return (int) (((value % divisor) + divisor) % divisor);
}
}

void OrvelProcessor::evolutionBlockSetUp()
{
    auto& h = harmonyBlock;
    // What the stage reads follows the parameters, the transport and the bass's mode alone (none
    // of which moves in a still block).
    const bool moved = ! block.still
                       && stageMoved (settledEvolution, { block.playing ? 1.0 : 0.0, h.evolutionOn ? 1.0 : 0.0, bass.isMidi() ? 1.0 : 0.0,
                                                          (double) h.bassRate });
    if (moved)
    {
        h.evolutionActive = h.evolutionOn && block.playing;
        h.grainWalls = (int) rawValue ("evolveGrainWalls");
        h.padWalls = (int) rawValue ("evolvePadWalls");
        h.bassWalls = (int) rawValue ("evolveBassWalls");
        h.evolveGrains = h.evolutionActive ? modulatedValue ("evolveGrains") : 0.0f;
        h.evolvePad = h.evolutionActive ? modulatedValue ("evolvePad") : 0.0f;
        h.evolveResponse = h.evolutionActive ? modulatedValue ("evolveResponse") : 0.0f;
        h.evolveAnswer = rawValue ("evolveAnswer") > 0.5f;
        // The generated bass evolves; a bass played from MIDI (a bass channel this block) does not.
        h.bassEvolutionActive = h.evolutionActive && ! bass.isMidi() && h.bassRate > 0;
        h.root = (int) modulatedValue ("root");
        h.scale = Music::clampScale ((int) modulatedValue ("scale"));
        h.seed = (int) modulatedValue ("seed");
        h.pitch = modulatedValue ("pitch");
        h.harmonic = h.evolveGrains > 0.0f || modulatedValue ("harmonic") > 0.5f;
        h.sampleNote = modulatedValue ("sampleNote");
        h.atmosphereBOn = modulatedValue ("textureBOn") > 0.5f;

        const int repeats = juce::jlimit (1, 4, 1 << juce::jlimit (0, 2, (int) rawValue ("themeRepeats")));
        const float tension = juce::jlimit (0.0f, 1.0f, modulatedValue ("harmonyTension"));
        const float release = juce::jlimit (0.0f, 1.0f, modulatedValue ("harmonyRelease"));
        const int cycle = juce::jlimit (2, 16, 2 << juce::jlimit (0, 3, (int) rawValue ("harmonyCycle")));
        for (auto* motion : { &grainMotion, &padMotion, &bassMotion })
            motion->repeats = repeats;
        for (auto* motion : { &grainMotion, &padMotion })
        {
            motion->tension = tension;
            motion->release = release;
            motion->cycle = cycle;
        }
    }
    // A still block leaves what the last block compared here as it left it: no motion resets.
    bool reset = false;
    if (! block.still)
    {
        if (h.bassEvolutionActive != lastBassEvolve || h.bassWalls != lastBassWalls)
        {
            bassMotion.reset ((uint32_t) h.seed);
            reset = true;
        }
        lastBassEvolve = h.bassEvolutionActive;
        lastBassWalls = h.bassWalls;

        if ((! h.evolutionActive && lastEvolveActive) || h.grainWalls != lastGrainWalls || h.padWalls != lastPadWalls)
        {
            grainMotion.reset ((uint32_t) h.seed);
            padMotion.reset ((uint32_t) h.seed);
            reset = true;
        }
        lastEvolveActive = h.evolutionActive;
        lastGrainWalls = h.grainWalls;
        lastPadWalls = h.padWalls;
    }

    // The motions' quiet stretch stands while their clocks, walls and the key stand: it is
    // bounded by clock positions, so a clock that moved is caught by it.
    if (! (SilenceShortcuts::enabled && block.still))
        h.evolutionQuietUntil = -1.0;

    // The block may have moved the clock, the key or the phrase: its first sample decides in
    // full, and hands the bed its records (the bed's stage starts them afresh). Where the glue
    // stands as it did between the last block's samples, and its first sample falls in the quiet
    // stretch with the evolution quiet too, the stretch goes on: the records are handed here, as
    // that sample would hand them (nothing it steps before them moves).
    h.textureSlot[0] = h.textureSlot[1] = -1;
    h.firstSample = true;
    const double first = clockBeats + block.beatsPerSample;
    const bool stretchGoesOn = glueQuiet.on && ! reset && BlockEdge::holds (*this) && first < glueQuiet.until
                               && (! h.evolutionActive || (first >= h.evolutionQuietFrom && first < h.evolutionQuietUntil));
    glueQuiet.on = false;
    if (! stretchGoesOn)
        return;
    atmosphereClockSample (first);
    // Inside the stretch the first sample's records are those the engines hold (no chord, voicing
    // or texture step moved them): each engine takes its own again, which costs it no comparison
    // and moves what the moment decides alone, as the full hand-over would.
    h.firstSample = false;
    padEngine.setSettings (padEngine.settings);
    atmosphereBEngine.setTextureSettings (atmosphereBEngine.settings);
    bedBlock.aheadLength = 0;   // the bed's stretch read the engines as they were
    glueQuiet.padVoicingLevel = harmonyNow.padVoicingLevel;
    glueQuiet.on = true;
    noteEvolutionThroughQuiet (first);
}

void OrvelProcessor::evolutionSample (double beat)
{
    // Every motion returns at once: the choices below stand as the last full sample left them.
    // Only an active evolution finds the stretch, from a clock position at or above 0 (so a beat
    // inside it is its own clamp), and a block that turns the evolution off ends it. The two
    // common samples come first, the rest out of line, so that they stay short.
    const auto& setUp = harmonyBlock;
    const auto& choices = harmonyNow;
    if (beat < setUp.evolutionQuietUntil && beat >= setUp.evolutionQuietFrom)
    {
        followEnergies (grainMotion.intensity, padMotion.intensity);
        return;
    }
    // Off, with its choices at rest and both energies fallen to +0, a sample changes nothing.
    if (SilenceShortcuts::enabled && ! setUp.evolutionActive && (bitsOf (grainEnergySmooth) | bitsOf (padEnergySmooth)) == 0
        && choices.grainStep == 0 && choices.padVoicingLevel == 0 && ! choices.bassFifth)
        return;
    [this, beat]() __attribute__ ((noinline))
    {
        auto& h = harmonyBlock;
        auto& now = harmonyNow;
        const double b = std::max (beat, 0.0);
        if (b >= h.evolutionQuietFrom && b < h.evolutionQuietUntil)
        {
            followEnergies (grainMotion.intensity, padMotion.intensity);
            return;
        }
        float grainRawEnergy = 0.0f, padRawEnergy = 0.0f;
        now.grainStep = 0;
        now.padVoicingLevel = 0;
        now.bassFifth = false;

        if (h.evolutionActive)
        {
            grainMotion.tick (b, h.grainExponent, layerTrackers[0].current, h.root, h.scale, h.evolveResponse, false);
            padMotion.tick (b, h.padExponent, layerTrackers[2].current, h.root, h.scale, h.evolveResponse, h.evolveAnswer);

            const float g = h.evolveGrains;
            const int move = grainMotion.move;
            if (g <= 0.0f)
                now.grainStep = 0;
            else if (g < 0.35f)
                now.grainStep = move != 0 ? 4 : 0;
            else if (g < 0.65f)
                now.grainStep = std::min (move, 4);
            else
                now.grainStep = move;

            const float p = h.evolvePad;
            const int level = padMotion.level;
            if (p < 0.35f)
                now.padVoicingLevel = 0;
            else if (p < 0.65f)
                now.padVoicingLevel = level == 3 ? 2 : level;
            else
                now.padVoicingLevel = level;

            grainRawEnergy = grainMotion.intensity;
            padRawEnergy = padMotion.intensity;

            if (h.bassEvolutionActive)
            {
                bassMotion.tick (b, h.bassRate - 1, layerTrackers[3].current, h.root, h.scale, h.evolveResponse, false);
                now.bassFifth = bassMotion.move == 4 || bassMotion.move == 7;
            }

            // Where the ticks just taken would all return at once again.
            double from = b, until = b + 1.0e9;
            bool quiet = SilenceShortcuts::enabled && grainMotion.narrowQuiet (h.grainExponent, false, from, until)
                         && padMotion.narrowQuiet (h.padExponent, h.evolveAnswer, from, until);
            if (h.bassEvolutionActive)
                quiet = quiet && bassMotion.narrowQuiet (h.bassRate - 1, false, from, until);
            h.evolutionQuietFrom = from;
            h.evolutionQuietUntil = quiet ? until : -1.0;
        }

        followEnergies (grainRawEnergy, padRawEnergy);
    }();
}

void OrvelProcessor::noteEvolutionThroughQuiet (double beat) noexcept
{
    // The stretch's samples lie from `beat` (at or above 0) up to short of its end, the clock
    // never falling, and nothing but the step itself moves the evolution's records meanwhile.
    const auto& h = harmonyBlock;
    const auto& now = harmonyNow;
    auto& mode = glueQuiet.evolution;
    mode = GlueQuiet::Evolution::full;
    if (! SilenceShortcuts::enabled || beat < 0.0)
        return;
    if (h.evolutionActive)
    {
        // Every sample inside the motions' own quiet stretch: the energies follow, nothing else.
        if (beat >= h.evolutionQuietFrom && glueQuiet.until <= h.evolutionQuietUntil)
            mode = GlueQuiet::Evolution::follows;
        return;
    }
    // Off, with no quiet stretch of its own and its choices at rest, a sample only moves the
    // energies toward 0; once both are +0 it moves nothing (and a step from +0 stays there).
    if (h.evolutionQuietUntil < 0.0 && now.grainStep == 0 && now.padVoicingLevel == 0 && ! now.bassFifth)
        mode = (bitsOf (grainEnergySmooth) | bitsOf (padEnergySmooth)) == 0 ? GlueQuiet::Evolution::rests : GlueQuiet::Evolution::fades;
}

void OrvelProcessor::atmosphereClockSample (double beat)
{
    auto& h = harmonyBlock;
    const int64_t bar = (int64_t) std::floor (std::max (beat, 0.0) / 4.0);
    bool stepped[2] { false, false };

    if (h.textureRateA > 0)
    {
        const int64_t slot = bar / ((int64_t) 1 << (h.textureRateA - 1));
        if (slot != h.textureSlot[0])
        {
            h.textureSlot[0] = slot;
            stepped[0] = true;
            textureChords[0].textureEvolveValue = atmosphereLevels[slot % 8];
            textureChords[0].textureChordTone = atmosphereToneRows[positiveModulo (slot / 8 + h.seed, 4)][slot % 8];
        }
    }

    if (h.atmosphereBOn && h.textureRateB > 0)
    {
        const int64_t slot = bar / ((int64_t) 1 << (h.textureRateB - 1));
        if (slot != h.textureSlot[1])
        {
            h.textureSlot[1] = slot;
            stepped[1] = true;
            textureChords[1].textureEvolveValue = atmosphereLevels[((slot % 8) + 4) % 8];
            textureChords[1].textureChordTone = atmosphereToneRows[positiveModulo (slot / 8 + h.seed + 1, 4)][slot % 8];
        }
    }

    harmonyNow.textureStepped[0] = stepped[0];
    harmonyNow.textureStepped[1] = stepped[1];
}

void OrvelProcessor::deliverBedChordsSample()
{
    auto& h = harmonyBlock;
    const auto& now = harmonyNow;

    // The pad gets its full record only when something it voices changed.
    const PadChord pad { layerTrackers[2].current, now.inversion, now.padVoicingLevel };
    const bool padChanged = pad.chordDegree != padChord.chordDegree || pad.inversion != padChord.inversion
                            || pad.voicing != padChord.voicing;
    const int degreeA = layerTrackers[4].current;
    const bool textureAChanged = degreeA != textureChords[0].textureDegree;
    textureChords[0].textureDegree = degreeA;
    auto& a = padBedSettings;
    if (padChanged || h.firstSample || now.textureStepped[0] || textureAChanged)
    {
        a.textureDegree = degreeA;
        a.textureChordTone = textureChords[0].textureChordTone;
        a.textureEvolveValue = textureChords[0].textureEvolveValue;
    }
    if (padChanged || h.firstSample)
    {
        padChord = pad;
        a.chordDegree = pad.chordDegree;
        a.inversion = pad.inversion;
        a.voicing = pad.voicing;
        padEngine.setSettings (a);
        bedBlock.aheadLength = 0;   // the bed's stretch read the engines as they were
    }
    else if (now.textureStepped[0] || textureAChanged)
    {
        padEngine.setTextureSettings (a);
        bedBlock.aheadLength = 0;
    }

    // Atmosphere B's record starts each block with degree -1, so its first sample always sends.
    if (h.firstSample)
        textureChords[1].textureDegree = -1;
    const int degreeB = layerTrackers[5].current;
    if (now.textureStepped[1] || degreeB != textureChords[1].textureDegree)
    {
        textureChords[1].textureDegree = degreeB;
        auto& b = atmosphereBSettings;
        b.chordDegree = b.textureDegree = degreeB;
        b.textureChordTone = textureChords[1].textureChordTone;
        b.textureEvolveValue = textureChords[1].textureEvolveValue;
        atmosphereBEngine.setTextureSettings (b);
        bedBlock.aheadLength = 0;
    }
    h.firstSample = false;
}

void OrvelProcessor::grainPitchSample()
{
    auto& h = harmonyBlock;
    float pitch = grainTranspose + h.pitch;
    if (h.harmonic)
    {
        // The offset changes only with the grain step and the chord (the key per block).
        const int step = harmonyNow.grainStep;
        const int degree = layerTrackers[0].current;
        if (step != h.grainOffsetStep || degree != h.grainOffsetDegree)
        {
            int idx = step;
            int octave = 0;
            if (idx > 6)
            {
                const int x = std::max (idx - 13, 0);
                const int k = (x + 6) / 7;
                idx = idx - 7 * k - 7;
                octave = 12 * k + 12;
            }
            const int tone = (idx % 2 == 0) ? Music::chordTone (degree, idx / 2, h.scale)
                                            : Music::scaleNote (degree + idx, h.scale);
            const int sampleRoot = positiveModulo ((int64_t) h.sampleNote, 12);
            h.grainOffset = octave + h.root + tone - sampleRoot;
            h.grainOffsetStep = step;
            h.grainOffsetDegree = degree;
        }
        pitch += (float) h.grainOffset;
    }
    harmonyNow.grainPitch = pitch;
}

// "ALL WALLS", "CLOCK ONLY", "ODD WALLS", "EVEN WALLS", "WALL 1" .. "WALL 64"; the interface
// numbers walls from 1, so its odd walls have even indices.
bool OrvelProcessor::evolutionWallSelected (int selection, int wall)
{
    switch (selection)
    {
        case 0: return true;
        case 1: return false;
        case 2: return wall % 2 == 0;
        case 3: return wall % 2 == 1;
        default: return wall == selection - 4;
    }
}

namespace
{
// Impacts on the selected walls raise a motion's energy; their notes give it a note to follow.
void feedMotion (HarmonicMotion& motion, int selection, const AsterismEngine& engine)
{
    for (int i = 0; i < engine.impactCount; ++i)
        if (OrvelProcessor::evolutionWallSelected (selection, engine.impacts[i].wall))
            motion.energy = std::max (motion.energy, juce::jlimit (0.0f, 1.0f, engine.impacts[i].strength));
    for (int i = 0; i < engine.noteEventCount; ++i)
        if (engine.noteEvents[i].note >= 0 && OrvelProcessor::evolutionWallSelected (selection, engine.noteEvents[i].wall))
            motion.heldNote = engine.noteEvents[i].note;
}
}

void OrvelProcessor::evolutionWallsSample()
{
    const auto& h = harmonyBlock;
    const auto& e = asterismEngine;
    if (! h.evolutionActive || (e.impactCount == 0 && e.noteEventCount == 0))
        return;
    feedMotion (grainMotion, h.grainWalls, e);
    feedMotion (padMotion, h.padWalls, e);
    if (h.bassEvolutionActive)
        feedMotion (bassMotion, h.bassWalls, e);
}

void OrvelProcessor::publishEvolution()
{
    const auto& h = harmonyBlock;
    const bool grainsEvolve = h.evolutionActive && h.evolveGrains > 0.0f;
    grainTargetNote = grainsEvolve ? (int) Music::quantize (h.sampleNote + harmonyNow.grainPitch, h.root, h.scale) : -1;
    padVoicing = h.evolutionActive && h.evolvePad > 0.0f ? harmonyNow.padVoicingLevel : -1;
    grainEnergy = h.evolutionActive ? grainEnergySmooth : 0.0f;
    padEnergy = h.evolutionActive ? padEnergySmooth : 0.0f;
    // An atmosphere's note is shown while it plays and its evolution clock runs.
    const auto note = [] (const BedEngine::Settings& s, const BedEngine& engine)
    {
        return s.textureOn && s.textureEvolve ? engine.textureNote : -1;
    };
    atmosphereNotes[0] = note (padBedSettings, padEngine);
    atmosphereNotes[1] = note (atmosphereBSettings, atmosphereBEngine);
}
