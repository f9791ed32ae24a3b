// Id tables of the synth designer's parameters: oscillators, slow scan and note ranges.
#include "engine/SynthDesigner.h"

// Layers Grains, Asterism, Pad, Bass, Atmosphere A, Atmosphere B; oscillators 1 to 4; fields in
// parameter order.
const char* const SynthDesigner::oscIds[numLayers][numOscillators][numOscFields] = {
    {
        { "designGrain1Bank", "designGrain1Position", "designGrain1Level", "designGrain1Octave", "designGrain1Tune", "designGrain1Fine",
          "designGrain1Pan", "designGrain1Shape", "designGrain1Width", "designGrain1Ratio", "designGrain1Warp", "designGrain1Detune" },
        { "designGrain2Bank", "designGrain2Position", "designGrain2Level", "designGrain2Octave", "designGrain2Tune", "designGrain2Fine",
          "designGrain2Pan", "designGrain2Shape", "designGrain2Width", "designGrain2Ratio", "designGrain2Warp", "designGrain2Detune" },
        { "designGrain3Bank", "designGrain3Position", "designGrain3Level", "designGrain3Octave", "designGrain3Tune", "designGrain3Fine",
          "designGrain3Pan", "designGrain3Shape", "designGrain3Width", "designGrain3Ratio", "designGrain3Warp", "designGrain3Detune" },
        { "designGrain4Bank", "designGrain4Position", "designGrain4Level", "designGrain4Octave", "designGrain4Tune", "designGrain4Fine",
          "designGrain4Pan", "designGrain4Shape", "designGrain4Width", "designGrain4Ratio", "designGrain4Warp", "designGrain4Detune" },
    },
    {
        { "designAster1Bank", "designAster1Position", "designAster1Level", "designAster1Octave", "designAster1Tune", "designAster1Fine",
          "designAster1Pan", "designAster1Shape", "designAster1Width", "designAster1Ratio", "designAster1Warp", "designAster1Detune" },
        { "designAster2Bank", "designAster2Position", "designAster2Level", "designAster2Octave", "designAster2Tune", "designAster2Fine",
          "designAster2Pan", "designAster2Shape", "designAster2Width", "designAster2Ratio", "designAster2Warp", "designAster2Detune" },
        { "designAster3Bank", "designAster3Position", "designAster3Level", "designAster3Octave", "designAster3Tune", "designAster3Fine",
          "designAster3Pan", "designAster3Shape", "designAster3Width", "designAster3Ratio", "designAster3Warp", "designAster3Detune" },
        { "designAster4Bank", "designAster4Position", "designAster4Level", "designAster4Octave", "designAster4Tune", "designAster4Fine",
          "designAster4Pan", "designAster4Shape", "designAster4Width", "designAster4Ratio", "designAster4Warp", "designAster4Detune" },
    },
    {
        { "designPad1Bank", "designPad1Position", "designPad1Level", "designPad1Octave", "designPad1Tune", "designPad1Fine",
          "designPad1Pan", "designPad1Shape", "designPad1Width", "designPad1Ratio", "designPad1Warp", "designPad1Detune" },
        { "designPad2Bank", "designPad2Position", "designPad2Level", "designPad2Octave", "designPad2Tune", "designPad2Fine",
          "designPad2Pan", "designPad2Shape", "designPad2Width", "designPad2Ratio", "designPad2Warp", "designPad2Detune" },
        { "designPad3Bank", "designPad3Position", "designPad3Level", "designPad3Octave", "designPad3Tune", "designPad3Fine",
          "designPad3Pan", "designPad3Shape", "designPad3Width", "designPad3Ratio", "designPad3Warp", "designPad3Detune" },
        { "designPad4Bank", "designPad4Position", "designPad4Level", "designPad4Octave", "designPad4Tune", "designPad4Fine",
          "designPad4Pan", "designPad4Shape", "designPad4Width", "designPad4Ratio", "designPad4Warp", "designPad4Detune" },
    },
    {
        { "designBass1Bank", "designBass1Position", "designBass1Level", "designBass1Octave", "designBass1Tune", "designBass1Fine",
          "designBass1Pan", "designBass1Shape", "designBass1Width", "designBass1Ratio", "designBass1Warp", "designBass1Detune" },
        { "designBass2Bank", "designBass2Position", "designBass2Level", "designBass2Octave", "designBass2Tune", "designBass2Fine",
          "designBass2Pan", "designBass2Shape", "designBass2Width", "designBass2Ratio", "designBass2Warp", "designBass2Detune" },
        { "designBass3Bank", "designBass3Position", "designBass3Level", "designBass3Octave", "designBass3Tune", "designBass3Fine",
          "designBass3Pan", "designBass3Shape", "designBass3Width", "designBass3Ratio", "designBass3Warp", "designBass3Detune" },
        { "designBass4Bank", "designBass4Position", "designBass4Level", "designBass4Octave", "designBass4Tune", "designBass4Fine",
          "designBass4Pan", "designBass4Shape", "designBass4Width", "designBass4Ratio", "designBass4Warp", "designBass4Detune" },
    },
    {
        { "designAtmosA1Bank", "designAtmosA1Position", "designAtmosA1Level", "designAtmosA1Octave", "designAtmosA1Tune", "designAtmosA1Fine",
          "designAtmosA1Pan", "designAtmosA1Shape", "designAtmosA1Width", "designAtmosA1Ratio", "designAtmosA1Warp", "designAtmosA1Detune" },
        { "designAtmosA2Bank", "designAtmosA2Position", "designAtmosA2Level", "designAtmosA2Octave", "designAtmosA2Tune", "designAtmosA2Fine",
          "designAtmosA2Pan", "designAtmosA2Shape", "designAtmosA2Width", "designAtmosA2Ratio", "designAtmosA2Warp", "designAtmosA2Detune" },
        { "designAtmosA3Bank", "designAtmosA3Position", "designAtmosA3Level", "designAtmosA3Octave", "designAtmosA3Tune", "designAtmosA3Fine",
          "designAtmosA3Pan", "designAtmosA3Shape", "designAtmosA3Width", "designAtmosA3Ratio", "designAtmosA3Warp", "designAtmosA3Detune" },
        { "designAtmosA4Bank", "designAtmosA4Position", "designAtmosA4Level", "designAtmosA4Octave", "designAtmosA4Tune", "designAtmosA4Fine",
          "designAtmosA4Pan", "designAtmosA4Shape", "designAtmosA4Width", "designAtmosA4Ratio", "designAtmosA4Warp", "designAtmosA4Detune" },
    },
    {
        { "designAtmosB1Bank", "designAtmosB1Position", "designAtmosB1Level", "designAtmosB1Octave", "designAtmosB1Tune", "designAtmosB1Fine",
          "designAtmosB1Pan", "designAtmosB1Shape", "designAtmosB1Width", "designAtmosB1Ratio", "designAtmosB1Warp", "designAtmosB1Detune" },
        { "designAtmosB2Bank", "designAtmosB2Position", "designAtmosB2Level", "designAtmosB2Octave", "designAtmosB2Tune", "designAtmosB2Fine",
          "designAtmosB2Pan", "designAtmosB2Shape", "designAtmosB2Width", "designAtmosB2Ratio", "designAtmosB2Warp", "designAtmosB2Detune" },
        { "designAtmosB3Bank", "designAtmosB3Position", "designAtmosB3Level", "designAtmosB3Octave", "designAtmosB3Tune", "designAtmosB3Fine",
          "designAtmosB3Pan", "designAtmosB3Shape", "designAtmosB3Width", "designAtmosB3Ratio", "designAtmosB3Warp", "designAtmosB3Detune" },
        { "designAtmosB4Bank", "designAtmosB4Position", "designAtmosB4Level", "designAtmosB4Octave", "designAtmosB4Tune", "designAtmosB4Fine",
          "designAtmosB4Pan", "designAtmosB4Shape", "designAtmosB4Width", "designAtmosB4Ratio", "designAtmosB4Warp", "designAtmosB4Detune" },
    },
};

