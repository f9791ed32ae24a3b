// Factory source catalogue and the synthesiser of its 96 sources.
//
// Bit-identical output needs the arithmetic exactly as written: no fused
// multiply-add, no fast-math, single-precision constants and functions unless
// a recipe says double.
#if defined(__clang__)
 #pragma clang fp contract(off)
#elif defined(__GNUC__)
 // The sources call the library's sine some 15 million times each: calls through the global
 // offset table skip a jump through the procedure linkage table on every one.
 #pragma GCC optimize ("fp-contract=off", "no-trapping-math", "no-plt")
#endif

#include "content/SoundLibrary.h"

#include "engine/Vector4.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__) || defined(__x86_64__) || defined(_M_X64)
 #include <xmmintrin.h>
 // Enables the SSE control register write in SynthesisFloatingPointMode.
 #define SOUND_LIBRARY_HAS_SSE 1
#else
 // Without SSE the synthesis runs in the plain default floating-point environment.
 #define SOUND_LIBRARY_HAS_SSE 0
#endif

// The grain streams' loop also gets an AVX2 build where the loader can pick one at run time.
#define SOUND_LIBRARY_WIDE_VECTORS ORVEL_WIDE_VECTORS

// Describes the factory sources and computes their stereo audio from arithmetic alone. generate
// clamps the index, fills a Setup and calls synthesise, whose switch picks one recipe;
// renderFrames then calls that recipe once per frame, adds fades, drift and a side signal, and
// returns the peak that generate uses to set the level. Indices 0 to 35 read the core tables and
// 36 to 95 the expansion tables, and the same index selects the recipe. Noise, filters and
// envelopes carry over from frame to frame, so frames must be rendered in order from the first.
const char* const SoundLibrary::sourceBanks[numSourceBanks] = {
    "Originals", "Instruments", "Textures + tones", "Keys + drones",
    "Strikes + percussion", "Field + machines", "Longform scenes", "Resonant cinema"
};

// The position here is the source index and also the case number in synthesise, so moving a name
// detaches it from its sound.
const char* const SoundLibrary::coreNames[numCoreSources] = {
    "Felt Horizon", "Glass Filaments", "Bowed Copper", "Vowel Choir", "Soft Rain", "Voltage Bloom",
    "Air Choir", "Steel Petals", "Tidal Wash", "Broken Radio", "Plucked Linen", "Night Wind",
    "Dust Keys", "Sub Current", "Copper Gong", "Ice Bells", "Reed Organ", "Harmonic Wire",
    "Dune Flute", "Cello Swell", "Hollow Mallet", "Vapor Strings", "Magnetic Pulse", "Resonant Drum",
    "Snow Static", "Room Rumble", "Tin Rain", "Night Insects", "Sea Foam", "Shortwave",
    "Paper Crackle", "Jet Stream", "Coral Pluck", "Twin Bells", "Frost Organ", "Deep Brass"
};

// Runs parallel to coreNames: entry i describes the same source in both.
const char* const SoundLibrary::coreCaptions[numCoreSources] = {
    "Warm / harmonic", "FM / crystalline", "Bowed / textured", "Formant / vocal", "Droplets / noise", "Electric / saturated",
    "Breathy / harmonic", "Metal / resonant", "Surf / evolving", "Lo-fi / interference", "String / transient", "Wind / dark",
    "Dusty keys", "Sine sub", "Metal strike", "Glass strike", "Reed sustain", "String harmonics",
    "Soft air", "Bowed swell", "Wood strike", "Detuned strings", "Electric pulse", "Percussive sub",
    "Bright noise", "Low noise", "Metal droplets", "Chirps", "Waves", "Radio bursts",
    "Crackle", "Air wash", "Short strings", "Paired strikes", "Organ sustain", "Brass swell"
};

// Row r is source r + 36, so the thirteenth row is source 48. A root note of 0 marks a source
// without a pitch: sampleNote then answers 48 and hasNoiseSide answers true.
const SoundLibrary::ExpansionSource SoundLibrary::expansion[numExpansionSources] = {
    { "Cassette Velsor", "Tine / flutter", 48 },
    { "Porcelain Harp", "Pluck / bright", 48 },
    { "Velour Horn", "Brass / soft", 48 },
    { "Moss Clarinet", "Reed / dark", 48 },
    { "Lantern Choir", "Vowels / shifting", 48 },
    { "Silk Harmonics", "Bowed / airy", 60 },
    { "Amber Drone", "Analog / beating", 36 },
    { "Crystal Keys", "FM / struck", 48 },
    { "Ghost Dulcimer", "Strings / paired", 48 },
    { "Wax Organ", "Drawbars / worn", 48 },
    { "Folded Sine", "Wavefold / electric", 48 },
    { "Velvet Sub", "Sub / filtered", 36 },
    { "Basalt Knock", "Stone / thump", 0 },
    { "Wire Snare", "Noise / snap", 0 },
    { "Quartz Tick", "Clicks / sharp", 0 },
    { "Bronze Bowl", "Metal / long ring", 48 },
    { "Paper Brushes", "Brushed / shuffle", 0 },
    { "Spring Coil", "Metal / twang", 48 },
    { "Dust Kick", "Drum / pitch fall", 0 },
    { "Rim Sparks", "Percussion / rim", 0 },
    { "Shell Rattle", "Shaker / bursts", 0 },
    { "Rust Plates", "Metal / scrape", 0 },
    { "Marimba Steps", "Wood / pitched", 48 },
    { "Ceramic Clacks", "Clay / hollow", 0 },
    { "Cave Drops", "Water / resonance", 0 },
    { "Distant Thunder", "Rumble / swells", 0 },
    { "Ice Fracture", "Crackle / thin", 0 },
    { "Cicada Canopy", "Insects / pulse", 0 },
    { "Cable Hum", "Electrical / buzz", 0 },
    { "Tape Splice", "Tape / worn", 0 },
    { "Steam Valve", "Hiss / pressure", 0 },
    { "Gravel Tide", "Stone / rolling", 0 },
    { "Frozen Room", "Air / tonal haze", 0 },
    { "Rotor Wash", "Air / tremor", 0 },
    { "Distant Beacon", "Radio / tones", 0 },
    { "Ashfall", "Dust / fizz", 0 },
    { "Ember Canopy", "Longform / warm harmonic swell", 48 },
    { "Glacial Choir", "Longform / shifting vocal ice", 48 },
    { "Velvet Satellites", "Longform / sparse electric bells", 48 },
    { "Distant Organ", "Longform / dark breathing chord", 48 },
    { "Rain Atrium", "Longform / rain and hollow drips", 0 },
    { "Ocean Cavern", "Longform / slow surf and low air", 0 },
    { "Winter Wires", "Longform / wind and resonant cable", 0 },
    { "Moss Signals", "Longform / insects and soft radio", 0 },
    { "Worn Projector", "Longform / tape and mechanical dust", 0 },
    { "Stone Furnace", "Longform / low rumble and crackle", 0 },
    { "Glass Weather", "Longform / ice ticks and distant wash", 0 },
    { "Night Transit", "Longform / filtered engine swells", 0 },
    { "Cinder Resonator", "Modal / damped harmonic structure", 48 },
    { "Bowed Granite", "Bowed / dark resonant sustain", 48 },
    { "Obsidian Cloud", "Sinusoidal grains / slow overlapping windows", 48 },
    { "Folding Ember", "Wavefold / breathing harmonic colour", 48 },
    { "Hollow Choir", "Odd harmonics / shadow vowels", 48 },
    { "Low Harmonic", "Sub / softly folded foundation", 36 },
    { "Ash Strings", "Sympathetic partials / detuned bow", 48 },
    { "Resonant Dust", "Windowed excitation / distant modes", 48 },
    { "Nocturne Spectrum", "Spectral morph / dark sustained keys", 48 },
    { "Metal Fog", "Modal / soft inharmonic halo", 48 },
    { "Cellar Drone", "Low reed / dark sub harmonics", 36 },
    { "Distant Bloom", "Granular veil / slow harmonic bloom", 48 }
};

