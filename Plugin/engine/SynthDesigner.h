// The synth designer: a four-oscillator wavetable voice that can take over six layers' voices.
#pragma once

class SynthDesigner
{
public:
    static constexpr int numLayers = 6;       // Grains, Asterism, Pad, Bass, Atmosphere A, Atmosphere B
    static constexpr int numOscillators = 4;
    static constexpr int numOscFields = 12;   // Bank, Position, Level, Octave, Tune, Fine, Pan, Shape, Width, Ratio, Warp, Detune
    static constexpr int numRangeLayers = 7;  // the designer layers plus Drums

    // Parameter ids, in the order the parameters are created.
    static const char* const oscIds[numLayers][numOscillators][numOscFields];
    static const char* const motionIds[numLayers][2];  // scan rate, scan depth
    static const char* const rangeIds[numRangeLayers][3]; // on, lowest, highest
};
