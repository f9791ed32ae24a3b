// Dark-synth designer voices.
#include "content/DarkSynthPresets.h"

#include <algorithm>

// Turns a patch number and a variant into the full settings of a four-oscillator voice, keeping no
// state between calls. This table supplies the shapes; the sum of patch and variant selects the
// steps for position, width, warp and motion rate, and a brightness choice sets how far the
// oscillators spread in tuning and pan. Corrections for single patches overwrite some levels and
// banks at the end, so they have to follow the loop that fills them. The name and caption tables
// are constant text that the voice calculation does not read.
const int DarkSynthPresets::oscShapes[numPatches][SynthDesigner::numOscillators] = {
    { 3, 0, 1, 3 }, { 0, 1, 3, 2 }, { 1, 1, 3, 2 }, { 5, 0, 1, 4 },
    { 0, 0, 4, 3 }, { 0, 1, 7, 3 }, { 0, 1, 2, 3 }, { 4, 1, 0, 3 },
    { 8, 3, 2, 6 }, { 9, 8, 3, 2 }, { 2, 8, 3, 4 }, { 6, 9, 2, 3 },
    { 4, 8, 1, 3 }, { 9, 6, 4, 3 }, { 8, 1, 9, 3 }, { 4, 4, 8, 3 },
};

// The array size is fixed by the header, so a name too many fails to compile, but a missing one
// silently leaves a null pointer at the end. The same holds for the three tables below.
const char* const DarkSynthPresets::eastNames[numNamedPresets] = {
    "Sublevel Reactor", "Obsidian Ladder", "Night Pulse", "Dread Ensemble", "Noir String Vault", "Shadow Brass",
    "Voltage Footsteps", "Analog Monolith", "Deep City Current", "Cellar Pressure", "Black Square", "Midnight Swarm",
    "Ash String Machine", "Copper Horizon", "Underpass Pluck", "Low Frequency Fog", "Gravity Reactor", "Slow Pursuit",
    "Underground Signal", "Lush Ruins", "Burnt Velvet", "Nightfall Horns", "Circuit Afterimage", "Last Analog Light",
};

const char* const DarkSynthPresets::westNames[numNamedPresets] = {
    "Folded Undertow", "Complex Current", "Hollow Gate", "Iron Raindrops", "Black Vowel", "Unstable Metal",
    "Low Circuit Ritual", "Spectral Night", "Basalt Fold", "Pelgra Moon", "Damped Voltage", "Rust Pendulum",
    "Forbidden Choir", "Fractured Carrier", "Buried Oscillators", "Cold Spectral Room", "Subharmonic Cave",
    "Westward Tension", "Wooden Electricity", "Shadow Sidebands", "Vowel Catacomb", "Broken Alloy",
    "Folded Heartbeat", "Deep Space Carrier",
};

const char* const DarkSynthPresets::eastCaptions[numCaptions] = {
    "Sub bass / slow low-pass pressure / sparse saw signals",
    "Saw and pulse bass / resonant dark ladder-style motion",
    "Low pulse pair / deliberate rests / heavy foundation",
    "Detuned saw pad / minor chord swells / deep octave floor",
    "Lush saw strings / low register / patient harmonic changes",
    "Muted synth brass / dark chord answers / soft sub",
    "Oscillator plucks / Euclidean space / heavy bass anchor",
    "Analog drone / slow table scan / distant minor signals",
};

const char* const DarkSynthPresets::westCaptions[numCaptions] = {
    "Folded sine bass / low harmonics / dark voltage haze",
    "FM and wavefold / complex oscillator plucks / low sub",
    "Triangle and folded body / short gate-like strikes / muted chords",
    "Ring and FM plucks / metallic answers / deliberate silence",
    "Formant scan / low synthetic choir / folded bass",
    "Fractional ring ratios / unstable dark metal / steady sub",
    "Wavefold and pulse / deep circuit bass / slow ritual",
    "Spectral tables / shifting low chords / distant carriers",
};

