// Dark-synth designer voices: sixteen four-oscillator patches in three variants, and the names
// and captions of the factory presets built on them.
#pragma once

#include "engine/SynthDesigner.h"

class DarkSynthPresets
{
public:
    static constexpr int numPatches = 16;
    static constexpr int numVariants = 3;
    static constexpr int numNamedPresets = 24;   // per family: east (patches 0..7), west (8..15)
    static constexpr int numCaptions = 8;

    // Shape numbers of the four oscillators of each patch.
    static const int oscShapes[numPatches][SynthDesigner::numOscillators];

    // Preset names of the east family (factory presets 57..80) and the west family (81..104),
    // and the captions of their eight patches each.
    static const char* const eastNames[numNamedPresets];
    static const char* const westNames[numNamedPresets];
    static const char* const eastCaptions[numCaptions];
    static const char* const westCaptions[numCaptions];

    // Patch `patch` (clamped to 0..15 for its tables) in variant `variant`. Pure; any arguments.
    static SynthDesigner::Settings voice (int patch, int variant);
};
