// Designer voices written into the parameters: one layer's voice, its on/off switch, and the
// dark-synth dressing of all six layers that factory presets and rolled patches share.
#include "core/OrvelProcessor.h"

#include "content/DarkSynthPresets.h"

namespace
{
// The mixer channel whose voice filter shapes each designer layer.
constexpr int layerChannels[SynthDesigner::numLayers] = { 0, 1, 2, 6, 3, 3 };
// This layer gets its own filter settings whichever patch it is given. Its entry in the channel
// table is 6.
constexpr int bassLayer = 3;

// Keeps patch and variant in range for negative preset numbers: -1 wraps to 15 with modulus 16.
int wrap (int value, int modulus) noexcept
{
    const int r = value % modulus;
    return r < 0 ? r + modulus : r;
}
}

// Computes the voice once, writes its oscillator and motion values to the layer's parameters, sets
// the filter of the layer's mixer channel and finally switches the layer to its designer.
void OrvelProcessor::applyDesignerVoice (int layer, int patch, int variant)
{
    // Comes before the edit is opened, so a bad layer number changes nothing and never reaches the
    // tables.
    if (! juce::isPositiveAndBelow (layer, SynthDesigner::numLayers))
        return;

    const ScopedEdit edit (*this, "Load synth voice");
    const auto s = DarkSynthPresets::voice (patch, variant);

    for (int n = 0; n < SynthDesigner::numOscillators; ++n)
    {
        const auto* ids = SynthDesigner::oscIds[layer][n];
        const auto& o = s.oscillators[n];
        // The position in this list decides which parameter receives a value, so its order must
        // match the ids in oscIds. It is not the order in which the voice calculation fills the
        // fields.
        const float fields[SynthDesigner::numOscFields] = {
            (float) o.bank, o.position, o.level, (float) o.octave, o.tune, o.fine,
            o.pan, (float) o.shape, o.width, o.ratio, o.warp, o.detune,
        };
        for (int f = 0; f < SynthDesigner::numOscFields; ++f)
            setParameterWithGesture (ids[f], fields[f]);
    }
    // The voice's enabled flag is not written with these two; enableDesigner at the end does the
    // switching.
    setParameterWithGesture (SynthDesigner::motionIds[layer][0], s.motionRate);
    setParameterWithGesture (SynthDesigner::motionIds[layer][1], s.motionDepth);

    const bool bass = layer == bassLayer;
    // Layers 4 and 5 both map to channel 3, so whichever is loaded last sets that filter.
    // applyDarkSynthPatch gives the two patches from the same family, and their filter values
    // agree.
    const auto* filter = voiceFilterIds[layerChannels[layer]];
    // The bass ignores patch and variant. Patches 6 and 11 stay at 1400 in every variant; the
    // others open with it: 950, 1120, 1290.
    const float cutoff = bass ? 420.0f
                       : (patch == 6 || patch == 11) ? 1400.0f
                       : 950.0f + 170.0f * (float) variant;
    setParameterWithGesture (filter[0], bass ? 2.0f : 1.0f);   // LOW PASS 24 : LOW PASS 12
    setParameterWithGesture (filter[1], cutoff);
    setParameterWithGesture (filter[2], patch < 8 ? 0.22f : 0.12f);
    setParameterWithGesture (filter[3], patch < 8 ? 3.0f : 1.5f);
    setParameterWithGesture (filter[4], 1.0f);

    enableDesigner (layer, true);
}

// Switching on twice is harmless to the memory: with type 2, the first call stores 2 and selects
// the designer, the second finds the designer and stores nothing, and switching off brings back 2.
void OrvelProcessor::enableDesigner (int layer, bool on)
{
    if (! juce::isPositiveAndBelow (layer, SynthDesigner::numLayers))
        return;

    const char* typeId = designPreviousIds[1][layer];
    const char* previousId = designPreviousIds[0][layer];
    // Read before either write, since selecting the designer overwrites this value.
    const float type = parameterTable.value (typeId);
    if (on)
    {
        // Remember the type the layer had, unless it already plays its designer.
        if ((int) type != SynthDesigner::designerValues[layer])
            setParameterWithGesture (previousId, type);
        setParameterWithGesture (typeId, (float) SynthDesigner::designerValues[layer]);
    }
    else
    {
        // The remembered type is only read, so it stays stored after the designer is off.
        setParameterWithGesture (typeId, parameterTable.value (previousId));
    }
}

