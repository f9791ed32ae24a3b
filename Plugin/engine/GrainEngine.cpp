#include "engine/GrainEngine.h"

#include "engine/DesignerRuns.h"
#include "engine/Music.h"
#include "engine/Xorshift.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>

#if defined(__GNUC__) && defined(__x86_64__)
 #include <immintrin.h>
 #define GRAIN_ENGINE_WIDE 1
#else
 #define GRAIN_ENGINE_WIDE 0
#endif

namespace
{
constexpr double pi = 3.14159265358979323846;

// Keeps the decaying paths (declick, smoothing filters, silent gain) out of denormal range.
inline float flushTiny (float v) noexcept
{
    return std::abs (v) < 1.0e-20f ? 0.0f : v;
}

// Four floats in one register (GCC and Clang vector extension): the four Catmull-Rom taps of a
// channel are read with one load and weighted with one multiply, and a grain's left and right
// run through its filter and gains together.
typedef float Float4 __attribute__ ((vector_size (16)));
typedef int32_t Int4 __attribute__ ((vector_size (16)));

[[gnu::always_inline]] inline Float4 flushTiny (Float4 v) noexcept
{
    const Int4 keep = (v > 1.0e-20f) | (v < -1.0e-20f);
    return (Float4) ((Int4) v & keep);
}

[[gnu::always_inline]] inline Float4 load4 (const float* p) noexcept
{
    Float4 v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

// Catmull-Rom taps of one fractional frame: the frames i - 1 .. i + 2 around it, wrapped into
// [start, end) by whole lengths, and their weights. Shared by both channels.
struct Taps
{
    Float4 weight;
    int64_t frame[4];
    bool contiguous;

    [[gnu::always_inline]] Taps (double position, int start, int end) noexcept
    {
        const auto i = (int64_t) position;
        const auto t = (float) (position - (double) i);
        frame[0] = i - 1;
        frame[1] = i;
        frame[2] = i + 1;
        frame[3] = i + 2;
        contiguous = frame[0] >= start && frame[3] < end;
        if (! contiguous)
        {
            const int64_t length = (int64_t) end - start;
            for (auto& k : frame)
                if (k < start || k >= end)
                    k = start + ((k - start) % length + length) % length;
        }
        // Weights of y0..y3 as cubics in t, evaluated for all four at once.
        const Float4 c0 = { 0.0f, 1.0f, 0.0f, 0.0f };
        const Float4 c1 = { -0.5f, 0.0f, 0.5f, 0.0f };
        const Float4 c2 = { 1.0f, -2.5f, 2.0f, -0.5f };
        const Float4 c3 = { -0.5f, 1.5f, -1.5f, 0.5f };
        weight = c0 + t * (c1 + t * (c2 + t * c3));
    }

    [[gnu::always_inline]] Float4 frames (const float* x) const noexcept
    {
        if (contiguous)
            return load4 (x + frame[0]);
        return Float4 { x[frame[0]], x[frame[1]], x[frame[2]], x[frame[3]] };
    }

    // Both channels at once, as { left, right, left, right }.
    [[gnu::always_inline]] Float4 read (const float* left, const float* right) const noexcept
    {
        const Float4 l = frames (left) * weight;
        const Float4 r = frames (right) * weight;
        const Float4 pairs = __builtin_shufflevector (l, r, 0, 4, 1, 5) + __builtin_shufflevector (l, r, 2, 6, 3, 7);
        return pairs + __builtin_shufflevector (pairs, pairs, 2, 3, 0, 1);
    }
};

// Either offset of the pair is other than ±0: one test of both bit patterns, signs aside.
inline bool offsetSounds (const float (&offset)[2]) noexcept
{
    uint64_t bits;
    std::memcpy (&bits, offset, sizeof (bits));
    return (bits & 0x7fffffff7fffffffull) != 0;
}

// Runs `work` on `args` in a function of its own: the rarer parts of a per-sample call are kept
// out of line, and with arguments that all ride in registers a caller's last step reaches them
// by a jump, so the common path saves and restores nothing.
template <auto& work, typename... Args>
[[gnu::noinline]] void outOfLine (Args... args) noexcept
{
    work (args...);
}

// A read position moved into [a, b) by whole region lengths.
double wrapIntoRegion (double position, int a, int b) noexcept
{
    if (position < a || position >= b)
    {
        const auto regionLength = (double) (b - a);
        double offset = std::fmod (position - a, regionLength);
        if (offset < 0.0)
            offset += regionLength;
        position = a + offset;
        if (position >= b)  // rounding at the seam
            position = a;
    }
    return position;
}

// What the grains read: the sample and the live ring, each as left and right, and their frames.
struct Sources
{
    const float* channels[2][2];
    int64_t frames[2];

    explicit Sources (const GrainEngine& engine) noexcept
    {
        // Mismatched channel lengths would read past the right channel: play the left on both.
        const auto& sampleRight = engine.sampleRight.size() == engine.sampleLeft.size() ? engine.sampleRight : engine.sampleLeft;
        channels[0][0] = engine.sampleLeft.data();
        channels[0][1] = sampleRight.data();
        channels[1][0] = engine.liveLeft.data();
        channels[1][1] = engine.liveRight.data();
        frames[0] = (int64_t) engine.sampleLeft.size();
        frames[1] = (int64_t) engine.liveLeft.size();
    }
};

double envelopeShape (int e, double x)
{
    switch (e)
    {
        case 0: return 0.5 - 0.5 * std::cos (2.0 * pi * x);
        // Shifted and rescaled so it is exactly 0 at both ends.
        case 1: return std::max (0.0, (std::exp (-18.0 * (x - 0.5) * (x - 0.5)) - 0.011108996) / 0.988891);
        case 2: return 1.0 - std::abs (2.0 * x - 1.0);
        default:  // Tukey window with 20% tapers
            if (x < 0.2)
                return 0.5 - 0.5 * std::cos (pi * x / 0.2);
            if (x > 0.8)
                return 0.5 - 0.5 * std::cos (pi * (1.0 - x) / 0.2);
            return 1.0;
    }
}
}

bool GrainEngine::blockShortcuts = true;

#if GRAIN_ENGINE_WIDE
bool GrainEngine::wideRendering = __builtin_cpu_supports ("avx2");
#else
bool GrainEngine::wideRendering = false;
#endif

void GrainEngine::prepare (double rate)
{
    outputRate = rate;
    const auto frames = (size_t) (liveSeconds * rate);
    liveLeft.assign (frames, 0.0f);
    liveRight.assign (frames, 0.0f);
    liveFrames = (uint64_t) frames;
    gainSmoothing = (float) (1.0 - std::exp (-1.0 / (rate * 0.04)));
    gain = 1.0f;
    gainHeld = false;
    deactivateAll();
    spawnCountdown = 0.0;
    liveWrite = 0;
    liveFilled = 0;
    declick[0] = declick[1] = 0.0f;
    lastOutput[0] = lastOutput[1] = 0.0f;

    for (int e = 0; e < 4; ++e)
    {
        for (int i = 0; i < envelopeSize; ++i)
            envelopes[e][i] = (float) envelopeShape (e, (double) i / envelopeSize);
        envelopes[e][envelopeSize] = 0.0f;
    }
}

void GrainEngine::deactivateAll() noexcept
{
    std::fill (std::begin (slots.active), std::end (slots.active), uint8_t { 0 });
    activeEnd = 0;
    runCount = runRead = 0;
    runGroups = 0;
}

// A slot as a freshly constructed grain.
void GrainEngine::clearSlot (int i) noexcept
{
    const Grain fresh;
    auto& sl = slots;
    sl.position[i] = fresh.position;
    sl.increment[i] = fresh.increment;
    sl.age[i] = fresh.age;
    sl.length[i] = fresh.length;
    sl.envelopeStep[i] = 0.0f;
    sl.envelopeStart[i] = 0;
    sl.gainLeft[i] = fresh.gainLeft;
    sl.gainRight[i] = fresh.gainRight;
    sl.smoothing[i] = fresh.smoothing;
    sl.filteredLeft[i] = sl.filteredRight[i] = 0.0f;
    sl.regionStart[i] = sl.regionEnd[i] = 0;
    sl.active[i] = 0;
    sl.live[i] = 0;
    sl.loopStart[i] = fresh.loopStart;
    sl.loopEnd[i] = fresh.loopEnd;
    sl.frequency[i] = fresh.frequency;
}

GrainEngine::Grain GrainEngine::grain (int i) const noexcept
{
    const auto& sl = slots;
    Grain g;
    g.position = sl.position[i];
    g.increment = sl.increment[i];
    g.age = sl.age[i];
    g.length = sl.length[i];
    g.envelope = sl.envelopeStart[i] / (envelopeSize + 1);
    g.gainLeft = sl.gainLeft[i];
    g.gainRight = sl.gainRight[i];
    g.smoothing = sl.smoothing[i];
    g.filtered[0] = sl.filteredLeft[i];
    g.filtered[1] = sl.filteredRight[i];
    g.active = sl.active[i] != 0;
    g.live = sl.live[i] != 0;
    g.loopStart = sl.loopStart[i];
    g.loopEnd = sl.loopEnd[i];
    g.frequency = sl.frequency[i];
    for (int f = 0; f < SynthDesigner::Voice::numFields; ++f)
        g.voice.field (f) = sl.voicePhases[f][i];
    return g;
}

void GrainEngine::exchangeSample (std::vector<float>& left, std::vector<float>& right, double rate) noexcept
{
    sampleLeft.swap (left);
    sampleRight.swap (right);
    sampleRate = rate;
    declick[0] = lastOutput[0];
    declick[1] = lastOutput[1];
    deactivateAll();
    spawnCountdown = 0.0;
}

void GrainEngine::reseed (uint32_t seed) noexcept
{
    random = seed == 0 ? 1u : seed;
    spawnCountdown = 0.0;
}

void GrainEngine::glideGain (const Settings& s) noexcept
{
    // density x size in seconds is the mean number of overlapping grains. The target only
    // changes with its settings, so the square root is taken when they do.
    const int envelope = std::clamp (s.envelope, 0, 3);
    if (s.gain != gainTargetFor[0] || s.density != gainTargetFor[1] || s.size != gainTargetFor[2] || envelope != gainTargetEnvelope)
    {
        gainTargetFor[0] = s.gain;
        gainTargetFor[1] = s.density;
        gainTargetFor[2] = s.size;
        gainTargetEnvelope = envelope;
        gainTarget = s.gain / std::sqrt (std::max (1.0f, s.density * s.size * 0.001f * overlapFactors[envelope]));
    }
    const float next = flushTiny (gain + (gainTarget - gain) * gainSmoothing);
    gainHeld = next == gain;
    gain = next;
}

void GrainEngine::recordBlock (const float* left, const float* right, int numSamples, const Settings& s) noexcept
{
    lastOutput[0] = lastOutput[1] = 0.0f;
    if (s.freeze || liveLeft.empty() || numSamples <= 0)
        return;
    const auto ringLength = (uint64_t) liveLeft.size();
    for (int n = 0; n < numSamples;)
    {
        // Up to the ring's end, then on from its start.
        const int run = (int) std::min ((uint64_t) (numSamples - n), ringLength - liveWrite);
        float* l = liveLeft.data() + liveWrite;
        float* r = liveRight.data() + liveWrite;
        for (int i = 0; i < run; ++i)
        {
            const float inLeft = left != nullptr ? left[n + i] : 0.0f;
            const float inRight = right != nullptr ? right[n + i] : 0.0f;
            l[i] = std::isfinite (inLeft) ? inLeft : 0.0f;
            r[i] = std::isfinite (inRight) ? inRight : 0.0f;
        }
        n += run;
        liveWrite = liveWrite + (uint64_t) run == ringLength ? 0 : liveWrite + (uint64_t) run;
    }
    liveFilled = std::min (ringLength, liveFilled + (uint64_t) numSamples);
}

void GrainEngine::tick (float inLeft, float inRight, float& outLeft, float& outRight, const Settings& s) noexcept
{
    // The ring records whether or not grains use it; a non-finite input would poison every
    // grain that reads it, so it is recorded as silence.
    // (The steps take what they use as arguments: nothing is captured, so the common path below
    // builds nothing for the full way.)
    static constexpr auto record = [] (GrainEngine& e, float takenLeft, float takenRight, const Settings& set) __attribute__ ((always_inline))
    {
        if (set.freeze)
            return;
        e.liveLeft[e.liveWrite] = std::isfinite (takenLeft) ? takenLeft : 0.0f;
        e.liveRight[e.liveWrite] = std::isfinite (takenRight) ? takenRight : 0.0f;
        e.liveWrite = e.liveWrite + 1 == e.liveFrames ? 0 : e.liveWrite + 1;
        if (e.liveFilled < e.liveFrames)
            ++e.liveFilled;
    };
    // The designer voices' run moves on a row where this sample is the one it expects.
    static constexpr auto rowMovesOn = [] (const GrainEngine& e, const Settings& set) __attribute__ ((always_inline))
    {
        return e.voiceRunCount > 0 && set.sampleInBlock != nullptr && *set.sampleInBlock == e.voiceRunNext
               && e.voiceRunPosition + 1 < e.voiceRunCount && wideRendering && DesignerRuns::enabled;
    };
    // The gain's glide step is left out while it holds and its settings stay: their bits
    // compared at once (equal bits are equal values, NaN aside, and a NaN setting leaves the
    // held gain as it is either way); anything else goes through the full comparison.
    static constexpr auto gainStays = [] (const GrainEngine& e, const Settings& set) __attribute__ ((always_inline))
    {
        static_assert (offsetof (Settings, density) == offsetof (Settings, size) + sizeof (float));
        uint64_t sizeAndDensity, densityAndSize;
        std::memcpy (&sizeAndDensity, reinterpret_cast<const char*> (&set) + offsetof (Settings, size), sizeof (sizeAndDensity));
        std::memcpy (&densityAndSize, &e.gainTargetFor[1], sizeof (densityAndSize));
        uint32_t gainBits, targetBits;
        std::memcpy (&gainBits, &set.gain, sizeof (gainBits));
        std::memcpy (&targetBits, &e.gainTargetFor[0], sizeof (targetBits));
        return e.gainHeld && ((sizeAndDensity << 32) | (sizeAndDensity >> 32)) == densityAndSize && gainBits == targetBits
               && set.envelope == e.gainTargetEnvelope;
    };
    // The sum under the gain, with the declick's offset decaying away.
    static constexpr auto sound = [] (GrainEngine& e, StereoSample sum, float& toLeft, float& toRight) __attribute__ ((always_inline))
    {
        ++e.ticks;
        const float left = sum.left * e.gain + e.declick[0];
        const float right = sum.right * e.gain + e.declick[1];
        if (offsetSounds (e.declick))
        {
            e.declick[0] = flushTiny (e.declick[0] * 0.995f);
            e.declick[1] = flushTiny (e.declick[1] * 0.995f);
        }
        e.lastOutput[0] = toLeft = left;
        e.lastOutput[1] = toRight = right;
    };

    // The rest of a sample handed out from the run whose gain may move: its glide step.
    static constexpr auto aheadInFull = [] (GrainEngine* e, float* toLeft, float* toRight, const Settings* set) __attribute__ ((always_inline))
    {
        e->followGain (*set);
        sound (*e, { e->runSumLeft[e->runRead - 1], e->runSumRight[e->runRead - 1] }, *toLeft, *toRight);
    };
    // The full way: records the input, maybe starts a grain, renders the sounding ones.
    static constexpr auto inFull = [] (GrainEngine* e, float takenLeft, float takenRight, float* toLeft, float* toRight, const Settings* given,
                                       const SynthDesigner::Runtime* voices) __attribute__ ((always_inline))
    {
        auto& en = *e;
        const auto& set = *given;
        if (en.liveLeft.empty())
        {
            *toLeft = *toRight = 0.0f;
            return;
        }
        record (en, takenLeft, takenRight, set);

        en.designer = voices;
        // The voices' row first: a grain starting inside a run renders its voice ahead from it.
        // Inside a run, at the sample expected, it only moves on a row.
        if (en.designer == nullptr)
        {
            en.voiceRunCount = 0;
            en.voiceRunPosition = -1;
        }
        else if (rowMovesOn (en, set))
        {
            ++en.voiceRunPosition;
            ++en.voiceRunNext;
        }
        else
        {
            en.startVoiceRun (set);
        }

        // A closed gate holds the countdown; the fraction is not carried over.
        if (set.gate)
        {
            en.spawnCountdown -= 1.0;
            if (en.spawnCountdown <= 0.0)
            {
                en.spawn (set);
                en.spawnCountdown = std::max (1.0, en.outputRate / std::max (set.density, 1.0f));
            }
        }

        // A run rendered ahead hands out its next sample; without one the sounding grains render
        // now, as a run or as this sample alone.
        StereoSample sum { 0.0f, 0.0f };
        if (en.runRead == en.runCount && en.activeEnd > 0)
        {
            float sumLeft = 0.0f, sumRight = 0.0f;
            const Sources sources (en);
            const int run = en.runLength (set);
            if (run > 1)
                en.renderRun (run, sources.channels, set.speed);
            else if (wideRendering)
                en.renderWide (sources.channels, sources.frames, set.speed, sumLeft, sumRight);
            else
                en.renderScalar (0, en.activeEnd, sources.channels, sources.frames, set.speed, sumLeft, sumRight);

            while (en.activeEnd > 0 && en.slots.active[en.activeEnd - 1] == 0)
                --en.activeEnd;
            sum = { sumLeft, sumRight };
        }
        if (en.runRead < en.runCount)
            en.addAhead (sum.left, sum.right);

        if (! gainStays (en, set))
            en.followGain (set);
        sound (en, sum, *toLeft, *toRight);
    };

    // Inside a run rendered ahead, a sample that starts no grain and finds the designer voices as
    // the last sample left them (their run moving on a row) takes its sum from the run, and the
    // gain's glide step where it moves: the same steps as the full way, which takes the rest.
    // (Without voices the full way's last tick left their run empty already: nothing to clear.)
    const SynthDesigner::Runtime* voices = s.designer != nullptr && s.designer->mix > 0.0f ? s.designer : nullptr;
    const double countdown = s.gate ? spawnCountdown - 1.0 : spawnCountdown;
    if (runRead < runCount && voices == designer && ! (s.gate && countdown <= 0.0)
        && (voices == nullptr || rowMovesOn (*this, s)))
    {
        record (*this, inLeft, inRight, s);
        const int row = runRead++;
        if (voices != nullptr)
        {
            ++voiceRunPosition;
            ++voiceRunNext;
        }
        spawnCountdown = countdown;
        if (! gainStays (*this, s))
            return outOfLine<aheadInFull> (this, &outLeft, &outRight, &s);
        sound (*this, { runSumLeft[row], runSumRight[row] }, outLeft, outRight);
        return;
    }
    return outOfLine<inFull> (this, inLeft, inRight, &outLeft, &outRight, &s, voices);
}

// The designer voices render ahead to the block's end while the layer's runtime holds still
// and its share stays above 0 (it only glides toward a target above 0): each grain's voice
// once per run, from the run's start or from its own, with the bits of sample by sample.
void GrainEngine::startVoiceRun (const Settings& s) noexcept
{
    if (s.sampleInBlock == nullptr || ! wideRendering || ! DesignerRuns::enabled)
    {
        voiceRunCount = 0;
        voiceRunPosition = -1;
        return;
    }
    const int sample = *s.sampleInBlock;
    if (voiceRunCount > 0 && sample == voiceRunNext && voiceRunPosition + 1 < voiceRunCount)
    {
        ++voiceRunPosition;
    }
    else
    {
        voiceRunCount = 0;
        voiceRunPosition = -1;
        const int length = std::min (maxRun, s.blockSamples - sample);
        if (length >= 2 && designer->mixTarget > 0.0f && DesignerRuns::holds (*designer))
        {
            voiceRunCount = length;
            voiceRunPosition = 0;
            std::fill (std::begin (slots.voiceReady), std::end (slots.voiceReady), uint8_t { 0 });
        }
    }
    voiceRunNext = sample + 1;
}

namespace
{
// Renders the run of the grains in `lanes` of the eight slots from `first` on, from row `row` to
// the run's end, for those that have none yet. The starting voices go in one call: the designer
// renders a few one by one over the whole run and many in its eight lanes, and pieces of them
// would only repeat its per-call set-up.
void renderVoiceRuns (GrainEngine::Slots& sl, int first, int lanes, int row, int count, const SynthDesigner::Runtime& designer) noexcept
{
    int starting = 0;
    for (int lane = 0; lane < 8; ++lane)
        if ((lanes & (1 << lane)) != 0 && sl.voiceReady[first + lane] == 0)
            starting |= 1 << lane;
    if (starting == 0)
        return;
    SynthDesigner::renderLanes (&sl.voicePhases[0][first], GrainEngine::maxGrains, sl.frequency + first, starting, designer, count - row,
                                sl.voiceRunLeft[first / 8][row], sl.voiceRunRight[first / 8][row], 8, &sl.voiceLevels[0][first]);
    for (int lane = 0; lane < 8; ++lane)
        if ((starting & (1 << lane)) != 0)
            sl.voiceReady[first + lane] = 1;
}
}

// Each grain exactly as the engine is written out: wrap, envelope, Catmull-Rom taps with the
// loop cross-fade, smoothing filter, gains; then its read position moves on.
void GrainEngine::renderScalar (int first, int count, const float* const sources[2][2], const int64_t sourceFrames[2],
                                float speed, float& sumLeft, float& sumRight) noexcept
{
    for (int slot = first; slot < first + count; ++slot)
    {
        float left, right;
        if (renderSlot (slot, sources, sourceFrames, speed, left, right))
        {
            sumLeft += left;
            sumRight += right;
        }
    }
}

bool GrainEngine::renderSlot (int slot, const float* const sources[2][2], const int64_t sourceFrames[2], float speed,
                              float& left, float& right) noexcept
{
    auto& sl = slots;
    if (sl.active[slot] == 0)
        return false;

    const int source = sl.live[slot] != 0 ? 1 : 0;
    const int a = sl.regionStart[slot];
    const int b = sl.regionEnd[slot];
    if (b - a < 2 || sourceFrames[source] == 0)
    {
        sl.active[slot] = 0;
        return false;
    }

    const double position = wrapIntoRegion (sl.position[slot], a, b);

    const float x = (float) sl.age[slot] * sl.envelopeStep[slot];
    const int i = std::min ((int) x, envelopeSize - 1);
    const float* table = &envelopes[0][0] + sl.envelopeStart[slot];
    const float env = table[i] + (table[i + 1] - table[i]) * (x - (float) i);

    // With the designer's share full the grain's own sound adds nothing: no read, and the
    // smoothing filter waits where it was.
    const bool voiceOnly = designer != nullptr && designer->mix == 1.0f;
    Float4 filtered = { 0.0f, 0.0f, 0.0f, 0.0f };
    if (! voiceOnly)
    {
        const float* l = sources[source][0];
        const float* r = sources[source][1];
        Float4 v = Taps (position, a, b).read (l, r);

        // Over the last 10% of the region (at most 128 frames) fade into the matching point after
        // the region start, so looping grains do not click.
        const double fade = std::min ((b - a) * 0.1, 128.0);
        const double fadeStart = b - fade;
        if (position > fadeStart)
        {
            const auto k = (float) ((position - fadeStart) / fade);
            const Float4 mirror = Taps (a + position - fadeStart, a, b).read (l, r);
            v = v * (1.0f - k) + mirror * k;
        }

        filtered = Float4 { sl.filteredLeft[slot], sl.filteredRight[slot], 0.0f, 0.0f };
        filtered = flushTiny (filtered + sl.smoothing[slot] * (v - filtered));
        sl.filteredLeft[slot] = filtered[0];
        sl.filteredRight[slot] = filtered[1];
    }
    // The designer voice takes over the grain's sound by the layer's share, under the
    // grain's own envelope and pan.
    if (designer != nullptr)
    {
        StereoSample d;
        if (voiceRunPosition >= 0)
        {
            // Inside a run (eight at a time fell back to this path): the voice from it.
            renderVoiceRuns (sl, slot & ~7, 1 << (slot & 7), voiceRunPosition, voiceRunCount, *designer);
            d = { sl.voiceRunLeft[slot / 8][voiceRunPosition][slot % 8], sl.voiceRunRight[slot / 8][voiceRunPosition][slot % 8] };
        }
        else
        {
            SynthDesigner::Voice designerVoice;
            for (int f = 0; f < SynthDesigner::Voice::numFields; ++f)
                designerVoice.field (f) = sl.voicePhases[f][slot];
            d = designerVoice.tick (sl.frequency[slot], *designer);
            for (int f = 0; f < SynthDesigner::Voice::numFields; ++f)
                sl.voicePhases[f][slot] = designerVoice.field (f);
        }
        const Float4 voice = { 0.4f * d.left, 0.4f * d.right, 0.0f, 0.0f };
        if (voiceOnly)
            filtered = voice;
        else
            filtered += designer->mix * (voice - filtered);
    }
    const Float4 gains = { sl.gainLeft[slot], sl.gainRight[slot], 0.0f, 0.0f };
    const Float4 sum = env * filtered * gains;
    left = sum[0];
    right = sum[1];

    sl.position[slot] = position + speed * sl.increment[slot];
    if (++sl.age[slot] >= sl.length[slot])
        sl.active[slot] = 0;
    return true;
}

int GrainEngine::runLength (const Settings& s) const noexcept
{
    // Ahead of the clock only what no later tick can change: a speed that holds, sample grains
    // (the live ring is still being written), and a designer share that holds with its voices
    // rendered ahead (their run's rows), or none that can start to glide.
    // Ticks left in the caller's block, this one included (none once past its end).
    const int64_t blockRemaining = blockEnd - ticks;
    if (! wideRendering || blockRemaining < 2 || ! s.speedHolds || s.liveInput || sampleLeft.size() < 4)
        return 1;
    int limit = (int) std::min<int64_t> (blockRemaining, maxRun);
    if (designer != nullptr)
    {
        if (voiceRunPosition < 0 || designer->mix != designer->mixTarget)
            return 1;
        limit = std::min (limit, voiceRunCount - voiceRunPosition);
    }
    else if (s.designer != nullptr && ! s.designer->resting())
    {
        return 1;
    }
    // Eight slots' flags at a time; none is set at or above activeEnd.
    for (int first = 0; first < activeEnd; first += 8)
    {
        uint64_t active, live;
        std::memcpy (&active, slots.active + first, sizeof (active));
        std::memcpy (&live, slots.live + first, sizeof (live));
        if ((active & live) != 0)
            return 1;
    }
    return limit;
}

void GrainEngine::renderRun (int count, const float* const sources[2][2], float speed) noexcept
{
    runCount = count;
    runRead = 0;
    runGroups = 0;
    for (int first = 0; first < activeEnd; first += 8)
    {
        // Each slot's flag (0 or 1) to its lane's bit: the multiply moves byte k's bit to bit
        // 56 + k and every other product out of the top byte, without carries.
        uint64_t flags;
        std::memcpy (&flags, slots.active + first, sizeof (flags));
        const auto lanes = (int) ((flags * 0x0102040810204080ull) >> 56);
        if (lanes != 0)
        {
            runGroups |= 1u << (first / 8);
            renderRunEight (first, lanes, count, sources, speed);
        }
    }
    sumAhead (0);
}

void GrainEngine::renderAhead (int slot, const float* const sources[2][2], const int64_t sourceFrames[2], float speed) noexcept
{
    const int first = slot & ~7;
    const uint32_t group = 1u << (slot / 8);
    if ((runGroups & group) == 0)
    {
        runGroups |= group;
        for (int t = runRead; t < runCount; ++t)
        {
            std::fill (std::begin (runLeft[first / 8][t]), std::end (runLeft[first / 8][t]), 0.0f);
            std::fill (std::begin (runRight[first / 8][t]), std::end (runRight[first / 8][t]), 0.0f);
        }
    }
    // Sample t of the run takes its designer voice from the voices' row t samples on.
    const int voiceRow = voiceRunPosition;
    for (int t = runRead; t < runCount; ++t)
    {
        float left = 0.0f, right = 0.0f;
        if (slots.active[slot] != 0)
        {
            if (voiceRow >= 0)
                voiceRunPosition = voiceRow + (t - runRead);
            renderSlot (slot, sources, sourceFrames, speed, left, right);
            if (slots.active[slot] == 0)
                freeFrom[slot] = ticks + (t - runRead) + 1;
        }
        runLeft[slot / 8][t][slot % 8] = left;
        runRight[slot / 8][t][slot % 8] = right;
    }
    voiceRunPosition = voiceRow;
}

// One sample of the run: the sum sumAhead took of it (the tick's sum is 0 until here).
void GrainEngine::addAhead (float& sumLeft, float& sumRight) noexcept
{
    sumLeft = runSumLeft[runRead];
    sumRight = runSumRight[runRead];
    ++runRead;
}

// Each sample's sum starts at 0 and adds the rendered groups' slots one by one in slot order,
// as renderWide adds them. Eight samples go at once: their rows of a group are transposed so
// that each slot's eight samples form one vector, and the vectors are added slot by slot, which
// adds every sample's values in the same order as one at a time.
#if GRAIN_ENGINE_WIDE
__attribute__ ((target ("avx2")))
#endif
void GrainEngine::sumAhead (int from) noexcept
{
#if GRAIN_ENGINE_WIDE
    const auto sumRows = [this] (const float (*rows)[maxRun][8], int first, float* sums) __attribute__ ((target ("avx2"), always_inline))
    {
        __m256 sum = _mm256_setzero_ps();
        for (uint32_t rendered = runGroups; rendered != 0; rendered &= rendered - 1)
        {
            const auto* group = rows[__builtin_ctz (rendered)];
            __m256 r[8];
            for (int k = 0; k < 8; ++k)
                r[k] = _mm256_load_ps (group[first + k]);
            const __m256 t0 = _mm256_unpacklo_ps (r[0], r[1]), t1 = _mm256_unpackhi_ps (r[0], r[1]);
            const __m256 t2 = _mm256_unpacklo_ps (r[2], r[3]), t3 = _mm256_unpackhi_ps (r[2], r[3]);
            const __m256 t4 = _mm256_unpacklo_ps (r[4], r[5]), t5 = _mm256_unpackhi_ps (r[4], r[5]);
            const __m256 t6 = _mm256_unpacklo_ps (r[6], r[7]), t7 = _mm256_unpackhi_ps (r[6], r[7]);
            const __m256 s0 = _mm256_shuffle_ps (t0, t2, 0x44), s1 = _mm256_shuffle_ps (t0, t2, 0xee);
            const __m256 s2 = _mm256_shuffle_ps (t1, t3, 0x44), s3 = _mm256_shuffle_ps (t1, t3, 0xee);
            const __m256 s4 = _mm256_shuffle_ps (t4, t6, 0x44), s5 = _mm256_shuffle_ps (t4, t6, 0xee);
            const __m256 s6 = _mm256_shuffle_ps (t5, t7, 0x44), s7 = _mm256_shuffle_ps (t5, t7, 0xee);
            // Slot k of the group over the eight samples, slots in order.
            sum = _mm256_add_ps (sum, _mm256_permute2f128_ps (s0, s4, 0x20));
            sum = _mm256_add_ps (sum, _mm256_permute2f128_ps (s1, s5, 0x20));
            sum = _mm256_add_ps (sum, _mm256_permute2f128_ps (s2, s6, 0x20));
            sum = _mm256_add_ps (sum, _mm256_permute2f128_ps (s3, s7, 0x20));
            sum = _mm256_add_ps (sum, _mm256_permute2f128_ps (s0, s4, 0x31));
            sum = _mm256_add_ps (sum, _mm256_permute2f128_ps (s1, s5, 0x31));
            sum = _mm256_add_ps (sum, _mm256_permute2f128_ps (s2, s6, 0x31));
            sum = _mm256_add_ps (sum, _mm256_permute2f128_ps (s3, s7, 0x31));
        }
        _mm256_store_ps (sums + first, sum);
    };
    // Whole groups of eight samples (maxRun is a multiple of eight); samples past the run's end
    // get sums nobody reads.
    static_assert (maxRun % 8 == 0);
    for (int first = from & ~7; first < runCount; first += 8)
    {
        sumRows (runLeft, first, runSumLeft);
        sumRows (runRight, first, runSumRight);
    }
#else
    for (int t = from; t < runCount; ++t)
    {
        float l = 0.0f, r = 0.0f;
        for (uint32_t rendered = runGroups; rendered != 0; rendered &= rendered - 1)
        {
            const int group = __builtin_ctz (rendered);
            for (int k = 0; k < 8; ++k)
            {
                l += runLeft[group][t][k];
                r += runRight[group][t][k];
            }
        }
        runSumLeft[t] = l;
        runSumRight[t] = r;
    }
#endif
}

void GrainEngine::spawn (const Settings& s) noexcept
{
    if (s.liveInput ? liveFilled < (uint64_t) minLiveFrames : sampleLeft.size() < 4)
        return;

    // A slot whose grain ended in a run rendered ahead is free from the tick after its last sample.
    int slot = 0;
    while (slot < maxGrains && (slots.active[slot] != 0 || freeFrom[slot] > ticks))
        ++slot;
    if (slot == maxGrains)
        return;  // nothing is stolen

    // The grain is built in a record and stored in the slot only once it starts.
    clearSlot (slot);
    Grain g;
    g.live = s.liveInput;
    g.envelope = std::clamp (s.envelope, 0, 3);
    g.length = std::max (16, (int) (std::clamp (s.size, 10.0f, 2000.0f) * outputRate * 0.001));

    // Draw order is fixed: pitch, reverse, position, pan.
    float note = s.pitch + (2.0f * Xorshift::uniform (random) - 1.0f) * s.pitchScatter;
    if (s.harmonic)
        note = Music::quantize (note + (float) s.sampleNote, s.root, s.scale) - (float) s.sampleNote;
    note += (float) s.sampleNote;

    if (s.rangeOn)
    {
        int shift = 0;
        if (! Music::rangeShift (note, s.rangeLow, s.rangeHigh, shift))
            return;
        note += (float) shift;
    }

    if (! (note >= -999.0f))  // also refuses a NaN note
        return;
    g.frequency = 440.0f * std::exp2 ((note - 69.0f) / 12.0f);

    g.increment = std::exp2 ((note - (float) s.sampleNote) / 12.0) * (g.live ? 1.0 : sampleRate / outputRate);
    if (s.reverse > Xorshift::uniform (random))
        g.increment = -g.increment;

    const double p = std::clamp ((double) s.position + (2.0 * Xorshift::uniform (random) - 1.0) * s.scatter, 0.0, 1.0);

    if (g.live)
    {
        const double span = (1.0 + std::abs (g.increment)) * g.length;  // frames the grain may cover
        if (minLiveFrames + span >= (double) liveFilled)
            return;

        // Signed arithmetic: right after the write head wraps the start lies below 0 and must
        // wrap back by the ring length. A forward grain starts far enough behind the write head
        // not to overtake it; p = 0 reads the most recent audio, p = 1 the oldest.
        const auto ringLength = (int64_t) liveLeft.size();
        int64_t start = (int64_t) liveWrite - 32 - (g.increment > 0.0 ? (int64_t) span : 0)
                        - (int64_t) (p * ((double) liveFilled - span - minLiveFrames));
        while (start < 0)
            start += ringLength;
        g.position = (double) start;
        g.loopStart = 0.0;
        g.loopEnd = (double) ringLength;
    }
    else
    {
        const auto frames = (double) sampleLeft.size();
        const double s0 = std::clamp (std::min ((double) s.trimStart, (double) s.trimEnd - 0.001), 0.0, 0.999);
        const double e0 = std::clamp ((double) s.trimEnd, s0 + 0.001, 1.0);
        g.loopStart = std::floor (s0 * frames);
        g.loopEnd = std::min (frames, std::max (std::floor (e0 * frames), g.loopStart + 2.0));
        if (g.loopEnd - g.loopStart < 2.0)
            return;
        g.position = g.loopStart + (g.loopEnd - g.loopStart - 1.0) * p;
    }

    // Equal-power pan; q is clamped so a spread above 1 cannot take a root of a negative.
    const float q = std::clamp ((2.0f * Xorshift::uniform (random) - 1.0f) * s.spread, -1.0f, 1.0f);
    g.gainLeft = s.velocity * std::sqrt ((1.0f - q) * 0.5f);
    g.gainRight = s.velocity * std::sqrt ((1.0f + q) * 0.5f);

    // Grains read faster than one frame per sample are smoothed in proportion.
    g.smoothing = (float) std::min (1.0, 1.0 / std::max (1.0, std::abs (g.increment)));

    auto& sl = slots;
    sl.position[slot] = g.position;
    sl.increment[slot] = g.increment;
    sl.age[slot] = 0;
    sl.length[slot] = g.length;
    sl.envelopeStep[slot] = (float) envelopeSize / (float) g.length;
    sl.envelopeStart[slot] = g.envelope * (envelopeSize + 1);
    sl.gainLeft[slot] = g.gainLeft;
    sl.gainRight[slot] = g.gainRight;
    sl.smoothing[slot] = g.smoothing;
    sl.regionStart[slot] = (int) g.loopStart;
    sl.regionEnd[slot] = (int) g.loopEnd;
    sl.live[slot] = g.live ? 1 : 0;
    sl.loopStart[slot] = g.loopStart;
    sl.loopEnd[slot] = g.loopEnd;
    sl.frequency[slot] = g.frequency;
    sl.voiceReady[slot] = 0;
    g.voice.start();
    for (int f = 0; f < SynthDesigner::Voice::numFields; ++f)
        sl.voicePhases[f][slot] = g.voice.field (f);
    sl.active[slot] = 1;
    activeEnd = std::max (activeEnd, slot + 1);

    // Inside a run the grain's samples up to the run's end are rendered now, from this one on.
    if (runRead < runCount)
    {
        const Sources sources (*this);
        renderAhead (slot, sources.channels, sources.frames, s.speed);
        sumAhead (runRead);
    }
}

#if GRAIN_ENGINE_WIDE
// Vectors are passed and returned only between these inline helpers of one file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
namespace
{
// One bit per slot whose byte flag is set, for eight slots.
__attribute__ ((target ("avx2"))) inline int bytesToLanes (const uint8_t* flags) noexcept
{
    const __m256i wide = _mm256_cvtepu8_epi32 (_mm_loadl_epi64 ((const __m128i*) flags));
    return _mm256_movemask_ps (_mm256_castsi256_ps (_mm256_cmpgt_epi32 (wide, _mm256_setzero_si256())));
}

// One bit per lane of p outside [lo, hi).
__attribute__ ((target ("avx2"))) inline int outside (__m256d p, __m256d lo, __m256d hi) noexcept
{
    return _mm256_movemask_pd (_mm256_or_pd (_mm256_cmp_pd (p, lo, _CMP_LT_OQ), _mm256_cmp_pd (p, hi, _CMP_GE_OQ)));
}

// The grains' smoothing filter step; magnitudes below 1e-20 become 0.
__attribute__ ((target ("avx2"))) inline __m256 smoothEight (__m256 state, __m256 in, __m256 smoothing) noexcept
{
    const __m256 next = _mm256_add_ps (state, _mm256_mul_ps (smoothing, _mm256_sub_ps (in, state)));
    const __m256 keep = _mm256_or_ps (_mm256_cmp_ps (next, _mm256_set1_ps (1.0e-20f), _CMP_GT_OQ),
                                      _mm256_cmp_ps (next, _mm256_set1_ps (-1.0e-20f), _CMP_LT_OQ));
    return _mm256_and_ps (next, keep);
}

// All ones in each lane whose bit is set in `lanes`.
__attribute__ ((target ("avx2"))) inline __m256i laneMask (int lanes) noexcept
{
    const __m256i bits = _mm256_setr_epi32 (1, 2, 4, 8, 16, 32, 64, 128);
    return _mm256_cmpeq_epi32 (_mm256_and_si256 (_mm256_set1_epi32 (lanes), bits), bits);
}

// Eight grains' Catmull-Rom reads of both channels at the fractional frames in `position`
// (two halves of four), each lane computing what Taps computes for one grain.
struct EightTaps
{
    __m256 left, right;
};

// `mask` holds all ones in the lanes of `lanes`; the others read nothing and give 0. `mayWrap`
// false: the caller knows every lane's frames lie inside [a, b).
__attribute__ ((target ("avx2"))) inline EightTaps readEight (__m256d p0, __m256d p1, __m256i a, __m256i b,
                                                               int lanes, __m256i mask, const float* leftChannel,
                                                               const float* rightChannel, bool mayWrap = true) noexcept
{
    const __m128i i0 = _mm256_cvttpd_epi32 (p0);
    const __m128i i1 = _mm256_cvttpd_epi32 (p1);
    const __m256i i = _mm256_set_m128i (i1, i0);
    const __m128 t0 = _mm256_cvtpd_ps (_mm256_sub_pd (p0, _mm256_cvtepi32_pd (i0)));
    const __m128 t1 = _mm256_cvtpd_ps (_mm256_sub_pd (p1, _mm256_cvtepi32_pd (i1)));
    const __m256 t = _mm256_set_m128 (t1, t0);

    // Frames i - 1 .. i + 2; where one leaves [a, b) (near the region's ends) the lane's four
    // frames wrap by whole lengths as Taps wraps them.
    __m256i frame[4];
    for (int k = 0; k < 4; ++k)
        frame[k] = _mm256_add_epi32 (i, _mm256_set1_epi32 (k - 1));
    const __m256i below = _mm256_cmpgt_epi32 (a, frame[0]);
    const __m256i beyond = _mm256_cmpgt_epi32 (frame[3], _mm256_sub_epi32 (b, _mm256_set1_epi32 (1)));
    const int wrapped = mayWrap ? _mm256_movemask_ps (_mm256_castsi256_ps (_mm256_or_si256 (below, beyond))) & lanes : 0;
    if (wrapped != 0)
    {
        alignas (32) int32_t frames[4][8], starts[8], ends[8];
        for (int k = 0; k < 4; ++k)
            _mm256_store_si256 ((__m256i*) frames[k], frame[k]);
        _mm256_store_si256 ((__m256i*) starts, a);
        _mm256_store_si256 ((__m256i*) ends, b);
        for (int lane = 0; lane < 8; ++lane)
        {
            if ((wrapped & (1 << lane)) == 0)
                continue;
            const int64_t start = starts[lane], length = (int64_t) ends[lane] - start;
            for (auto& f : frames)
            {
                const int64_t k = f[lane];
                if (k < start || k >= start + length)
                    f[lane] = (int32_t) (start + ((k - start) % length + length) % length);
            }
        }
        for (int k = 0; k < 4; ++k)
            frame[k] = _mm256_load_si256 ((const __m256i*) frames[k]);
    }

    // Weights of y0..y3 as cubics in t: c0 + t (c1 + t (c2 + t c3)) per tap, as Taps evaluates them,
    // with each 0 + x left out: it can only turn a -0 into +0, and a weight's zero sign reaches no
    // bit of the sound (the sums it enters are ±0 only when all their terms are, and the
    // smoothing filter, which every read goes through, gives +0 for either).
    static constexpr float c[4][4] = { { 0.0f, -0.5f, 1.0f, -0.5f }, { 1.0f, 0.0f, -2.5f, 1.5f },
                                       { 0.0f, 0.5f, 2.0f, -1.5f }, { 0.0f, 0.0f, -0.5f, 0.5f } };
    const auto plus = [] (float constant, __m256 x) __attribute__ ((target ("avx2"), always_inline))
    {
        return constant == 0.0f ? x : _mm256_add_ps (_mm256_set1_ps (constant), x);
    };
    __m256 productLeft[4], productRight[4];
    for (int k = 0; k < 4; ++k)
    {
        __m256 w = plus (c[k][2], _mm256_mul_ps (t, _mm256_set1_ps (c[k][3])));
        w = plus (c[k][1], _mm256_mul_ps (t, w));
        w = plus (c[k][0], _mm256_mul_ps (t, w));
        // Inactive lanes may hold any frame: they read none.
        const __m256 zero = _mm256_setzero_ps(), read = _mm256_castsi256_ps (mask);
        productLeft[k] = _mm256_mul_ps (_mm256_mask_i32gather_ps (zero, leftChannel, frame[k], read, 4), w);
        productRight[k] = _mm256_mul_ps (_mm256_mask_i32gather_ps (zero, rightChannel, frame[k], read, 4), w);
    }
    return { _mm256_add_ps (_mm256_add_ps (productLeft[0], productLeft[2]), _mm256_add_ps (productLeft[1], productLeft[3])),
             _mm256_add_ps (_mm256_add_ps (productRight[0], productRight[2]), _mm256_add_ps (productRight[1], productRight[3])) };
}

// The lanes in `fading` blend into the matching point after the region start, by how far they
// are into the loop's cross-fade.
__attribute__ ((target ("avx2"), always_inline)) inline void crossFadeEight (EightTaps& v, int fading, __m256d p0, __m256d p1,
                                                                              __m256d a0, __m256d a1, __m256d fadeStart0,
                                                                              __m256d fadeStart1, __m256d fade0, __m256d fade1,
                                                                              __m256i a, __m256i b, const float* leftChannel,
                                                                              const float* rightChannel) noexcept
{
    const __m256 k = _mm256_set_m128 (_mm256_cvtpd_ps (_mm256_div_pd (_mm256_sub_pd (p1, fadeStart1), fade1)),
                                      _mm256_cvtpd_ps (_mm256_div_pd (_mm256_sub_pd (p0, fadeStart0), fade0)));
    const __m256d m0 = _mm256_sub_pd (_mm256_add_pd (a0, p0), fadeStart0);
    const __m256d m1 = _mm256_sub_pd (_mm256_add_pd (a1, p1), fadeStart1);
    const __m256i fadingMask = laneMask (fading);
    const EightTaps mirror = readEight (m0, m1, a, b, fading, fadingMask, leftChannel, rightChannel);
    const __m256 keep = _mm256_sub_ps (_mm256_set1_ps (1.0f), k);
    const __m256 blend = _mm256_castsi256_ps (fadingMask);
    v.left = _mm256_blendv_ps (v.left, _mm256_add_ps (_mm256_mul_ps (v.left, keep), _mm256_mul_ps (mirror.left, k)), blend);
    v.right = _mm256_blendv_ps (v.right, _mm256_add_ps (_mm256_mul_ps (v.right, keep), _mm256_mul_ps (mirror.right, k)), blend);
}
}
#pragma GCC diagnostic pop
#endif

// The slots eight at a time, lane for lane the arithmetic of renderScalar, summed into the
// output in slot order. A group whose grains read different sources takes the scalar path.
#if GRAIN_ENGINE_WIDE
__attribute__ ((target ("avx2")))
#endif
void GrainEngine::renderWide (const float* const sources[2][2], const int64_t sourceFrames[2], float speed,
                              float& sumLeft, float& sumRight) noexcept
{
#if GRAIN_ENGINE_WIDE
    for (int first = 0; first < activeEnd; first += 8)
    {
        const int lanes = bytesToLanes (slots.active + first);
        if (lanes != 0)
            renderEight (first, lanes, sources, sourceFrames, speed, sumLeft, sumRight);
    }
#else
    renderScalar (0, activeEnd, sources, sourceFrames, speed, sumLeft, sumRight);
#endif
}

#if GRAIN_ENGINE_WIDE
__attribute__ ((target ("avx2"), always_inline)) inline void GrainEngine::renderEight (
    int first, int lanes, const float* const sources[2][2], const int64_t sourceFrames[2], float speed,
    float& sumLeft, float& sumRight) noexcept
{
    auto& sl = slots;
    const int liveLanes = bytesToLanes (sl.live + first) & lanes;
    const int source = liveLanes != 0 ? 1 : 0;
    const __m256i a = _mm256_load_si256 ((const __m256i*) (sl.regionStart + first));
    const __m256i b = _mm256_load_si256 ((const __m256i*) (sl.regionEnd + first));
    const int shortRegions = _mm256_movemask_ps (_mm256_castsi256_ps (_mm256_cmpgt_epi32 (_mm256_set1_epi32 (2), _mm256_sub_epi32 (b, a))));
    if ((liveLanes != 0 && liveLanes != lanes) || sourceFrames[source] == 0 || (shortRegions & lanes) != 0)
    {
        renderScalar (first, 8, sources, sourceFrames, speed, sumLeft, sumRight);
        return;
    }

    // Read positions outside the region wrap back into it first (a looping grain's seam).
    const __m256d a0 = _mm256_cvtepi32_pd (_mm256_castsi256_si128 (a)), a1 = _mm256_cvtepi32_pd (_mm256_extracti128_si256 (a, 1));
    const __m256d b0 = _mm256_cvtepi32_pd (_mm256_castsi256_si128 (b)), b1 = _mm256_cvtepi32_pd (_mm256_extracti128_si256 (b, 1));
    __m256d p0 = _mm256_load_pd (sl.position + first), p1 = _mm256_load_pd (sl.position + first + 4);
    const int wrapping = (outside (p0, a0, b0) | (outside (p1, a1, b1) << 4)) & lanes;
    if (wrapping != 0)
    {
        for (int lane = 0; lane < 8; ++lane)
            if ((wrapping & (1 << lane)) != 0)
                sl.position[first + lane] = wrapIntoRegion (sl.position[first + lane], sl.regionStart[first + lane], sl.regionEnd[first + lane]);
        p0 = _mm256_load_pd (sl.position + first);
        p1 = _mm256_load_pd (sl.position + first + 4);
    }

    // Envelope: x = age x step; linear between table[i] and table[i + 1], i = min(x, 2047).
    const __m256i age = _mm256_load_si256 ((const __m256i*) (sl.age + first));
    const __m256 x = _mm256_mul_ps (_mm256_cvtepi32_ps (age), _mm256_load_ps (sl.envelopeStep + first));
    const __m256i whole = _mm256_min_epi32 (_mm256_cvttps_epi32 (x), _mm256_set1_epi32 (envelopeSize - 1));
    const __m256i entry = _mm256_add_epi32 (_mm256_load_si256 ((const __m256i*) (sl.envelopeStart + first)), whole);
    const __m256i lanesMask = laneMask (lanes);
    const __m256 active = _mm256_castsi256_ps (lanesMask);
    const __m256 e0 = _mm256_mask_i32gather_ps (_mm256_setzero_ps(), &envelopes[0][0], entry, active, 4);
    const __m256 e1 = _mm256_mask_i32gather_ps (_mm256_setzero_ps(), &envelopes[0][0] + 1, entry, active, 4);
    const __m256 env = _mm256_add_ps (e0, _mm256_mul_ps (_mm256_sub_ps (e1, e0), _mm256_sub_ps (x, _mm256_cvtepi32_ps (whole))));

    // With the designer's share full the grains' own sound adds nothing: no read, and the
    // smoothing filter waits where it was.
    const bool voiceOnly = designer != nullptr && designer->mix == 1.0f;
    __m256 soundLeft = _mm256_setzero_ps(), soundRight = _mm256_setzero_ps();
    if (! voiceOnly)
    {
        const float* leftChannel = sources[source][0];
        const float* rightChannel = sources[source][1];
        EightTaps v = readEight (p0, p1, a, b, lanes, lanesMask, leftChannel, rightChannel);

        // Loop cross-fade over the last 10% of the region (at most 128 frames).
        const __m256d tenth = _mm256_set1_pd (0.1), most = _mm256_set1_pd (128.0);
        const __m256d fade0 = _mm256_min_pd (_mm256_mul_pd (_mm256_cvtepi32_pd (_mm256_castsi256_si128 (_mm256_sub_epi32 (b, a))), tenth), most);
        const __m256d fade1 = _mm256_min_pd (_mm256_mul_pd (_mm256_cvtepi32_pd (_mm256_extracti128_si256 (_mm256_sub_epi32 (b, a), 1)), tenth), most);
        const __m256d fadeStart0 = _mm256_sub_pd (b0, fade0), fadeStart1 = _mm256_sub_pd (b1, fade1);
        const __m256d inFade0 = _mm256_cmp_pd (p0, fadeStart0, _CMP_GT_OQ), inFade1 = _mm256_cmp_pd (p1, fadeStart1, _CMP_GT_OQ);
        const int fading = (_mm256_movemask_pd (inFade0) | (_mm256_movemask_pd (inFade1) << 4)) & lanes;
        if (fading != 0)
        {
            crossFadeEight (v, fading, p0, p1, a0, a1, fadeStart0, fadeStart1, fade0, fade1, a, b, leftChannel, rightChannel);
        }

        // Smoothing filter (magnitudes below 1e-20 become 0), envelope and gains.
        const __m256 smoothing = _mm256_load_ps (sl.smoothing + first);
        const __m256 filteredLeft = smoothEight (_mm256_load_ps (sl.filteredLeft + first), v.left, smoothing);
        const __m256 filteredRight = smoothEight (_mm256_load_ps (sl.filteredRight + first), v.right, smoothing);
        _mm256_store_ps (sl.filteredLeft + first, _mm256_blendv_ps (_mm256_load_ps (sl.filteredLeft + first), filteredLeft, active));
        _mm256_store_ps (sl.filteredRight + first, _mm256_blendv_ps (_mm256_load_ps (sl.filteredRight + first), filteredRight, active));
        soundLeft = filteredLeft;
        soundRight = filteredRight;
    }

    // The designer voices take over the grains' sound by the layer's share, under each grain's
    // own envelope and pan.
    if (designer != nullptr)
    {
        alignas (32) float voiceLeft[8], voiceRight[8];
        const float* fromLeft = voiceLeft;
        const float* fromRight = voiceRight;
        if (voiceRunPosition >= 0)
        {
            // Idle lanes read what their slot last rendered: finite, and masked out below.
            renderVoiceRuns (sl, first, lanes, voiceRunPosition, voiceRunCount, *designer);
            fromLeft = sl.voiceRunLeft[first / 8][voiceRunPosition];
            fromRight = sl.voiceRunRight[first / 8][voiceRunPosition];
        }
        else
        {
            SynthDesigner::tickLanes (&sl.voicePhases[0][first], maxGrains, sl.frequency + first, lanes, *designer, voiceLeft, voiceRight,
                                      &sl.voiceLevels[0][first]);
        }
        const __m256 share = _mm256_set1_ps (0.4f);
        const __m256 voiceL = _mm256_mul_ps (share, _mm256_load_ps (fromLeft)), voiceR = _mm256_mul_ps (share, _mm256_load_ps (fromRight));
        if (voiceOnly)
        {
            soundLeft = voiceL;
            soundRight = voiceR;
        }
        else
        {
            const __m256 mix = _mm256_set1_ps (designer->mix);
            soundLeft = _mm256_add_ps (soundLeft, _mm256_mul_ps (mix, _mm256_sub_ps (voiceL, soundLeft)));
            soundRight = _mm256_add_ps (soundRight, _mm256_mul_ps (mix, _mm256_sub_ps (voiceR, soundRight)));
        }
    }

    // Added one by one in slot order, as the scalar path adds them; idle lanes add exact zeros.
    // Left and right ride as a pair in lanes 0 and 1 (lanes 2 and 3 carry values never read).
    const __m256 outLeft = _mm256_and_ps (_mm256_mul_ps (_mm256_mul_ps (env, soundLeft), _mm256_load_ps (sl.gainLeft + first)), active);
    const __m256 outRight = _mm256_and_ps (_mm256_mul_ps (_mm256_mul_ps (env, soundRight), _mm256_load_ps (sl.gainRight + first)), active);
    const __m256 pairsLow = _mm256_unpacklo_ps (outLeft, outRight);   // slots 0, 1 | 4, 5
    const __m256 pairsHigh = _mm256_unpackhi_ps (outLeft, outRight);  // slots 2, 3 | 6, 7
    const __m128 pairs[4] = { _mm256_castps256_ps128 (pairsLow), _mm256_castps256_ps128 (pairsHigh),
                              _mm256_extractf128_ps (pairsLow, 1), _mm256_extractf128_ps (pairsHigh, 1) };
    __m128 sums = _mm_setr_ps (sumLeft, sumRight, 0.0f, 0.0f);
    for (const __m128 pair : pairs)
    {
        sums = _mm_add_ps (sums, pair);
        sums = _mm_add_ps (sums, _mm_movehl_ps (pair, pair));
    }
    sumLeft = _mm_cvtss_f32 (sums);
    sumRight = _mm_cvtss_f32 (_mm_shuffle_ps (sums, sums, 1));

    // Read positions move on; a grain whose age reaches its length ends.
    const __m256d step = _mm256_set1_pd ((double) speed);
    const __m256d moved0 = _mm256_add_pd (p0, _mm256_mul_pd (step, _mm256_load_pd (sl.increment + first)));
    const __m256d moved1 = _mm256_add_pd (p1, _mm256_mul_pd (step, _mm256_load_pd (sl.increment + first + 4)));
    const __m256i wide = laneMask (lanes);
    const __m256d active0 = _mm256_castsi256_pd (_mm256_cvtepi32_epi64 (_mm256_castsi256_si128 (wide)));
    const __m256d active1 = _mm256_castsi256_pd (_mm256_cvtepi32_epi64 (_mm256_extracti128_si256 (wide, 1)));
    _mm256_store_pd (sl.position + first, _mm256_blendv_pd (p0, moved0, active0));
    _mm256_store_pd (sl.position + first + 4, _mm256_blendv_pd (p1, moved1, active1));
    const __m256i older = _mm256_sub_epi32 (age, wide);  // -1 in active lanes: one sample older
    _mm256_store_si256 ((__m256i*) (sl.age + first), older);
    const __m256i length = _mm256_load_si256 ((const __m256i*) (sl.length + first));
    const int ended = _mm256_movemask_ps (_mm256_castsi256_ps (_mm256_cmpgt_epi32 (length, older))) ^ 0xff;
    for (int rest = ended & lanes; rest != 0; rest &= rest - 1)
        sl.active[first + __builtin_ctz ((unsigned) rest)] = 0;
}
#endif

// Eight slots over the run's samples, lane for lane the arithmetic of renderEight with each
// grain's position, age and filter held in registers and its per-grain values taken once. Each
// sample's products go to the run's rows (0 for a lane that does not sound) instead of the sum.
#if GRAIN_ENGINE_WIDE
__attribute__ ((target ("avx2")))
#endif
void GrainEngine::renderRunEight (int first, int lanes, int count, const float* const sources[2][2], float speed) noexcept
{
    auto& sl = slots;
#if GRAIN_ENGINE_WIDE
    const __m256i a = _mm256_load_si256 ((const __m256i*) (sl.regionStart + first));
    const __m256i b = _mm256_load_si256 ((const __m256i*) (sl.regionEnd + first));
    const int shortRegions = _mm256_movemask_ps (_mm256_castsi256_ps (_mm256_cmpgt_epi32 (_mm256_set1_epi32 (2), _mm256_sub_epi32 (b, a))));
    if ((bytesToLanes (sl.live + first) & lanes) == 0 && (shortRegions & lanes) == 0)
    {
        const float* leftChannel = sources[0][0];
        const float* rightChannel = sources[0][1];
        const __m256d a0 = _mm256_cvtepi32_pd (_mm256_castsi256_si128 (a)), a1 = _mm256_cvtepi32_pd (_mm256_extracti128_si256 (a, 1));
        const __m256d b0 = _mm256_cvtepi32_pd (_mm256_castsi256_si128 (b)), b1 = _mm256_cvtepi32_pd (_mm256_extracti128_si256 (b, 1));
        const __m256d tenth = _mm256_set1_pd (0.1), most = _mm256_set1_pd (128.0);
        const __m256d fade0 = _mm256_min_pd (_mm256_mul_pd (_mm256_cvtepi32_pd (_mm256_castsi256_si128 (_mm256_sub_epi32 (b, a))), tenth), most);
        const __m256d fade1 = _mm256_min_pd (_mm256_mul_pd (_mm256_cvtepi32_pd (_mm256_extracti128_si256 (_mm256_sub_epi32 (b, a), 1)), tenth), most);
        const __m256d fadeStart0 = _mm256_sub_pd (b0, fade0), fadeStart1 = _mm256_sub_pd (b1, fade1);
        const __m256d step = _mm256_set1_pd ((double) speed);
        const __m256d move0 = _mm256_mul_pd (step, _mm256_load_pd (sl.increment + first));
        const __m256d move1 = _mm256_mul_pd (step, _mm256_load_pd (sl.increment + first + 4));
        const __m256 envelopeStep = _mm256_load_ps (sl.envelopeStep + first);
        const __m256i envelopeStart = _mm256_load_si256 ((const __m256i*) (sl.envelopeStart + first));
        const __m256 smoothing = _mm256_load_ps (sl.smoothing + first);
        const __m256 gainLeft = _mm256_load_ps (sl.gainLeft + first), gainRight = _mm256_load_ps (sl.gainRight + first);

        __m256d p0 = _mm256_load_pd (sl.position + first), p1 = _mm256_load_pd (sl.position + first + 4);
        // A run whose grains all keep a frame clear of their region's start and of its
        // cross-fade throughout (read positions move by whole steps, so they stay between where
        // they start and where the run's steps take them) needs no wrap and no fade: no check.
        // Lane for lane: from and to, the lower and higher of them, the region's start plus a
        // frame and the lower of the fade's start and the end less three frames.
        const auto clear = [count] (__m256d from, __m256d move, __m256d start, __m256d end, __m256d fadeStart)
                               __attribute__ ((target ("avx2"), always_inline))
        {
            const __m256d one = _mm256_set1_pd (1.0);
            const __m256d to = _mm256_add_pd (from, _mm256_mul_pd (_mm256_set1_pd ((double) count), move));
            const __m256d low = _mm256_min_pd (to, from), high = _mm256_max_pd (to, from);
            const __m256d limit = _mm256_min_pd (_mm256_sub_pd (end, _mm256_set1_pd (3.0)), fadeStart);
            return _mm256_movemask_pd (_mm256_and_pd (_mm256_cmp_pd (_mm256_sub_pd (low, one), _mm256_add_pd (start, one), _CMP_GE_OQ),
                                                      _mm256_cmp_pd (_mm256_add_pd (high, one), limit, _CMP_LT_OQ)));
        };
        const int clearLanes = clear (p0, move0, a0, b0, fadeStart0) | (clear (p1, move1, a1, b1, fadeStart1) << 4);
        const bool checked = (clearLanes & lanes) != lanes;
        __m256i age = _mm256_load_si256 ((const __m256i*) (sl.age + first));
        __m256 heldLeft = _mm256_load_ps (sl.filteredLeft + first), heldRight = _mm256_load_ps (sl.filteredRight + first);
        // The filters as each lane leaves them: a lane's value is taken where its grain ends, and
        // the lanes still sounding at the run's end take theirs there (the rows update every lane
        // without a blend; an idle lane's sound is masked out of the rows).
        __m256 keptLeft = heldLeft, keptRight = heldRight;
        // The designer voices come from their own run, row for row from this tick's; with the
        // share full the grains' own sound is neither read nor filtered, as renderEight has it.
        const bool voiced = designer != nullptr;
        const bool voiceOnly = voiced && designer->mix == 1.0f;
        const int voiceRow = voiceRunPosition;
        if (voiced)
            renderVoiceRuns (sl, first, lanes, voiceRow, voiceRunCount, *designer);
        const __m256 share = _mm256_set1_ps (0.4f);
        const __m256 mix = _mm256_set1_ps (voiced ? designer->mix : 0.0f);
        // The lanes' masks change only where a grain ends. An ended grain's read position stays
        // where it is: its lane moves by +0 (positions are never -0, so p + 0 is p).
        __m256i wide = laneMask (lanes);
        __m256 active = _mm256_castsi256_ps (wide);
        __m256d moving0 = _mm256_and_pd (move0, _mm256_castsi256_pd (_mm256_cvtepi32_epi64 (_mm256_castsi256_si128 (wide))));
        __m256d moving1 = _mm256_and_pd (move1, _mm256_castsi256_pd (_mm256_cvtepi32_epi64 (_mm256_extracti128_si256 (wide, 1))));
        int t = 0;
        // The rows up to `end`, in which no grain ends, for each of: with or without the wrap and
        // fade checks, and no designer voice, a blended one or the voice alone (no branch per sample).
        const auto rows = [&] (int end, auto withChecks, auto blended, auto alone) __attribute__ ((target ("avx2"), always_inline))
        {
            constexpr bool checks = decltype (withChecks)::value;
            for (; t < end; ++t)
            {
                if constexpr (checks)
                {
                    const int wrapping = (outside (p0, a0, b0) | (outside (p1, a1, b1) << 4)) & lanes;
                    if (wrapping != 0)
                    {
                        alignas (32) double positions[8];
                        _mm256_store_pd (positions, p0);
                        _mm256_store_pd (positions + 4, p1);
                        for (int lane = 0; lane < 8; ++lane)
                            if ((wrapping & (1 << lane)) != 0)
                                positions[lane] = wrapIntoRegion (positions[lane], sl.regionStart[first + lane], sl.regionEnd[first + lane]);
                        p0 = _mm256_load_pd (positions);
                        p1 = _mm256_load_pd (positions + 4);
                    }
                }

                const __m256 x = _mm256_mul_ps (_mm256_cvtepi32_ps (age), envelopeStep);
                const __m256i whole = _mm256_min_epi32 (_mm256_cvttps_epi32 (x), _mm256_set1_epi32 (envelopeSize - 1));
                const __m256i entry = _mm256_add_epi32 (envelopeStart, whole);
                const __m256 e0 = _mm256_mask_i32gather_ps (_mm256_setzero_ps(), &envelopes[0][0], entry, active, 4);
                const __m256 e1 = _mm256_mask_i32gather_ps (_mm256_setzero_ps(), &envelopes[0][0] + 1, entry, active, 4);
                const __m256 env = _mm256_add_ps (e0, _mm256_mul_ps (_mm256_sub_ps (e1, e0), _mm256_sub_ps (x, _mm256_cvtepi32_ps (whole))));

                __m256 soundLeft = _mm256_setzero_ps(), soundRight = _mm256_setzero_ps();
                if constexpr (! decltype (alone)::value)
                {
                    EightTaps v = readEight (p0, p1, a, b, lanes, wide, leftChannel, rightChannel, checks);
                    if constexpr (checks)
                    {
                        const __m256d inFade0 = _mm256_cmp_pd (p0, fadeStart0, _CMP_GT_OQ), inFade1 = _mm256_cmp_pd (p1, fadeStart1, _CMP_GT_OQ);
                        const int fading = (_mm256_movemask_pd (inFade0) | (_mm256_movemask_pd (inFade1) << 4)) & lanes;
                        if (fading != 0)
                            crossFadeEight (v, fading, p0, p1, a0, a1, fadeStart0, fadeStart1, fade0, fade1, a, b, leftChannel, rightChannel);
                    }
                    heldLeft = smoothEight (heldLeft, v.left, smoothing);
                    heldRight = smoothEight (heldRight, v.right, smoothing);
                    soundLeft = heldLeft;
                    soundRight = heldRight;
                }
                if constexpr (decltype (blended)::value || decltype (alone)::value)
                {
                    // Idle lanes read what their slot last rendered: finite, and masked out below.
                    const __m256 voiceLeft = _mm256_mul_ps (share, _mm256_load_ps (sl.voiceRunLeft[first / 8][voiceRow + t]));
                    const __m256 voiceRight = _mm256_mul_ps (share, _mm256_load_ps (sl.voiceRunRight[first / 8][voiceRow + t]));
                    if constexpr (decltype (alone)::value)
                    {
                        soundLeft = voiceLeft;
                        soundRight = voiceRight;
                    }
                    else
                    {
                        soundLeft = _mm256_add_ps (soundLeft, _mm256_mul_ps (mix, _mm256_sub_ps (voiceLeft, soundLeft)));
                        soundRight = _mm256_add_ps (soundRight, _mm256_mul_ps (mix, _mm256_sub_ps (voiceRight, soundRight)));
                    }
                }
                _mm256_store_ps (runLeft[first / 8][t], _mm256_and_ps (_mm256_mul_ps (_mm256_mul_ps (env, soundLeft), gainLeft), active));
                _mm256_store_ps (runRight[first / 8][t], _mm256_and_ps (_mm256_mul_ps (_mm256_mul_ps (env, soundRight), gainRight), active));

                p0 = _mm256_add_pd (p0, moving0);
                p1 = _mm256_add_pd (p1, moving1);
                age = _mm256_sub_epi32 (age, wide);
            }
        };
        // Stretches of rows in which no grain ends: the sounding lanes age together, so the first
        // to end is the one with the fewest samples left.
        const __m256i length = _mm256_load_si256 ((const __m256i*) (sl.length + first));
        while (t < count && lanes != 0)
        {
            // The samples each sounding grain has left (the idle lanes as many as the run has),
            // and their least.
            __m128i fewest = _mm256_castsi256_si128 (_mm256_blendv_epi8 (_mm256_set1_epi32 (count - t), _mm256_sub_epi32 (length, age), wide));
            fewest = _mm_min_epi32 (fewest, _mm256_extracti128_si256 (_mm256_blendv_epi8 (_mm256_set1_epi32 (count - t), _mm256_sub_epi32 (length, age), wide), 1));
            fewest = _mm_min_epi32 (fewest, _mm_shuffle_epi32 (fewest, 0x4e));
            fewest = _mm_min_epi32 (fewest, _mm_shuffle_epi32 (fewest, 0xb1));
            const int end = t + std::min (count - t, _mm_cvtsi128_si32 (fewest));
            if (! voiced)
            {
                if (checked)
                    rows (end, std::true_type {}, std::false_type {}, std::false_type {});
                else
                    rows (end, std::false_type {}, std::false_type {}, std::false_type {});
            }
            else if (voiceOnly)
            {
                if (checked)
                    rows (end, std::true_type {}, std::false_type {}, std::true_type {});
                else
                    rows (end, std::false_type {}, std::false_type {}, std::true_type {});
            }
            else
            {
                if (checked)
                    rows (end, std::true_type {}, std::true_type {}, std::false_type {});
                else
                    rows (end, std::false_type {}, std::true_type {}, std::false_type {});
            }

            const int ended = (_mm256_movemask_ps (_mm256_castsi256_ps (_mm256_cmpgt_epi32 (length, age))) ^ 0xff) & lanes;
            if (ended != 0)
            {
                for (int rest = ended; rest != 0; rest &= rest - 1)
                {
                    const int slot = first + __builtin_ctz ((unsigned) rest);
                    sl.active[slot] = 0;
                    freeFrom[slot] = ticks + t;
                }
                const __m256 endedMask = _mm256_castsi256_ps (laneMask (ended));
                keptLeft = _mm256_blendv_ps (keptLeft, heldLeft, endedMask);
                keptRight = _mm256_blendv_ps (keptRight, heldRight, endedMask);
                lanes &= ~ended;
                wide = laneMask (lanes);
                active = _mm256_castsi256_ps (wide);
                moving0 = _mm256_and_pd (move0, _mm256_castsi256_pd (_mm256_cvtepi32_epi64 (_mm256_castsi256_si128 (wide))));
                moving1 = _mm256_and_pd (move1, _mm256_castsi256_pd (_mm256_cvtepi32_epi64 (_mm256_extracti128_si256 (wide, 1))));
            }
        }
        for (; t < count; ++t)
        {
            _mm256_store_ps (runLeft[first / 8][t], _mm256_setzero_ps());
            _mm256_store_ps (runRight[first / 8][t], _mm256_setzero_ps());
        }
        _mm256_store_pd (sl.position + first, p0);
        _mm256_store_pd (sl.position + first + 4, p1);
        _mm256_store_si256 ((__m256i*) (sl.age + first), age);
        _mm256_store_ps (sl.filteredLeft + first, _mm256_blendv_ps (keptLeft, heldLeft, active));
        _mm256_store_ps (sl.filteredRight + first, _mm256_blendv_ps (keptRight, heldRight, active));
        return;
    }
#endif
    // Grains the eight lanes do not take: one by one.
    (void) lanes;
    const Sources all (*this);
    for (int slot = first; slot < first + 8; ++slot)
        renderAhead (slot, sources, all.frames, speed);
}

float GrainEngine::cubic (const std::vector<float>& channel, double position, int start, int end) noexcept
{
    if (end - start <= 0 || channel.empty())
        return 0.0f;
    return Taps (position, start, end).read (channel.data(), channel.data())[0];
}

#if GRAIN_ENGINE_WIDE
namespace
{
// For each set of eight lanes (bit i: lane i), the lanes in order, packed to the front.
struct PackOrder
{
    int32_t lanes[256][8] {};
    constexpr PackOrder()
    {
        for (int bits = 0; bits < 256; ++bits)
        {
            int n = 0;
            for (int lane = 0; lane < 8; ++lane)
                if ((bits & (1 << lane)) != 0)
                    lanes[bits][n++] = lane;
        }
    }
};
constexpr PackOrder packOrder;

// The published read positions eight slots at a time: each slot's as the one-by-one form works
// it out (a division and a rounding to float, lane for lane), the active ones packed in slot order.
__attribute__ ((target ("avx2"))) int widePositions (const GrainEngine::Slots& sl, int activeEnd, double liveFrames,
                                                     double sampleFrames, float* positions, int count) noexcept
{
    // Every entry -1 first; the active slots' positions are written over the front.
    const __m256 unused = _mm256_set1_ps (-1.0f);
    int filled = 0;
    for (; filled + 8 <= count; filled += 8)
        _mm256_storeu_ps (positions + filled, unused);
    for (; filled < count; ++filled)
        positions[filled] = -1.0f;

    const __m256d live = _mm256_set1_pd (liveFrames), sample = _mm256_set1_pd (sampleFrames);
    int active = 0, taken = 0, written = 0;
    for (int first = 0; first < activeEnd; first += 8)
    {
        uint64_t flags;
        std::memcpy (&flags, sl.active + first, sizeof (flags));
        if (flags == 0)
            continue;
        const int sounding = (int) ((flags * 0x0101010101010101ull) >> 56);
        active += sounding;
        const auto lanes = (uint32_t) ((flags * 0x0102040810204080ull) >> 56);
        if (taken + 8 <= count)
        {
            // Lanes past the active ones are written too: later slots or the -1s below go over them.
            const __m128i liveBytes = _mm_loadl_epi64 ((const __m128i*) (sl.live + first));
            const __m256d live0 = _mm256_castsi256_pd (_mm256_cmpgt_epi64 (_mm256_cvtepu8_epi64 (liveBytes), _mm256_setzero_si256()));
            const __m256d live1 = _mm256_castsi256_pd (_mm256_cmpgt_epi64 (_mm256_cvtepu8_epi64 (_mm_srli_si128 (liveBytes, 4)), _mm256_setzero_si256()));
            const __m128 low = _mm256_cvtpd_ps (_mm256_div_pd (_mm256_load_pd (sl.position + first), _mm256_blendv_pd (sample, live, live0)));
            const __m128 high = _mm256_cvtpd_ps (_mm256_div_pd (_mm256_load_pd (sl.position + first + 4), _mm256_blendv_pd (sample, live, live1)));
            const __m256 eight = _mm256_insertf128_ps (_mm256_castps128_ps256 (low), high, 1);
            const __m256i order = _mm256_loadu_si256 ((const __m256i*) packOrder.lanes[lanes]);
            _mm256_storeu_ps (positions + taken, _mm256_permutevar8x32_ps (eight, order));
            written = taken + 8;
            taken += sounding;
            continue;
        }
        for (auto rest = lanes; rest != 0 && taken < count; rest &= rest - 1)
        {
            const int slot = first + __builtin_ctz (rest);
            positions[taken++] = (float) (sl.position[slot] / (sl.live[slot] != 0 ? liveFrames : sampleFrames));
        }
    }
    if (taken + 8 <= count)
        _mm256_storeu_ps (positions + taken, unused);
    else
        for (int i = taken; i < written; ++i)
            positions[i] = -1.0f;
    return active;
}
}
#endif

int GrainEngine::grainPositions (float* positions, int count) const noexcept
{
#if GRAIN_ENGINE_WIDE
    if (blockShortcuts && wideRendering)
        return widePositions (slots, activeEnd, (double) std::max<size_t> (1, liveLeft.size()),
                              (double) std::max<size_t> (1, sampleLeft.size()), positions, count);
#endif
    // Eight slots' flags at a time (each 0 or 1, and none set at or above activeEnd): their sum
    // is the byte sum, gathered into the top byte by one multiply; another multiply moves each
    // flag to its lane's bit (as in renderRun), and only the set bits are visited.
    const auto ringFrames = (double) std::max<size_t> (1, liveLeft.size());
    const auto sampleFrames = (double) std::max<size_t> (1, sampleLeft.size());
    int active = 0;
    int taken = 0;
    for (int first = 0; first < activeEnd; first += 8)
    {
        uint64_t flags;
        std::memcpy (&flags, slots.active + first, sizeof (flags));
        if (flags == 0)
            continue;
        active += (int) ((flags * 0x0101010101010101ull) >> 56);
        for (auto lanes = (uint32_t) ((flags * 0x0102040810204080ull) >> 56); lanes != 0 && taken < count; lanes &= lanes - 1)
        {
            const int slot = first + __builtin_ctz (lanes);
            positions[taken++] = (float) (slots.position[slot] / (slots.live[slot] != 0 ? ringFrames : sampleFrames));
        }
    }
    static constexpr float unused[8] = { -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f };
    for (; taken + 8 <= count; taken += 8)
        std::memcpy (positions + taken, unused, sizeof (unused));
    for (; taken < count; ++taken)
        positions[taken] = -1.0f;
    return active;
}