// Length in seconds of the cycle behind Frame::c, in the row order of expansion. Each value must
// be above zero because md divides by it. The core recipes don't read Frame::c; those that repeat
// call md with a period of their own.
const float SoundLibrary::sourcePeriods[numExpansionSources] = {
    1.7f, 1.2f, 2.4f, 2.7f, 2.9f, 2.0f, 2.3f, 1.4f, 1.15f, 2.0f, 1.8f, 1.9f,        // 36..47
    0.81f, 0.47f, 0.31f, 2.8f, 0.57f, 1.26f, 0.73f, 0.53f, 0.5f, 1.43f, 0.67f, 0.93f, // 48..59
    2.0f, 2.6f, 1.1f, 2.0f, 2.0f, 1.05f, 2.35f, 2.0f, 2.0f, 2.0f, 1.7f, 2.0f,      // 60..71
    4.2f, 5.7f, 3.8f, 6.1f, 1.1f, 4.7f, 3.1f, 2.9f, 0.73f, 5.1f, 1.7f, 7.3f,       // 72..83
    6.7f, 8.1f, 7.3f, 9.1f, 8.3f, 11.0f, 7.9f, 6.3f, 10.1f, 8.7f, 12.0f, 9.7f      // 84..95
};

int SoundLibrary::clampIndex (int index)
{
    // Out-of-range requests take the nearest end: -1 becomes 0 and 200 becomes 95.
    return std::clamp (index, 0, numSources - 1);
}

const char* SoundLibrary::sourceName (int index)
{
    const int i = clampIndex (index);
    // Index 40 is past the 36 core sources, so it reads expansion[4]. The result points to static
    // text that the caller must not free.
    return i < numCoreSources ? coreNames[i] : expansion[i - numCoreSources].name;
}

const char* SoundLibrary::sourceCaption (int index)
{
    const int i = clampIndex (index);
    return i < numCoreSources ? coreCaptions[i] : expansion[i - numCoreSources].caption;
}

int SoundLibrary::sampleNote (int index)
{
    // Unlike the name lookups, an index outside the range isn't clamped here but gets the neutral
    // note 48, which makes the transposition in generate zero.
    if (index < 0 || index >= numSources)
        return 48;
    if (index >= numCoreSources)
    {
        // An unpitched row stores 0, which must not leak out as a real note number.
        const int root = expansion[index - numCoreSources].rootNote;
        return root == 0 ? 48 : root;
    }
    // These notes match the pitch the recipes are written at, with 48 for the base phase. Source
    // 13 runs at a quarter of that phase, two octaves down, hence 24; sources 15 and 18 run at
    // twice the phase, hence 60; sources 22, 23 and 35 run at half of it, hence 36.
    switch (index)
    {
        case 13: return 24;
        case 15: case 18: return 60;
        case 22: case 23: case 35: return 36;
        default: return 48;
    }
}

std::string SoundLibrary::factorySampleName (int index)
{
    // Goes through sourceName, so a bad index yields the name of the nearest source.
    return std::string (sourceName (index)) + " / factory";
}

int SoundLibrary::lengthInFrames (int index)
{
    // At 48000 frames a second this is 24 seconds from source 72 on and 12 seconds before it. An
    // unclamped index gives the same answer as a clamped one: negatives fall in the short group
    // with source 0, and large values in the long group with source 95.
    return index >= 72 ? 1152000 : 576000;
}

bool SoundLibrary::hasNoiseSide (int index)
{
    const int i = clampIndex (index);
    // Expansion sources decide by their root note, core sources by the explicit list below. The
    // answer also changes how many random numbers each frame uses, so switching it for a source
    // alters the noise in its recipe as well as its side signal.
    if (i >= numCoreSources)
        return expansion[i - numCoreSources].rootNote == 0;
    return i == 4 || i == 8 || i == 11 || (i >= 24 && i <= 31);
}