void OrvelProcessor::applyDarkSynthPatch (int presetIndex, int patch)
{
    const int i = presetIndex;
    // A negative patch means derive it from the preset number; any other is reduced to 0..15, so
    // 17 becomes 1.
    const int e = patch < 0 ? wrap (i, 16) : (patch & 15);
    // Advances once every eight presets: 0..7 give 0, 8..15 give 1, 16..23 give 2, and 24 starts
    // again at 0. Preset 19 without a patch thus plays patch 3 in variant 2.
    const int v = wrap (i / 8, 3);
    const bool east = e < 8;

    // Layer, patch: bass, pad, Asterism, atmosphere A, atmosphere B, grains.
    const int loads[6][2] = {
        { 3, east ? e % 3 : (e % 2 == 1 ? 8 : 14) },
        { 2, east ? e % 3 + 3 : (e & 3) + 12 },
        { 1, e },
        { 4, east ? 7 : 15 },
        { 5, east ? 4 : 12 },
        { 0, east ? 7 : 10 },
    };
    // One variant serves all six layers, while each has its own patch. For e = 10 the loads are
    // bass 14, pad 14, Asterism 10, atmospheres 15 and 12, grains 10.
    for (const auto& load : loads)
        applyDesignerVoice (load[0], load[1], v);

    // Two of every three presets keep the grains on their sample.
    setParameterWithGesture ("grainSynthOn", i % 3 == 0 ? 1.0f : 0.0f);

    // Grain, Asterism, pad, bass, atmosphere A, atmosphere B, drums.
    static constexpr int rangeLow[SynthDesigner::numRangeLayers] = { 36, 36, 36, 24, 24, 36, 24 };
    static constexpr int rangeHigh[SynthDesigner::numRangeLayers] = { 67, 67, 60, 48, 55, 67, 60 };
    // Both tables are read by the same index, so their layer order must match each other and
    // rangeIds.
    for (int g = 0; g < SynthDesigner::numRangeLayers; ++g)
    {
        setParameterWithGesture (SynthDesigner::rangeIds[g][0], 1.0f);
        setParameterWithGesture (SynthDesigner::rangeIds[g][1], (float) rangeLow[g]);
        setParameterWithGesture (SynthDesigner::rangeIds[g][2], (float) rangeHigh[g]);
    }

    setParameterWithGesture ("bassLevel", 0.28f);
    setParameterWithGesture ("padVolume", 0.42f);
    setParameterWithGesture ("grainVolume", 0.22f);
    setParameterWithGesture ("orbVolume", 0.52f);
    setParameterWithGesture ("textureVolume", 0.16f);
    setParameterWithGesture ("shimmer", 0.0f);
    setParameterWithGesture ("lowpass", 3600.0f);

    // These patches give the Asterism voice a short attack and release in place of the slow swell.
    const bool plucked = e == 6 || e == 10 || e == 11 || e == 14;
    setParameterWithGesture ("padAttack", (float) (v + 2));
    setParameterWithGesture ("padRelease", (float) (v + 5));
    setParameterWithGesture ("orbAttack", plucked ? 8.0f : 55.0f);
    setParameterWithGesture ("orbRelease", plucked ? 1.4f : 3.5f);
    setParameterWithGesture ("bassAttack", 70.0f);
    setParameterWithGesture ("bassRelease", 700.0f);

    setParameterWithGesture ("harmonyTension", 0.3f);
    // rollAmbientPatch clears both glides again after restoring locked values, which could bring
    // old ones back.
    setParameterWithGesture ("bassGlide", 0.0f);
    setParameterWithGesture ("harmonyGlide", 0.0f);

    // Response routes: source, destination, depth (item numbers of the route lists).
    const int lastDestination = (e == 8 || e == 9 || e == 13 || e == 14) ? 72 : e == 2 ? 78 : 51;
    // Only preset 55 changes the first source. A roll passes 0..47, so there it is 0.
    const float routes[6][3] = {
        { i == 55 ? 3.0f : 0.0f, 40.0f, 0.2f },
        { 4.0f, 45.0f, 0.09f },
        { 5.0f, 41.0f, 0.12f },
        { 6.0f, 63.0f, 0.15f },
        { 7.0f, 55.0f, 0.16f },
        { 8.0f, (float) lastDestination, 0.12f },
    };
    // All six slots are rewritten in full, so no route of the previous patch survives.
    for (int r = 0; r < 6; ++r)
    {
        for (int field = 0; field < 3; ++field)
            setParameterWithGesture (indexedId ("response", r, field), routes[r][field]);
        setParameterWithGesture (indexedId ("response", r, 3), 1.0f);
    }
}