namespace
{
// Non-negative remainder: a negative variant still picks a table step.
int wrap (int value, int modulus) noexcept
{
    // In C++ the remainder takes the sign of the dividend: -7 % 5 is -2, which becomes 3 below.
    // The modulus must be positive.
    const int r = value % modulus;
    return r < 0 ? r + modulus : r;
}
}

SynthDesigner::Settings DarkSynthPresets::voice (int patch, int variant)
{
    const int a = patch, b = variant;
    // From here p indexes the tables while a keeps the caller's number. The sum is reduced modulo
    // 30 because 30 is a multiple of both 5 and 6, so the later remainders come out as they would
    // from the full sum.
    const int p = std::clamp (a, 0, numPatches - 1);
    // Wide enough that no variant can overflow the sum.
    const int h = (int) (((long long) b + p) % 30);

    // The unclamped number decides brightness and ratios: patches past the table stay bright.
    const bool bright = p == 3 || p == 4 || p == 5 || p == 7 || a >= 12;
    // Bright patches detune by 9, 12 and 15 in variants 0, 1 and 2; the others stay at 5 in every
    // variant.
    const float detune = bright ? 3.0f * (float) b + 9.0f : 5.0f;
    const float fine = bright ? 6.0f : 2.0f;
    const float pan = bright ? 0.6f : 0.0f;
    const float depth = bright ? 0.18f + 0.05f * (float) b : 0.09f;
    // Tests the caller's number, so patch 20 borrows the table row of patch 15 but keeps plain
    // ratios of 2.
    const float ratio1 = a == 13 ? 1.4142f : a == 11 ? 2.5f : 2.0f;
    const float ratioOthers = a == 13 ? 3.03f : a == 9 ? 3.0f : 2.0f;

    // Offsets into the six position steps. With h = 5 the remainders are 5, 1, 3, 5, so
    // oscillators 0 and 3 share position 0.71 and the other two sit at 0.27 and 0.49.
    static constexpr int positionSteps[SynthDesigner::numOscillators] = { 0, 2, 4, 0 };
    static constexpr float levels[SynthDesigner::numOscillators] = { 0.52f, 0.29f, 0.22f, 0.18f };

    SynthDesigner::Settings s;
    s.enabled = true;
    s.motionRate = 0.009f + 0.006f * (float) wrap (h, 5);
    s.motionDepth = depth;
    for (int i = 0; i < SynthDesigner::numOscillators; ++i)
    {
        auto& o = s.oscillators[i];
        o.shape = oscShapes[p][i];
        o.bank = (p + i) % 6;
        o.octave = i == 3 ? -1 : 0;
        o.position = 0.16f + 0.11f * (float) wrap (h + positionSteps[i], 6);
        // Width and warp use the same remainder and so move together, from 0.22 and 0.12 up to
        // 0.54 and 0.34.
        o.width = 0.22f + 0.08f * (float) wrap (h + i, 5);
        o.warp = 0.12f + 0.055f * (float) wrap (h + i, 5);
        o.ratio = i == 0 ? ratio1 : ratioOthers;
        o.detune = detune;
        o.level = levels[i];
        o.tune = 0.0f;
        // Oscillators 0 and 1 are pushed equally far in opposite directions, here and in the pan,
        // so the pair stays centred.
        o.fine = i == 0 ? -fine : i == 1 ? fine : 0.0f;
        o.pan = i == 0 ? -pan : i == 1 ? pan : 0.0f;
    }

    // Raises the oscillator that plays an octave down from its 0.18.
    if (a < 3 || a == 8 || a == 14)
        s.oscillators[3].level = 0.32f;
    if (p == 15)
    {
        s.oscillators[0].bank = 3;
        s.oscillators[1].bank = 4;
    }
    else if (p == 12)
    {
        // The loop gave this oscillator bank 0, from 12 % 6.
        s.oscillators[0].bank = 4;
    }
    else if (p == 0)
    {
        s.oscillators[0].level = 0.65f;
        s.oscillators[1].level = 0.2f;
        s.oscillators[2].level = 0.12f;
    }
    return s;
}