namespace
{
// Per-frame signals shared by every recipe (single precision throughout).
struct Frame
{
    float t = 0;    // seconds
    float ph = 0;   // base phase: t x 2 pi x 130.8128 Hz (C3)
    float c = 0;    // remainder of t by the cycle period
    float n = 0;    // white noise in [-1, 1)
    float a = 0;    // soft noise: one pole at 0.12
    float b = 0;    // deep noise: one pole at 0.005
    float r = 0;    // crackle envelope
    float d = 0;    // drop value
    int slot = 0;   // position in the current block, for values a recipe computes per block
};

// Frames per block of the render loop.
constexpr int blockSize = 256;

// Everything one render needs, filled by generate and passed on by synthesise.
struct Setup
{
    int index = 0;
    int numFrames = 0;
    // Must not be zero, because every frame takes a remainder by it, even for recipes that ignore
    // the result.
    float period = 1.0f;
    bool noiseSide = false;
    // Scales the phase of the side tone; unused when noiseSide is true.
    float sideRatio = 1.0f;
    // Borrowed from the vectors in generate, which must outlive the render.
    float* left = nullptr;   // numFrames each
    float* right = nullptr;
};

// Time in seconds of frame i: the float of i divided by 48000.
inline float frameTime (int i) { return (float) i / 48000.0f; }

// The float parameter and result pick the single-precision library functions. Passing doubles
// straight to std::sin would select another overload and change the output bits.
inline float sn (float x) { return std::sin (x); }
inline float ex (float x) { return std::exp (x); }
inline float th (float x) { return std::tanh (x); }
inline float sq (float x) { return x * x; }
// Remainder of x >= 0 by y > 0, exactly as std::fmod gives it but without its
// bit loop: q x y and the subtraction are exact in double for these magnitudes,
// and the true remainder of two floats is itself a float.
inline float md (float x, float y)
{
    const double dy = (double) y;
    // The cast drops the fraction of the quotient: for 5 and 2 it turns 2.5 into 2, leaving 5 - 4
    // = 1.
    double r = (double) x - (double) (long long) ((double) x / dy) * dy;
    // Rounding in the division can push a quotient that lies next to a whole number to its other
    // side. The remainder is then off by one y, and one addition or subtraction puts it back in
    // range.
    if (r < 0.0)
        r += dy;
    else if (r >= dy)
        r -= dy;
    return (float) r;
}

// Double-precision sine or cosine (cosine when `cosine` is true) of 0 <= x < 2^31,
// accurate to about one double ulp: Cody-Waite reduction by pi/2 with 33-bit parts
// (n x part exact for n < 2^20) and the classic minimax kernels on [-pi/4, pi/4].
// Branch-free, so a loop over frames vectorises; its error is far below the float
// ulp that the grain streams are rounded to.
inline double sinOrCos (double x, bool cosine)
{
    constexpr double invHalfPi = 6.36619772367581382433e-01;
    constexpr double halfPi1 = 1.57079632673412561417e+00;
    constexpr double halfPi2 = 6.07710050630396597660e-11;
    constexpr double halfPi2Tail = 2.02226624879595063154e-21;
    constexpr double roundingShift = 6755399441055744.0; // 1.5 x 2^52: adding it rounds to an integer

    // Near 2^52 doubles have a spacing of 1, so adding the shift rounds the quotient to a whole
    // number and subtracting it brings that number back. This depends on round-to-nearest mode and
    // on the compiler not cancelling the two operations.
    const double n = (x * invHalfPi + roundingShift) - roundingShift;
    // The subtraction is done in parts because one double can't hold pi/2 closely enough once it
    // is multiplied by n. Each later line recovers what the previous one rounded away, so the
    // order of the operations matters.
    const double hi = x - n * halfPi1;
    const double w = n * halfPi2;
    const double hi2 = hi - w;
    const double tail = n * halfPi2Tail - ((hi - hi2) - w);
    const double r = hi2 - tail;
    // Holds the part of the reduced angle that doesn't fit in r; both kernels add it back as a
    // small correction.
    const double rTail = (hi2 - r) - tail;

    const double z = r * r;
    const double sp = 8.33333333332248946124e-03 + z * (-1.98412698298579493134e-04 + z * (2.75573137070700676789e-06
                    + z * (-2.50507602534068634195e-08 + z * 1.58969099521155010221e-10)));
    const double sv = z * r;
    // Sine of r + rTail. The leading r is added last so that the small terms keep their precision.
    const double sinR = r - ((z * (0.5 * rTail - sv * sp) - rTail) - sv * -1.66666666666666324348e-01);

    const double cp = z * (4.16666666666666019037e-02 + z * (-1.38888888888741095749e-03 + z * (2.48015872894767294178e-05
                    + z * (-2.75573143513906633035e-07 + z * (2.08757232129817482790e-09 + z * -1.13596475577881948265e-11)))));
    const double hz = 0.5 * z;
    const double cw = 1.0 - hz;
    // Cosine of r + rTail. The bracket (1 - cw) - hz returns the bits lost when 1 - hz was
    // rounded.
    const double cosR = cw + (((1.0 - cw) - hz) + (z * cp - r * rTail));

    // Quadrant as a double in 0..3 (n is a whole number below 2^31).
    const double m = n + (cosine ? 1.0 : 0.0);
    // Remainder by 4, where the integer cast acts as a floor because m isn't negative: m = 6 gives
    // 6 - 4 x 1 = 2. A cosine is read as a sine one quadrant further on.
    const double quadrant = m - 4.0 * (double) (int) (m * 0.25);
    const double odd = quadrant - 2.0 * (double) (int) (quadrant * 0.5);
    // Odd quadrants swap the two kernels. For the sine of 2, n is 1 and r about 0.429, so the
    // result is cos 0.429, about 0.909.
    const double value = odd != 0.0 ? cosR : sinR;
    // Computed ahead of the choice so that the return can be a plain select, which keeps callers'
    // loops vectorisable.
    const double negated = -value;
    return quadrant >= 2.0 ? negated : value;
}

// Windowed sine stream, in double precision: a sine restarted at every window of
// L seconds under a raised cosine, so each restart is silent.
struct GrainStream
{
    // Prepares the values that stay constant for the stream, so each frame needs a multiplication
    // by the inverse length rather than a division to find its window. The length must be above
    // zero.
    GrainStream (double offsetSeconds, double lengthSeconds, double omega)
        : offset (offsetSeconds), length (lengthSeconds), inverseLength (1.0 / lengthSeconds), frequency (omega)
    {
        // Split L into two halves of 26 bits so that k x L is exact as two products.
        const double split = 134217729.0 * length;
        // In exact algebra this is just length; the rounding of the large product is what cuts off
        // the low bits. A compiler allowed to simplify it would leave lengthLow at zero and spoil
        // the exact products.
        lengthHigh = split - (split - length);
        lengthLow = length - lengthHigh;
    }

    // u = (tau + offset) mod L exactly as std::fmod gives it (tau + offset stays
    // below 32 s, so k < 16 and every step is exact; the quotient estimate may be
    // one off and is corrected), then the windowed sine.
    float operator() (double tau) const
    {
        const double x = tau + offset;
        // Number of whole windows already passed. The cast truncates, which equals a floor because
        // the time isn't negative.
        const double k = (double) (int) (x * inverseLength);
        // Both corrections are computed before choosing, so the loop has no branches.
        const double estimate = (x - k * lengthHigh) - k * lengthLow;
        // Brings the remainder back into 0 up to length when the estimated window number was one
        // too high or one too low. That range also gives sinOrCos the non-negative argument it
        // requires.
        const double raised = estimate + length, lowered = estimate - length;
        const double u = estimate < 0.0 ? raised : (estimate >= length ? lowered : estimate);
        // The sine takes its phase from u, not from tau, so it starts anew in every window. The
        // raised cosine is 0 at u = 0 and 1 at half the length, for example at 0.865 s in a window
        // of 1.73 s, and so hides the jump.
        return (float) (sinOrCos (frequency * u, false) * (0.5 - 0.5 * sinOrCos (6.283185307179586 * u / length, true)));
    }

    double offset, length, inverseLength, frequency, lengthHigh = 0, lengthLow = 0;
};

// Three weighted grain streams summed per block: independent frames in a
// branch-free loop, which is where the cloud sources spend their time.
struct GrainCloud
{
    // The weights set the level of each stream, and the shift moves all three along in time, so
    // two clouds with the same streams can start at different places in their windows.
    GrainCloud (float weight1, float weight2, float weight3, double shiftSeconds)
        : weights { weight1, weight2, weight3 }, timeShift (shiftSeconds) {}

    // The frequencies are about 1, 2.002 and 3.001 times the base phase rate used in renderFrames,
    // so the streams sit close to its first three harmonics. Unequal lengths and offsets keep
    // their silent restarts from falling together regularly.
    GrainStream streams[3] { { 0.0, 1.73, 821.92114 }, { 0.63, 2.39, 1645.4862 }, { 1.26, 3.17, 2466.5852 } };
    float weights[3];
    double timeShift;
    // Holds one block at a time, read back through Frame::slot. Entries from earlier blocks are
    // overwritten, so a recipe may read it only after fill has run for the current block.
    float sums[blockSize] {};

    // count must not exceed blockSize, the size of sums. No frame depends on another here, which
    // is what allows the loop to be vectorised.
    SOUND_LIBRARY_WIDE_VECTORS void fill (int start, int count)
    {
        for (int j = 0; j < count; ++j)
        {
            // The time is rounded to float first, exactly as Frame::t is, and then widened, so the
            // grains follow the same clock as the rest of the recipe.
            const double tau = (double) frameTime (start + j) + timeShift;
            sums[j] = weights[0] * streams[0] (tau) + weights[1] * streams[1] (tau) + weights[2] * streams[2] (tau);
        }
    }
};

// Default for recipes that need nothing prepared per block.
struct NoBlockWork
{
    void operator() (int, int) const {}
};

// Runs the shared frame around one recipe and returns the running peak. The
// draws happen in a fixed order (noise, crackle, drop, then the noise side), so
// one seed always replays the same source. Frames go in blocks so that work which
// depends on time alone (the grain streams) can run as one vectorised loop first.
template <typename Recipe, typename BlockWork = NoBlockWork>
float renderFrames (const Setup& setup, Recipe&& recipe, BlockWork&& blockWork = {})
{
    // The shifts below would return zero forever from a zero state. Indices 0 to 95 give seeds
    // from 4711 to 21146, so that can't happen, and each source gets its own sequence.
    std::uint32_t x = (std::uint32_t) setup.index * 173u + 4711u;
    auto draw = [&x]
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // The top 24 bits fit a float exactly, so the result lies in [0, 1) and can't round up to
        // 1.
        return (float) (x >> 8) * 0x1p-24f;
    };

