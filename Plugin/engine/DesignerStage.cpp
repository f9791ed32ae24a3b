// The callback's side of the synth designer: each layer's settings from the parameters, the
// block's configuration, the per-sample advance and preparation.
#include "core/OrvelProcessor.h"
#include "engine/DesignerRuns.h"
#include "engine/SilenceShortcuts.h"
#include "engine/StillBlocks.h"

#include <utility>

namespace
{
constexpr float atmosphereRestFrequency = 65.406f;  // C2: where an atmosphere voice waits for its first note
}

SynthDesigner::Settings OrvelProcessor::designerSettings (int layer) const
{
    SynthDesigner::Settings s;
    s.enabled = designerLayerEnabled (layer);
    s.motionRate = rawValue (SynthDesigner::motionIds[layer][0]);
    s.motionDepth = rawValue (SynthDesigner::motionIds[layer][1]);
    for (int i = 0; i < SynthDesigner::numOscillators; ++i)
    {
        const auto* ids = SynthDesigner::oscIds[layer][i];
        auto& o = s.oscillators[i];
        o.bank = (int) rawValue (ids[SynthDesigner::fieldBank]);
        o.position = rawValue (ids[SynthDesigner::fieldPosition]);
        o.level = rawValue (ids[SynthDesigner::fieldLevel]);
        o.octave = (int) rawValue (ids[SynthDesigner::fieldOctave]);
        o.tune = rawValue (ids[SynthDesigner::fieldTune]);
        o.fine = rawValue (ids[SynthDesigner::fieldFine]);
        o.pan = rawValue (ids[SynthDesigner::fieldPan]);
        o.shape = (int) rawValue (ids[SynthDesigner::fieldShape]);
        o.width = rawValue (ids[SynthDesigner::fieldWidth]);
        o.ratio = rawValue (ids[SynthDesigner::fieldRatio]);
        o.warp = rawValue (ids[SynthDesigner::fieldWarp]);
        o.detune = rawValue (ids[SynthDesigner::fieldDetune]);
    }
    return s;
}

bool OrvelProcessor::designerLayerEnabled (int layer) const
{
    return (int) rawValue (designPreviousIds[1][layer]) == SynthDesigner::designerValues[layer];
}

void OrvelProcessor::designerLayerStage()
{
    numDesignerAwake = 0;
    // This stage keeps no key: its modulated reads note their destinations nowhere.
    readTargets = readTargetSink;
    const bool shortcuts = SilenceShortcuts::enabled;
    for (int layer = 0; layer < SynthDesigner::numLayers; ++layer)
    {
        auto& runtime = designerRuntimes[layer];
        // The usual case first: off and at rest, with nothing written since it was last read.
        if (shortcuts && runtime.rawWrites == blockWrites && ! runtime.raw.enabled && runtime.resting())
            continue;
        // Settings read since the last parameter write read the same again.
        const bool held = SilenceShortcuts::enabled && runtime.rawWrites == blockWrites;
        // A layer that is off and faded out reads nothing more: switched on, its first
        // configuration takes the settings at once anyway. (A runtime at rest was not deferred:
        // a deferred one kept its share all block.)
        if (runtime.resting() && ! (held ? runtime.raw.enabled : designerLayerEnabled (layer)))
        {
            if (! held)
            {
                runtime.raw.enabled = false;
                runtime.rawWrites = blockWrites;
                runtime.rawWhole = false;
            }
            continue;
        }
        // Advances a deferred runtime still owes the last block, then this block's count.
        if (runtime.deferred)
        {
            runtime.advanceTo (runtime.clockLast);
            runtime.deferred = false;
        }
        runtime.clockAt = -1;
        runtime.clockLast = block.numSamples - 1;
        if (! held || ! runtime.rawWhole)
        {
            runtime.raw = designerSettings (layer);
            runtime.rawWrites = blockWrites;
            runtime.rawWhole = true;
        }
        auto s = runtime.raw;
        // With plain reads this block a modulated read is the raw value designerSettings took.
        if (! block.plainReads)
            StillBlocks::readDesignerModulation (*this, layer, s);
        runtime.configure (s);
        // A runtime held still all block (every glide landed, no scan moving what its voices
        // read) has taken the block's steps already.
        if (! runtime.resting() && ! runtime.holdsStill (block.numSamples))
            designerAwake[numDesignerAwake++] = layer;
    }
    // A runtime whose share holds all block (nothing else outside the designer reads it) leaves
    // its advances to its readers; these go last, so the per-sample loop stops at the first.
    int eager = 0;
    for (int i = 0; i < numDesignerAwake && DesignerRuns::deferred; ++i)
    {
        auto& runtime = designerRuntimes[designerAwake[i]];
        runtime.deferred = runtime.mix == runtime.mixTarget;
        if (! runtime.deferred)
            std::swap (designerAwake[i], designerAwake[eager++]);
    }
}

namespace
{
// designerRuntimeSample past its usual case: the eager runtimes' advances, and the deferred ones
// at the block's first and last samples.
[[gnu::noinline]] void advanceAwake (OrvelProcessor& p) noexcept
{
    // Only configuration wakes a runtime, and advancing one at rest does nothing: the runtimes
    // resting or held still after the block's configuration stay exactly as they are all block.
    // The callback counts the sample (designerSample) and calls this only while one is awake.
    // The deferred ones, last in the list, are brought up to date by their readers and at the
    // block's last sample.
    const int sample = p.designerSample;
    for (int i = 0; i < p.numDesignerAwake; ++i)
    {
        auto& runtime = p.designerRuntimes[p.designerAwake[i]];
        if (runtime.deferred)
        {
            // The block's count starts afresh at its first sample (before any reader of it), and
            // nothing stays owed past its last.
            if (sample == 0 || sample == p.block.numSamples - 1)
                for (int j = i; j < p.numDesignerAwake; ++j)
                {
                    auto& deferred = p.designerRuntimes[p.designerAwake[j]];
                    if (sample == 0)
                        deferred.clockAt = -1;
                    if (sample == p.block.numSamples - 1)
                        deferred.catchUp();
                }
            return;
        }
        runtime.advance();
    }
}
}

void OrvelProcessor::advanceDesignerRuntimes() noexcept
{
    advanceAwake (*this);
}

void OrvelProcessor::prepareDesigner (double sampleRate)
{
    for (auto& runtime : designerRuntimes)
    {
        runtime.prepare (sampleRate);
        runtime.clock = &designerSample;
    }
    impacts.sampleRate = (float) sampleRate;
    impacts.clear();
    for (auto& voice : designerVoices)
        voice.start();
    for (auto& run : designerHeldRuns)
        run.drop();
    // The pad's three notes (voices 0..2) keep their phases field by field, field f of note k at
    // f x 3 + k, so they render in one pass (designerPadSample).
    auto started = designerVoices[0];
    float* padPhases = reinterpret_cast<float*> (designerVoices);
    for (int f = 0; f < SynthDesigner::Voice::numFields; ++f)
        for (int k = 0; k < BedEngine::numVoices; ++k)
            padPhases[f * BedEngine::numVoices + k] = started.field (f);
    for (auto& frequency : designerAtmosphereFrequencies)
        frequency = atmosphereRestFrequency;
}
