// The callback's side of the lo-fi drums: block settings, the per-sample tick and publishing.
#include "core/OrvelProcessor.h"

#include "engine/Music.h"
#include "engine/SilenceShortcuts.h"
#include "engine/StillBlocks.h"
#include "engine/SynthDesigner.h"

namespace
{
constexpr int drumLayer = 6;       // harmony layer of the drums
constexpr int drumRangeRow = 6;    // designer range row of the drums
constexpr int drumPlanSwitch = 5;  // "planDrums"
}

void OrvelProcessor::prepareDrums (double sampleRate)
{
    drums.prepare (sampleRate);
    drumOutput = {};
}

void OrvelProcessor::reseedDrums (int seed)
{
    drums.reseed ((uint32_t) seed);
}

void OrvelProcessor::drumSettingsStage()
{
    const auto& h = harmonyBlock;
    // The drums keep their settings while no parameter, the transport or the plan moves. A still
    // block with no phrase plan moves none of them: its key needs no compare.
    const bool plainStill = SilenceShortcuts::enabled && block.still && stillBlocks->planOff;
    if (plainStill)
        readTargets = readTargetSink;
    const bool moved = ! plainStill && stageMoved (settledDrums, { block.playing ? 1.0 : 0.0, h.planLastBar ? 1.0 : 0.0, h.planAmount, h.planReduction });
    if (moved)
    {
        LoFiDrums::Settings s;
        const bool planOn = rawValue (planPartIds[drumPlanSwitch]) > 0.5f;
        // The last bar of a plan cycle rests the drums.
        s.enabled = block.playing && modulatedValue ("drumsOn") > 0.5f && ! (h.planLastBar && h.planAmount > 0.5f && planOn);
        for (int v = 0; v < LoFiDrums::numVoices; ++v)
        {
            s.levels[v] = modulatedValue (drumLevelIds[v]);
            s.tunes[v] = modulatedValue (drumTuneIds[v]);
            s.rings[v] = modulatedValue (drumRingIds[v]);
        }
        s.kit = (int) modulatedValue ("drumKit");
        s.density = modulatedValue ("drumDensity") * (planOn ? 1.0f - 0.88f * h.planReduction : 1.0f);
        s.variation = modulatedValue ("drumVariation");
        s.swing = modulatedValue ("drumSwing");
        s.tone = modulatedValue ("drumTone");
        s.wear = modulatedValue ("drumWear");
        s.decay = modulatedValue ("drumDecay");
        s.drive = modulatedValue ("drumDrive");
        s.width = modulatedValue ("drumWidth");

        // The 64 step switches only matter to the sequencer.
        s.sequencer = rawValue ("drumSequencer") > 0.5f;
        if (s.sequencer)
            for (int v = 0; v < LoFiDrums::numVoices; ++v)
                for (int step = 0; step < LoFiDrums::numSteps; ++step)
                    if (rawValue (drumStepId (v, step)) > 0.5f)
                        s.stepMasks[v] |= (uint16_t) (1u << step);

        const auto* range = SynthDesigner::rangeIds[drumRangeRow];
        s.rangeOn = rawValue (range[0]) > 0.5f;
        s.rangeLow = (int) rawValue (range[1]);
        s.rangeHigh = (int) rawValue (range[2]);
        drums.setSettings (s);
    }
    // Stopped with every voice rung out, the drums cost nothing for the whole block. Idle drums
    // are not ticked: through a still block that hands them nothing they stay idle.
    if (! (SilenceShortcuts::enabled && block.still && drumsIdle && ! moved))
    {
        drumsIdle = drums.isIdle();
        if (drumsIdle)
            drumOutput = {};
    }

    drumSamplesLeft = block.numSamples;

    // The key may have changed: then the tuning note is found again.
    if (! (SilenceShortcuts::enabled && h.drumRoot == h.root && h.drumScale == h.scale))
        drumTuningDegree = -1;
}

StereoMixer::Stereo OrvelProcessor::drumSample (double, double beatAfter)
{
    // The callback calls this only while the drums are not idle.
    // The tuning note only changes with the drum layer's chord.
    const int degree = layerTrackers[drumLayer].current;
    if (degree != drumTuningDegree)
    {
        auto& h = harmonyBlock;
        h.drumRoot = h.root;
        h.drumScale = h.scale;
        drumTuningDegree = degree;
        drumTuningNote = ((Music::scaleNote (degree, h.scale) + h.root) % 12 + 12) % 12 + 24;
    }
    // The voices come in runs up to the next step or the block's end.
    drumOutput = drums.tickAhead (beatAfter, degree, drumTuningNote, block.beatsPerSample, drumSamplesLeft--);
    return { drumOutput.left, drumOutput.right };
}

void OrvelProcessor::publishDrums()
{
    drumStep = drumOutput.step;
    drumHits = drumOutput.hits;
}