    const int numFrames = setup.numFrames;
    const float indexA = (float) setup.index;
    const float indexB = 0.37f * indexA;
    // A floor instead of zero, because generate divides by the result.
    float peak = 0.001f;
    // Declared outside both loops: the envelopes and filters inside it continue across block
    // borders. Resetting it per block would cause steps every 256 frames.
    Frame f;

    for (int start = 0; start < numFrames; start += blockSize)
    {
        // Both current lengths divide evenly, 576000 into 2250 blocks and 1152000 into 4500. The
        // minimum protects the buffers if a length that isn't a multiple of 256 is added.
        const int count = std::min (blockSize, numFrames - start);
        // Must come before the frame loop, since the recipe reads the values prepared here.
        blockWork (start, count);

        for (int j = 0; j < count; ++j)
        {
            const int i = start + j;
            f.t = frameTime (i);
            // Derived from the time on every frame rather than summed up, so rounding errors don't
            // accumulate into a pitch drift.
            f.ph = f.t * 821.92114f;
            f.n = 2.0f * draw() - 1.0f;

            // Halves in about 385 frames, or 8 ms. The test below succeeds about 14 times a second
            // on average and adds to what is left, so close crackles pile up.
            f.r = f.r * 0.9982f;
            // The second draw happens only on a hit. Drawing it every time would shift all later
            // random numbers and change the source.
            if (draw() < 0.0003f)
                f.r += 0.6f * draw();

            // Halves in about 53 frames, just over 1 ms. A new drop, about six a second, replaces
            // the old value instead of adding to it, which keeps it within -1 to 1.
            f.d = f.d * 0.987f;
            if (draw() < 0.00012f)
                f.d = 2.0f * draw() - 1.0f;

            // Both filters follow the white noise of this same frame, so they must come after the
            // draw. The smaller factor below follows more slowly and leaves a much weaker signal,
            // which is why recipes often multiply b by more than a.
            f.a = f.a + 0.12f * (f.n - f.a);
            f.b = f.b + 0.005f * (f.n - f.b);
            f.c = md (f.t, setup.period);
            f.slot = j;

            const float v = recipe (f);

            // 25 ms fades; float division, so the ramp is smooth.
            float g = 1.0f;
            // Skips the fade arithmetic in the middle, where it would give 1 anyway. The very
            // first and last frames get 0, and frame 600 gets 0.5.
            if (i < 1200 || numFrames - 1 - i < 1200)
            {
                const float fadeIn = std::min ((float) i / 1200.0f, 1.0f);
                const float fadeOut = std::min ((float) (numFrames - 1 - i) / 1200.0f, 1.0f);
                g = fadeIn * fadeOut;
            }

            // Two slow level drifts, repeating about every 11 and 29.5 seconds, with phases set by
            // the index so that sources don't move alike.
            const float driftA = sn (0.57f * f.t + indexA);
            const float driftB = sn (0.213f * f.t + indexB);
            // The bracket stays between 0.46 and 1: the drifts can take at most 0.27 from 0.73 or
            // add as much to it.
            const float mid = (0.73f + 0.18f * driftA + 0.09f * driftB) * g * v;

            // The noise is drawn last in the frame and only for sources that use it. The tone is
            // detuned by a factor of 1.001 so that it slides slowly against the recipe's own base
            // pitch.
            const float s = setup.noiseSide ? 2.0f * draw() - 1.0f : sn (f.ph * setup.sideRatio * 1.001f);
            // Follows the fades but not the recipe, so a faint side signal continues through the
            // gaps between strikes.
            const float side = 0.025f * s * g;

            // Adding the side to one channel and subtracting it from the other widens the image,
            // and it cancels when both are summed to mono.
            const float l = mid + side;
            const float r = mid - side;
            setup.left[i] = l;
            setup.right[i] = r;
            // Covers both channels, so that one gain can serve both without shifting the balance.
            peak = std::max (peak, std::max (std::fabs (l), std::fabs (r)));
        }
    }
    return peak;
}