const char* const SynthDesigner::motionIds[numLayers][2] = {
    { "designGrainRate", "designGrainDepth" },
    { "designAsterRate", "designAsterDepth" },
    { "designPadRate", "designPadDepth" },
    { "designBassRate", "designBassDepth" },
    { "designAtmosARate", "designAtmosADepth" },
    { "designAtmosBRate", "designAtmosBDepth" },
};

// The six designer layers plus Drums; columns on, lowest note, highest note.
const char* const SynthDesigner::rangeIds[numRangeLayers][3] = {
    { "rangeGrainOn", "rangeGrainLow", "rangeGrainHigh" },
    { "rangeAsterOn", "rangeAsterLow", "rangeAsterHigh" },
    { "rangePadOn", "rangePadLow", "rangePadHigh" },
    { "rangeBassOn", "rangeBassLow", "rangeBassHigh" },
    { "rangeAtmosAOn", "rangeAtmosALow", "rangeAtmosAHigh" },
    { "rangeAtmosBOn", "rangeAtmosBLow", "rangeAtmosBHigh" },
    { "rangeDrumsOn", "rangeDrumsLow", "rangeDrumsHigh" },
};

const char* const SynthDesigner::layerNames[9] = { "GRAINS", "ASTERISM", "PAD", "BASS", "ATMOSPHERE A", "ATMOSPHERE B",
                                                   "DRUMS", "INPUT", "FX RETURN" };