// The recipe value v of each source, written at its fixed pitch.
float synthesise (const Setup& s)
{
    // Each case returns the peak of its own render. Sharing renderFrames gives all recipes the
    // same fades, drift and random order, so a case describes the tone alone.
    switch (s.index)
    {
        case 0:
        {
            // Slot 0 stays unused so that k is both the array index and the harmonic number.
            float amp[7] {};
            // Worked out once, before the render, because pow on every frame would be costly. The
            // second harmonic gets 0.22 x 2^-1.7, about 0.068.
            for (int k = 1; k <= 6; ++k)
                amp[k] = 0.22f * std::pow ((float) k, -1.7f);
            return renderFrames (s, [&] (const Frame& f)
            {
                const float q = 0.03f * sn (0.7f * f.t);
                float v = 0.0f;
                for (int k = 1; k <= 6; ++k)
                    v += amp[k] * sn ((float) k * f.ph + q / (float) k);
                return v;
            });
        }
        case 1:
            return renderFrames (s, [] (const Frame& f)
            {
                // Phase modulation with a ratio of 2.01 instead of 2, so the overtones drift
                // instead of standing still. Its depth moves between 0.2 and 1.2.
                return 0.24f * sn (f.ph + (0.7f + 0.5f * sn (0.8f * f.t)) * sn (2.01f * f.ph))
                     + 0.09f * (0.6f + 0.4f * sn (f.t)) * sn (5.404f * f.ph);
            });
        case 2:
            return renderFrames (s, [] (const Frame& f)
            {
                const float q = 0.04f * sn (7.0f * f.t);
                float sum = 0.0f;
                for (int k = 1; k <= 12; ++k)
                    sum += (0.18f / (float) k) * sn ((float) k * f.ph + q);
                // The harmonics fall off as 1/k and tanh then rounds off the peaks. The noise is
                // added after it, so it isn't squashed along with the tone.
                return th (1.7f * sum) + 0.1f * f.a;
            });
        case 3:
        {
            // Vowel formant weights of the first 24 harmonics of C3: peaks near 720, 1200 and 2500 Hz.
            float w[25] {};
            for (int k = 1; k <= 24; ++k)
            {
                const float hz = (float) k * 130.8128f;
                // Each bell curve lifts the harmonics near its centre. Harmonic 6 lies at about
                // 785 Hz, so the first curve alone gives it about 0.92.
                w[k] = ex (-sq ((hz - 720.0f) / 220.0f)) + 0.7f * ex (-sq ((hz - 1200.0f) / 300.0f))
                     + 0.3f * ex (-sq ((hz - 2500.0f) / 500.0f));
            }
            return renderFrames (s, [&] (const Frame& f)
            {
                float sum = 0.0f;
                for (int k = 1; k <= 24; ++k)
                    sum += w[k] * sn ((float) k * f.ph);
                return 0.1f * (0.7f + 0.3f * sn (0.9f * f.t)) * sum;
            });
        }
        case 4:
            // The crackle envelope opens a high sine for a few milliseconds at a time, which turns
            // each random hit into a pitched droplet over soft noise.
            return renderFrames (s, [] (const Frame& f) { return 0.45f * f.r * sn (17.7f * f.ph) + 0.7f * f.a; });
        case 5:
            return renderFrames (s, [] (const Frame& f)
            {
                // The modulator runs at half the base phase, so the waveform repeats an octave
                // below the base.
                return 0.27f * th (2.0f * sn (f.ph + 2.0f * sn (0.5f * f.ph))) + 0.06f * sn (3.0f * f.ph);
            });
        case 6:
            return renderFrames (s, [] (const Frame& f)
            {
                float v = 0.0f;
                for (int k = 1; k <= 8; ++k)
                {
                    const float kf = (float) k;
                    // Each harmonic is paired with a copy 1.0017 times higher. The first pair
                    // beats about once in 4.5 seconds, and harmonic k beats k times as fast.
                    v += (0.09f / kf) * (sn (kf * f.ph + 0.08f * sn (0.9f * f.t + kf)) + sn (1.0017f * kf * f.ph));
                }
                return v + 0.08f * f.a;
            });
        case 7:
            return renderFrames (s, [] (const Frame& f)
            {
                // The envelopes restart every 2 seconds while the phases run on. Higher partials
                // decay faster, so each strike darkens as it rings.
                const float m = md (f.t, 2.0f);
                return 0.2f * (ex (-m) * sn (f.ph) + 0.5f * ex (-1.6f * m) * sn (2.756f * f.ph)
                               + ex (-2.2f * m) * sn (5.404f * f.ph) / 3.0f
                               + 0.25f * ex (-2.8f * m) * sn (8.933f * f.ph)
                               + ex (-3.4f * m) * sn (12.7f * f.ph) / 5.0f);
            });
        case 8:
            return renderFrames (s, [] (const Frame& f)
            {
                // The squared sine never goes negative, so the level swells between 0.3 and 1
                // about every 7 seconds.
                return (0.3f + 0.7f * sq (sn (0.45f * f.t + 0.2f))) * (0.2f * f.a + 2.0f * f.b);
            });
        case 9:
            return renderFrames (s, [] (const Frame& f)
            {
                return 0.07f * (0.5f + 0.5f * sn (23.0f * f.t)) * sn (1.371f * f.ph) + 0.22f * f.a + 0.25f * f.d;
            });
        case 10:
        {
            float rate[11] {};
            // Decay rates rise from 2.6 for the first harmonic to 8 for the tenth, so the bright
            // part of each pluck dies first.
            for (int k = 1; k <= 10; ++k)
                rate[k] = 2.6f + 0.6f * (float) (k - 1);
            return renderFrames (s, [&] (const Frame& f)
            {
                const float m = md (f.t, 1.5f);
                float v = 0.0f;
                for (int k = 1; k <= 10; ++k)
                    v += (0.25f / (float) k) * ex (-rate[k] * m) * sn ((float) k * f.ph);
                return v;
            });
        }
        case 11:
            // The level falls all the way to zero once in each cycle of about 9 seconds.
            return renderFrames (s, [] (const Frame& f) { return (0.5f + 0.5f * sn (0.7f * f.t)) * (0.12f * f.a + 3.0f * f.b); });
        case 12:
            return renderFrames (s, [] (const Frame& f)
            {
                return 0.3f * sn (f.ph) + 0.12f * ex (-2.0f * md (f.t, 2.0f)) * sn (2.0f * f.ph) + 0.025f * f.d;
            });
        case 13:
            return renderFrames (s, [] (const Frame& f) { return 0.5f * sn (0.25f * f.ph) + 0.07f * sn (0.5f * f.ph); });
        case 14:
            // The modulation ratio of 2.73 isn't whole, which gives inharmonic overtones. The
            // level is down to about 0.05 when the next strike begins after 3 seconds.
            return renderFrames (s, [] (const Frame& f) { return ex (-md (f.t, 3.0f)) * sn (f.ph + 3.0f * sn (2.73f * f.ph)); });
        case 15:
            return renderFrames (s, [] (const Frame& f) { return ex (-2.0f * md (f.t, 1.5f)) * sn (2.0f * f.ph + sn (5.43f * f.ph)); });
        case 16:
            // Flattening a sine symmetrically adds odd harmonics only, up to the separate fifth
            // harmonic added beside it.
            return renderFrames (s, [] (const Frame& f) { return 0.4f * th (2.0f * sn (f.ph)) + 0.08f * sn (5.0f * f.ph); });
        case 17:
            return renderFrames (s, [] (const Frame& f) { return sn (f.ph + (1.0f + sn (2.0f * f.t)) * sn (4.0f * f.ph)); });
        case 18:
            return renderFrames (s, [] (const Frame& f) { return 0.4f * sn (2.0f * f.ph) + 0.15f * f.a; });
        case 19:
            return renderFrames (s, [] (const Frame& f)
            {
                return (0.3f + 0.2f * sn (f.t)) * th (2.0f * sn (f.ph) + sn (2.002f * f.ph));
            });
        case 20:
            return renderFrames (s, [] (const Frame& f)
            {
                const float m = md (f.t, 1.0f);
                // The modulation fades twice as fast as the level, so each strike starts bright
                // and ends as a nearly pure sine.
                return ex (-6.0f * m) * sn (f.ph + ex (-12.0f * m) * sn (4.1f * f.ph));
            });
        case 21:
            return renderFrames (s, [] (const Frame& f)
            {
                return 0.2f * (sn (f.ph) + sn (1.007f * f.ph) + 0.5f * sn (2.005f * f.ph));
            });
        case 22:
            return renderFrames (s, [] (const Frame& f) { return (0.6f + 0.4f * sn (12.0f * f.t)) * th (3.0f * sn (0.5f * f.ph)); });
        case 23:
            return renderFrames (s, [] (const Frame& f)
            {
                const float m = md (f.t, 0.75f);
                // The fading phase term makes the pitch fall: it adds 160 rad/s, about 25 Hz, at
                // the start, so the tone drops from about 91 Hz to 65 Hz.
                return ex (-8.0f * m) * sn (0.5f * f.ph - 8.0f * ex (-20.0f * m));
            });
        case 24:
            // Subtracting the smoothed noise from the white noise leaves its high part.
            return renderFrames (s, [] (const Frame& f) { return (0.5f + 0.4f * sn (f.t)) * (f.n - f.a); });
        case 25:
            return renderFrames (s, [] (const Frame& f) { return 4.0f * f.b + 0.1f * f.a; });
        case 26:
            return renderFrames (s, [] (const Frame& f) { return f.r * sn (38.4f * f.ph) + 0.15f * f.a; });
        case 27:
            return renderFrames (s, [] (const Frame& f) { return f.r * sn (21.0f * f.ph + 4.0f * sn (90.0f * f.t)); });
        case 28:
            // The difference of a faster and a slower smoothing removes both the hiss and the
            // lowest rumble, leaving the band between them.
            return renderFrames (s, [] (const Frame& f) { return (0.4f + 0.4f * sn (3.0f * f.t)) * (f.a - f.b); });
        case 29:
            return renderFrames (s, [] (const Frame& f) { return (0.25f + 0.2f * sn (17.0f * f.t)) * f.a + 0.4f * f.d; });
        case 30:
            return renderFrames (s, [] (const Frame& f) { return f.r * (f.n - f.a) + f.d; });
        case 31:
            return renderFrames (s, [] (const Frame& f) { return (0.6f + 0.35f * sn (1.5f * f.t)) * (f.a + 3.0f * f.b); });
        case 32:
            return renderFrames (s, [] (const Frame& f)
            {
                const float m = md (f.t, 0.6f);
                return ex (-5.0f * m) * sn (f.ph + ex (-18.0f * m) * sn (3.0f * f.ph));
            });
        case 33:
            return renderFrames (s, [] (const Frame& f)
            {
                return ex (-1.3f * md (f.t, 2.0f)) * (sn (f.ph) + 0.4f * sn (2.507f * f.ph));
            });
        case 34:
            return renderFrames (s, [] (const Frame& f)
            {
                return 0.4f * sn (f.ph) + 0.2f * sn (2.0f * f.ph) + 0.2f * sn (3.002f * f.ph);
            });
        case 35:
            return renderFrames (s, [] (const Frame& f)
            {
                return th ((1.2f + sn (2.0f * f.t)) * (sn (0.5f * f.ph) + 0.3f * sn (f.ph)));
            });
        case 36:
            return renderFrames (s, [] (const Frame& f)
            {
                // From here on the strikes use f.c, which restarts with the period from
                // sourcePeriods. The constant 0.22 keeps the tone sounding between strikes.
                return 0.45f * (0.22f + 0.78f * ex (-1.8f * f.c)) * sn (f.ph + 0.45f * ex (-3.0f * f.c) * sn (7.0f * f.ph))
                     + 0.03f * f.a;
            });
        case 37:
            return renderFrames (s, [] (const Frame& f)
            {
                // The noise burst falls to about a third in 11 ms, so it marks the attack and
                // leaves the harmonics to ring.
                return ex (-4.0f * f.c) * (0.45f * sn (f.ph) + 0.2f * sn (2.0f * f.ph) + 0.12f * sn (4.02f * f.ph))
                     + 0.2f * ex (-90.0f * f.c) * f.n;
            });
        case 38:
            return renderFrames (s, [] (const Frame& f)
            {
                return (0.45f + 0.35f * sn (1.4f * f.t))
                     * th (sn (f.ph) + 0.37f * sn (2.0f * f.ph) + 0.18f * sn (3.0f * f.ph));
            });
        case 39:
            return renderFrames (s, [] (const Frame& f)
            {
                return 0.45f * sn (f.ph) + 0.14f * sn (3.0f * f.ph) + 0.06f * sn (5.0f * f.ph)
                     + (0.08f + 0.05f * sn (6.0f * f.t)) * f.a;
            });
        case 40:
            return renderFrames (s, [] (const Frame& f)
            {
                const float wobble = sn (2.0f * f.t);
                // The wobble enters with opposite signs, so harmonics 4 and 7 trade places while
                // the sum of their levels stays 0.26.
                return 0.32f * sn (f.ph) + (0.12f + 0.09f * wobble) * sn (4.0f * f.ph)
                     + (0.14f - 0.09f * wobble) * sn (7.0f * f.ph) + 0.08f * sn (13.0f * f.ph);
            });
        case 41:
            return renderFrames (s, [] (const Frame& f)
            {
                return (0.52f + 0.37f * sn (0.96f * f.t))
                     * (0.42f * sn (2.0f * f.ph) + 0.12f * sn (4.005f * f.ph) + 0.08f * sn (6.001f * f.ph));
            });
        case 42:
            return renderFrames (s, [] (const Frame& f)
            {
                // The two low sines differ by 0.003 of the base frequency and so beat about every
                // 2.5 seconds.
                return 0.38f * sn (0.5f * f.ph) + 0.23f * sn (0.503f * f.ph) + 0.12f * th (3.0f * sn (f.ph));
            });
        case 43:
            return renderFrames (s, [] (const Frame& f)
            {
                return 0.52f * ex (-1.7f * f.c)
                     * sn (f.ph + ex (-2.0f * f.c) * (sn (3.51f * f.ph) + 0.5f * sn (8.31f * f.ph)));
            });
        case 44:
            return renderFrames (s, [] (const Frame& f)
            {
                return ex (-2.6f * f.c) * (0.45f * sn (f.ph) + 0.23f * sn (1.004f * f.ph) + 0.13f * sn (3.02f * f.ph));
            });
        case 45:
            return renderFrames (s, [] (const Frame& f)
            {
                return (0.84f + 0.15f * sn (10.0f * f.t))
                     * (0.42f * sn (f.ph) + 0.18f * sn (2.0f * f.ph) + 0.1f * sn (6.0f * f.ph) + 0.05f * sn (9.0f * f.ph))
                     + 0.06f * f.d;
            });
        case 46:
            // A sine of a scaled sine: once the depth passes pi/2 the wave folds back on itself
            // and gains overtones. The depth moves between 0.15 and 3.25.
            return renderFrames (s, [] (const Frame& f) { return 0.48f * sn ((1.7f + 1.55f * sn (1.35f * f.t)) * sn (f.ph)); });
        case 47:
            return renderFrames (s, [] (const Frame& f)
            {
                return 0.55f * sn (0.5f * f.ph) + 0.1f * sn (f.ph) + 0.06f * (1.0f + sn (3.0f * f.t)) * sn (1.5f * f.ph);
            });
        case 48:
            return renderFrames (s, [] (const Frame& f)
            {
                // Same falling pitch as in case 23: the phase term adds about 45 Hz at the start,
                // so the thump slides from about 105 Hz to 60 Hz.
                return ex (-15.0f * f.c) * (0.55f * sn (0.46f * f.ph - 4.0f * ex (-70.0f * f.c)) + 0.22f * f.a);
            });
        case 49:
            return renderFrames (s, [] (const Frame& f)
            {
                return ex (-24.0f * f.c) * (0.65f * (f.n - f.a) + 0.18f * sn (1.35f * f.ph));
            });
        case 50:
            return renderFrames (s, [] (const Frame& f)
            {
                return ex (-145.0f * f.c) * (0.6f * sn (19.17f * f.ph) + 0.4f * f.n) + 0.08f * f.d;
            });
        case 51:
            return renderFrames (s, [] (const Frame& f)
            {
                return ex (-0.62f * f.c) * (0.4f * sn (f.ph) + 0.27f * ex (-f.c) * sn (2.714f * f.ph)
                                            + 0.12f * ex (-3.0f * f.c) * sn (6.35f * f.ph));
            });
        case 52:
            return renderFrames (s, [] (const Frame& f)
            {
                // Squaring doubles the rate of the sine, which gives about eleven pulses a second
                // inside each decaying stroke.
                return (0.2f + 0.8f * sq (sn (34.0f * f.t))) * ex (-8.0f * f.c) * (0.48f * f.n + 0.5f * f.a);
            });
        case 53:
            return renderFrames (s, [] (const Frame& f)
            {
                return 0.52f * ex (-3.8f * f.c) * sn (f.ph + 4.0f * ex (-6.0f * f.c) * sn (1.48f * f.ph));
            });
        case 54:
            return renderFrames (s, [] (const Frame& f)
            {
                // The phase term starts the pitch near 147 Hz and lets it fall to about 47 Hz,
                // while a separate, far shorter noise burst gives the click.
                return 0.67f * ex (-10.0f * f.c) * sn (0.36f * f.ph - 19.0f * ex (-33.0f * f.c))
                     + 0.21f * ex (-120.0f * f.c) * f.n;
            });
        case 55:
            return renderFrames (s, [] (const Frame& f)
            {
                return ex (-55.0f * f.c) * (0.42f * sn (6.83f * f.ph) + 0.29f * sn (10.1f * f.ph) + 0.23f * f.n);
            });
        case 56:
            return renderFrames (s, [] (const Frame& f)
            {
                // Multiplying everything by the crackle envelope leaves near silence between hits.
                return (0.55f + 0.45f * sn (47.0f * f.t)) * (0.58f * f.n + 0.29f * f.a) * f.r;
            });
        case 57:
            return renderFrames (s, [] (const Frame& f)
            {
                // The soft noise shifts the phase of the tone and roughens it, and a floor of 0.14
                // keeps the scrape audible between strokes.
                return (0.14f + 0.86f * ex (-5.0f * f.c)) * (0.19f * sn (4.431f * f.ph + 5.0f * f.a) + 0.34f * (f.n - f.a));
            });
        case 58:
            return renderFrames (s, [] (const Frame& f)
            {
                return ex (-7.0f * f.c) * (0.62f * sn (f.ph) + 0.16f * ex (-22.0f * f.c) * sn (4.02f * f.ph)
                                           + 0.09f * ex (-90.0f * f.c) * f.n);
            });
        case 59:
            return renderFrames (s, [] (const Frame& f)
            {
                return ex (-40.0f * f.c) * (0.18f * sn (3.4f * f.ph) + 0.36f * sn (8.3f * f.ph) + 0.28f * sn (12.62f * f.ph));
            });
        case 60:
            return renderFrames (s, [] (const Frame& f)
            {
                return f.r * (0.32f * sn (7.13f * f.ph) + 0.2f * sn (12.53f * f.ph)) + 0.13f * f.a;
            });
        case 61:
            return renderFrames (s, [] (const Frame& f) { return (0.12f + 0.88f * ex (-2.0f * f.c)) * (5.0f * f.b + 0.19f * f.a); });
        case 62:
            return renderFrames (s, [] (const Frame& f)
            {
                return 0.07f * ex (-18.0f * f.c) * sn (21.8f * f.ph) + 0.22f * f.r * (f.n - f.a) + 0.42f * f.d;
            });
        case 63:
            return renderFrames (s, [] (const Frame& f)
            {
                return 0.26f * (0.4f + 0.6f * sq (sn (24.0f * f.t))) * sn (24.71f * f.ph + 0.8f * sn (2.11f * f.ph))
                     + 0.12f * f.a;
            });
        case 64:
            return renderFrames (s, [] (const Frame& f)
            {
                // The factors put the three sines at about 50, 100 and 150 Hz.
                return (0.63f + 0.37f * sn (3.0f * f.t))
                     * (0.31f * sn (0.3822f * f.ph) + 0.18f * sn (0.7644f * f.ph) + 0.11f * sn (1.1466f * f.ph))
                     + 0.08f * f.d;
            });
        case 65:
            return renderFrames (s, [] (const Frame& f)
            {
                // Here the envelope is turned over: the level drops to 0.1 at the start of each
                // cycle and is back above 0.9 after 50 ms, like a short dropout.
                return (1.0f - 0.9f * ex (-50.0f * f.c)) * (0.36f * f.a + 0.55f * f.b + 0.16f * f.d);
            });
        case 66:
            return renderFrames (s, [] (const Frame& f) { return (0.12f + 0.88f * ex (-1.6f * f.c)) * (0.48f * f.n + 0.2f * f.a); });
        case 67:
            return renderFrames (s, [] (const Frame& f)
            {
                return (0.25f + 0.75f * sq (sn (1.4f * f.t))) * (0.58f * f.a + 0.65f * f.b + 0.24f * f.r * f.n);
            });
        case 68:
            return renderFrames (s, [] (const Frame& f)
            {
                return 0.38f * f.a + 0.26f * f.b + 0.12f * sn (0.84f * f.ph + 0.4f * sn (2.0f * f.t));
            });
        case 69:
            return renderFrames (s, [] (const Frame& f)
            {
                return (0.6f + 0.4f * sn (74.0f * f.t)) * (0.46f * f.a + 0.75f * f.b) + 0.07f * sn (0.73f * f.ph);
            });
        case 70:
            return renderFrames (s, [] (const Frame& f)
            {
                return 0.29f * ex (-5.0f * f.c) * sn (5.74f * f.ph + 0.21f * sn (17.0f * f.t)) + 0.12f * f.a + 0.13f * f.d;
            });
        case 71:
            return renderFrames (s, [] (const Frame& f)
            {
                return (0.25f + 0.75f * f.r) * (0.39f * (f.n - f.a) + 0.12f * f.a) + 0.19f * f.d;
            });
        case 72:
            return renderFrames (s, [] (const Frame& f)
            {
                return (0.65f + 0.35f * sn (0.43f * f.t))
                     * (0.27f * sn (f.ph) + 0.13f * sn (2.0f * f.ph + 0.3f * sn (0.31f * f.t)) + 0.08f * sn (3.0f * f.ph));
            });
        case 73:
            return renderFrames (s, [] (const Frame& f)
            {
                return 0.2f * sn (f.ph + 0.8f * sn (2.0f * f.ph)) + 0.1f * sn (4.0f * f.ph + 0.6f * sn (0.2f * f.t))
                     + 0.035f * f.a;
            });
        case 74:
            return renderFrames (s, [] (const Frame& f)
            {
                return ex (-1.2f * f.c) * (0.37f * sn (f.ph) + 0.16f * sn (3.002f * f.ph) + 0.08f * sn (7.0f * f.ph))
                     + 0.03f * f.b;
            });
        case 75:
            return renderFrames (s, [] (const Frame& f)
            {
                return (0.48f + 0.32f * sn (0.51f * f.t) + 0.18f * sn (0.13f * f.t))
                     * (0.24f * sn (f.ph) + 0.16f * sn (2.0f * f.ph) + 0.06f * sn (4.0f * f.ph));
            });
        case 76:
            return renderFrames (s, [] (const Frame& f)
            {
                // This sine takes its rate directly in radians per second, about 275 Hz, not from
                // the base phase. It sounds when a crackle falls near the start of a cycle,
                // because both envelopes must be open.
                return 0.24f * f.r * ex (-12.0f * f.c) * sn (1730.0f * f.t) + 0.27f * (0.7f + 0.3f * sn (0.43f * f.t)) * f.a;
            });
        case 77:
            return renderFrames (s, [] (const Frame& f)
            {
                return (0.55f + 0.45f * sq (sn (0.27f * f.t))) * (0.4f * f.a + 0.95f * f.b);
            });
        case 78:
            return renderFrames (s, [] (const Frame& f)
            {
                return 0.15f * ex (-2.0f * f.c) * sn (733.0f * f.t + 0.7f * sn (0.2f * f.t))
                     + 0.3f * (0.6f + 0.4f * sn (0.71f * f.t)) * f.a;
            });
        case 79:
            return renderFrames (s, [] (const Frame& f)
            {
                // A slower sine bends the phase of the tone near 750 Hz by up to 3 radians, about
                // 19 times a second, which makes it warble.
                return 0.1f * (0.5f + 0.5f * sn (2.1f * f.t)) * sn (4711.0f * f.t + 3.0f * sn (117.0f * f.t))
                     + 0.17f * f.b + 0.04f * f.d;
            });
        case 80:
            return renderFrames (s, [] (const Frame& f)
            {
                return 0.11f * sn (301.0f * f.t + 0.3f * sn (7.0f * f.t)) + 0.31f * (0.6f + 0.4f * sn (23.0f * f.t)) * f.a
                     + 0.19f * f.d;
            });
        case 81:
            return renderFrames (s, [] (const Frame& f)
            {
                return 1.4f * (0.6f + 0.4f * sn (0.19f * f.t)) * f.b + 0.1f * f.a + 0.19f * f.d;
            });
        case 82:
            return renderFrames (s, [] (const Frame& f)
            {
                return 0.12f * ex (-7.0f * f.c) * sn (2991.0f * f.t) + 0.2f * f.r * (f.n - f.a) + 0.28f * f.b;
            });
        case 83:
            return renderFrames (s, [] (const Frame& f)
            {
                return (0.6f + 0.4f * sn (0.39f * f.t))
                     * (0.08f * sn (91.0f * f.t + sn (0.6f * f.t)) + 0.9f * f.b + 0.17f * f.a);
            });
        case 84:
        {
            const float period = s.period;
            return renderFrames (s, [period] (const Frame& f)
            {
                // Half a turn per period, squared, rises from 0.3 to 1 and returns to 0.3 just as
                // f.c wraps, so the restart makes no step. Any other multiple that isn't whole
                // would click.
                return (0.3f + 0.7f * sq (sn (3.14159265f * f.c / period)))
                     * (0.36f * sn (f.ph) + 0.11f * sn (2.002f * f.ph) + 0.055f * sn (3.009f * f.ph));
            });
        }
        case 85:
            return renderFrames (s, [] (const Frame& f)
            {
                return 0.35f * sn (f.ph + 0.12f * sn (0.23f * f.t)) + 0.12f * sn (1.003f * f.ph) + 0.055f * sn (3.0f * f.ph)
                     + 0.025f * f.a;
            });
        case 86:
        {
            // Lives on this stack frame and is captured by reference by both lambdas, which is
            // fine because renderFrames finishes before the case returns.
            GrainCloud cloud (0.55f, 0.132f, 0.072f, 0.0);
            // The first lambda reads what the second has filled: renderFrames calls the second one
            // at the start of every block.
            return renderFrames (s, [&] (const Frame& f) { return cloud.sums[f.slot] + 0.12f * sn (f.ph) + 0.015f * f.a; },
                                 [&] (int start, int count) { cloud.fill (start, count); });
        }
        case 87:
            return renderFrames (s, [] (const Frame& f)
            {
                return 0.35f * sn ((1.5f + 0.45f * sn (0.19f * f.t)) * sn (f.ph)) + 0.08f * sn (2.0f * f.ph);
            });
        case 88:
            return renderFrames (s, [] (const Frame& f)
            {
                return 0.34f * sn (f.ph) + (0.06f + 0.025f * sn (0.31f * f.t)) * sn (3.0f * f.ph) + 0.035f * sn (5.0f * f.ph);
            });
        case 89:
            return renderFrames (s, [] (const Frame& f)
            {
                return 0.35f * (0.7f * sn (1.78f * sn (0.5f * f.ph)) + 0.2f * sn (0.5f * f.ph));
            });
        case 90:
            return renderFrames (s, [] (const Frame& f)
            {
                return 0.28f * sn (f.ph) + 0.13f * sn (1.002f * f.ph) + 0.07f * sn (2.004f * f.ph) + 0.035f * sn (3.002f * f.ph);
            });
        case 91:
        {
            const float period = s.period;
            return renderFrames (s, [period] (const Frame& f)
            {
                // Without the floor used in case 84, each swell begins and ends in silence from
                // the recipe.
                return sq (sn (3.14159265f * f.c / period))
                     * (0.32f * sn (f.ph) + 0.09f * sn (2.71f * f.ph) + 0.035f * sn (4.04f * f.ph) + 0.025f * f.a);
            });
        }
        case 92:
            return renderFrames (s, [] (const Frame& f)
            {
                // Moves between 0 and 1 and serves as a crossfade: the second harmonic grows as
                // the third fades.
                const float morph = 0.5f + 0.5f * sn (0.21f * f.t);
                return 0.34f * sn (f.ph) + 0.11f * morph * sn (2.0f * f.ph) + 0.08f * (1.0f - morph) * sn (3.0f * f.ph)
                     + 0.025f * sn (4.0f * f.ph);
            });
        case 93:
            return renderFrames (s, [] (const Frame& f)
            {
                return 0.32f * sn (f.ph) + 0.08f * (0.65f + 0.35f * sn (0.27f * f.t)) * sn (2.714f * f.ph)
                     + 0.035f * sn (4.04f * f.ph) + 0.025f * f.b;
            });
        case 94:
            return renderFrames (s, [] (const Frame& f)
            {
                // Odd multiples of half the base phase, which places the tone an octave below the
                // base.
                return 0.35f * (0.86f * sn (0.5f * f.ph) + 0.45f * (0.25f * sn (1.5f * f.ph) + 0.07f * sn (2.5f * f.ph)))
                     + 0.03f * f.b;
            });
        default: // 95
        {
            // Same streams as case 86, but with weaker upper streams and a start 0.37 seconds
            // further on, so the windows fall elsewhere.
            GrainCloud cloud (0.55f, 0.099f, 0.054f, 0.37);
            return renderFrames (s, [&] (const Frame& f)
            {
                return 0.7f * cloud.sums[f.slot] + 0.16f * sn (f.ph + 0.08f * sn (0.11f * f.t)) + 0.02f * f.a;
            }, [&] (int start, int count) { cloud.fill (start, count); });
        }
    }
}

// Runs the synthesis in one fixed floating-point mode whatever the calling thread
// has set (round to nearest; on x86 also flush-to-zero and denormals-are-zero),
// so a source sounds the same from every caller. Denormals appear only in the
// decaying drop and crackle envelopes and the far tails of the strike decays; they
// would cost up to half the time of those sources and never reach an output bit.
struct SynthesisFloatingPointMode
{
    SynthesisFloatingPointMode()
    {
        // Saves the caller's mode before anything is changed, for the destructor to put back.
        std::fegetenv (&saved);
        std::fesetenv (FE_DFL_ENV);
#if SOUND_LIBRARY_HAS_SSE
        // Comes after fesetenv, which resets this register too and would wipe the two bits if the
        // order were reversed.
        _mm_setcsr (_mm_getcsr() | 0x8040u);
#endif
    }

    // Restores the caller's mode on every way out of the scope, including an exception.
    ~SynthesisFloatingPointMode() { std::fesetenv (&saved); }
    // A copy would restore the saved mode a second time, possibly in the middle of a render.
    SynthesisFloatingPointMode (const SynthesisFloatingPointMode&) = delete;
    SynthesisFloatingPointMode& operator= (const SynthesisFloatingPointMode&) = delete;

    std::fenv_t saved;
};
} // namespace

// Renders one source from start to finish and returns its left and right channels at a common peak
// level. The same index gives the same seed and so the same noise.
std::pair<std::vector<float>, std::vector<float>> SoundLibrary::generate (int requested)
{
    const int index = clampIndex (requested);
    // Takes the raw request, which agrees with the clamped index because lengthInFrames puts
    // out-of-range values in the same group as the nearest source.
    const int numFrames = lengthInFrames (requested);
    // Every frame is written once, in order, through plain pointers: a growing vector would
    // test its capacity on every frame.
    std::vector<float> left ((size_t) numFrames), right ((size_t) numFrames);

    // Needs a name: an unnamed temporary would be destroyed at the end of this statement and the
    // render would run in the caller's mode.
    const SynthesisFloatingPointMode floatingPointMode;

    Setup setup;
    setup.index = index;
    setup.numFrames = numFrames;
    // Core sources have no row in sourcePeriods. They get 1, a harmless divisor for the remainder
    // that renderFrames takes on each frame.
    setup.period = index >= numCoreSources ? sourcePeriods[index - numCoreSources] : 1.0f;
    setup.noiseSide = hasNoiseSide (index);
    // The side tone follows the pitch the loader announces; the recipes stay at their written pitch.
    const int transpose = setup.noiseSide ? 0 : sampleNote (index) - 48;
    // Twelve semitones double the ratio. Source 13 has note 24, so the transposition is -24 and
    // the ratio 0.25, which matches the quarter phase in its recipe.
    setup.sideRatio = std::pow (2.0f, (float) transpose / 12.0f);
    setup.left = left.data();
    setup.right = right.data();

    const float peak = synthesise (setup);

    // The running peak starts at 0.001, so the gain never exceeds 620.
    const float gain = 0.62f / peak;
    // Brings the loudest sample of the two channels to 0.62: a peak of 0.31 gives a gain of 2.
    // Both channels share the gain, which keeps their balance.
    for (auto& x : left)
        x *= gain;
    for (auto& x : right)
        x *= gain;

    // Moving hands over the buffers without copying up to 1152000 samples per channel.
    return { std::move (left), std::move (right) };
}
