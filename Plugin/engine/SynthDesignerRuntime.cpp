// One designer layer's runtime: block targets from the settings, per-sample 25 ms glides of
// every oscillator value and of the layer's share, and the slow wavetable scan.
#include "engine/SynthDesigner.h"
#include "engine/DesignerRuns.h"
#include "engine/PhaseRun.h"
#include "engine/SilenceShortcuts.h"
#include "engine/Vector4.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>

namespace
{
constexpr int fieldsPerOscillator = (int) (sizeof (SynthDesigner::Oscillator) / sizeof (float));
constexpr int numFields = SynthDesigner::numOscillators * fieldsPerOscillator;
static_assert (sizeof (SynthDesigner::Oscillator) == 11 * sizeof (float) && numFields <= 64);
constexpr uint64_t allFields = (uint64_t (1) << numFields) - 1;

bool sameBits (float a, float b) noexcept
{
    uint32_t x, y;
    std::memcpy (&x, &a, sizeof (x));
    std::memcpy (&y, &b, sizeof (y));
    return x == y;
}

// Whether more than eight bits are set; quick when few are.
inline bool moreThanEight (uint64_t bits) noexcept
{
    for (int n = 0; n < 8 && bits != 0; ++n)
        bits &= bits - 1;
    return bits != 0;
}

// The floats of `current` whose bits differ from `target`'s (bits, not values: a -0 still
// glides onto a +0, as a whole-record comparison would have it).
uint64_t movingFields (const SynthDesigner::Oscillator* current, const SynthDesigner::Oscillator* target) noexcept
{
    return DesignerRuns::differing (current, target);
}

// Only a sounding WAVETABLE oscillator (or one morphing from or into it) reads its position:
// the others' positions wait until it does.
unsigned positionReaders (const SynthDesigner::Oscillator* current) noexcept
{
    unsigned readers = 0;
    for (int i = 0; i < SynthDesigner::numOscillators; ++i)
        if (current[i].level >= 0.000001f && SynthDesigner::neighbours (current[i].shape).reads (SynthDesigner::wavetable))
            readers |= 1u << i;
    return readers;
}

// The values no voice reads while their oscillators keep their shapes: a position without
// WAVETABLE, a width without PULSE, a warp without WAVEFOLD or FM.
uint64_t unreadFields (const SynthDesigner::Oscillator* current, uint64_t moving) noexcept
{
    static_assert (offsetof (SynthDesigner::Oscillator, position) == 2 * sizeof (float) && offsetof (SynthDesigner::Oscillator, width) == 7 * sizeof (float)
                   && offsetof (SynthDesigner::Oscillator, warp) == 9 * sizeof (float));
    uint64_t fields = 0;
    for (int i = 0; i < SynthDesigner::numOscillators; ++i)
    {
        const int first = i * fieldsPerOscillator;
        if (((moving >> first) & 1) != 0)
            continue;  // a shape on its way reads whatever it passes
        // The shapes read, as bits: the oscillator's own and the one it glides toward.
        const auto shapes = SynthDesigner::neighbours (current[i].shape);
        const unsigned read = 1u << shapes.s0 | (shapes.blends() ? 1u << shapes.s1 : 0u);
        if ((read & 1u << SynthDesigner::wavetable) == 0)
            fields |= uint64_t (1) << (first + 2);
        if ((read & 1u << SynthDesigner::pulse) == 0)
            fields |= uint64_t (1) << (first + 7);
        if ((read & (1u << SynthDesigner::wavefold | 1u << SynthDesigner::fm)) == 0)
            fields |= uint64_t (1) << (first + 9);
    }
    return fields;
}

constexpr uint64_t eachOscillator = 1ull | 1ull << 11 | 1ull << 22 | 1ull << 33;
constexpr uint64_t positionFields = (1ull << 2) * eachOscillator;
// Pans, width and warp: their glides decide nothing else a step does.
constexpr uint64_t aheadValueFieldSet = (1ull << 5 | 1ull << 6 | 1ull << 7 | 1ull << 9) * eachOscillator;
static_assert (offsetof (SynthDesigner::Oscillator, position) == 2 * sizeof (float) && fieldsPerOscillator == 11
               && offsetof (SynthDesigner::Oscillator, panLeft) == 5 * sizeof (float) && offsetof (SynthDesigner::Oscillator, panRight) == 6 * sizeof (float));

// Whether a step that moves these values may work its next samples out ahead: positions, and
// no more of the other values than the rows hold.
inline bool worksAhead (uint64_t moving) noexcept
{
    if ((moving & ~(positionFields | aheadValueFieldSet)) != 0)
        return false;
    uint64_t values = moving & aheadValueFieldSet;
    for (int n = 0; n < SynthDesigner::Runtime::aheadValuesMax && values != 0; ++n)
        values &= values - 1;
    return values == 0;
}

// `value` into row[0, n) and on to the next multiple of eight (the rows hold a multiple of
// eight), eight at a time where the processor has AVX.
[[gnu::noinline]] ORVEL_WIDE_VECTORS void fillRow (float* row, int n, float value) noexcept
{
    using Float8 = float __attribute__ ((vector_size (32)));
    const Float8 v = { value, value, value, value, value, value, value, value };
    // One pointer steps over four stores at a time (an index the compiler rescales each store).
    float* p = row;
    const unsigned vectors = ((unsigned) n + 7) / 8;  // n is never negative
    for (unsigned b = vectors / 4; b > 0; --b, p += 32)
    {
        std::memcpy (p, &v, sizeof (v));
        std::memcpy (p + 8, &v, sizeof (v));
        std::memcpy (p + 16, &v, sizeof (v));
        std::memcpy (p + 24, &v, sizeof (v));
    }
    for (unsigned b = vectors % 4; b > 0; --b, p += 8)
        std::memcpy (p, &v, sizeof (v));
}

// The scan's phase after each of `count` steps (PhaseRun::steps with the runtime's wrap), each run
// of equal increments written eight samples at a time: phase + (m + 1) x increment, the same two
// operations on each.
[[gnu::noinline]] ORVEL_WIDE_VECTORS float scanPhases (float phase, float step, int count, float* out) noexcept
{
    using Float8 = float __attribute__ ((vector_size (32)));
    int k = 0;
    while (k < count)
    {
        float increment = 0.0f;
        const int steps = PhaseRun::run (phase, step, count - k, increment);
        if (steps <= 0)
        {
            phase += step;
            if (phase >= 1.0f)
                phase -= 1.0f;
            out[k++] = phase;
            continue;
        }
        const Float8 start = { phase, phase, phase, phase, phase, phase, phase, phase };
        const Float8 by = { increment, increment, increment, increment, increment, increment, increment, increment };
        Float8 m = { 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f };
        const Float8 eight = { 8.0f, 8.0f, 8.0f, 8.0f, 8.0f, 8.0f, 8.0f, 8.0f };
        int j = 0;
        for (; j + 8 <= steps; j += 8)
        {
            const Float8 v = start + m * by;
            std::memcpy (out + k + j, &v, sizeof (v));
            m += eight;
        }
        for (; j < steps; ++j)
            out[k + j] = phase + (float) (j + 1) * increment;
        phase = out[k + steps - 1];
        k += steps;
    }
    return phase;
}

// Shapes and banks land exactly, so a finished change stops morphing.
inline void landShapeOrBank (float& value, float target) noexcept
{
    if (std::abs (target - value) < 0.001f)
        value = target;
}

// Tables::sine, inline, for a phase in [0, 2) (the scan's phase in [0, 1) plus its offset below
// 0.7), whose floor is 0 or 1: the scan reads it for each position every sample.
inline float sineOf (const SynthDesigner::Tables& tables, float phase) noexcept
{
    const float x = (phase >= 1.0f ? phase - 1.0f : phase) * (float) SynthDesigner::Tables::size;
    const int i = std::min ((int) x, SynthDesigner::Tables::size - 1);
    const float* t = tables.samples[5][0][0];
    return (t[i] + (t[i + 1] - t[i]) * (x - (float) i)) / 0.95f;
}

// The scanned positions of the given oscillators.
inline void scanPositions (SynthDesigner::Runtime& r, unsigned oscillators) noexcept
{
    for (; oscillators != 0; oscillators &= oscillators - 1)
    {
        const int i = __builtin_ctz (oscillators);
        // The four oscillators' scans run 0.231 of a cycle apart; without depth the scan adds
        // exactly nothing.
        const float scan = r.motionDepth == 0.0f ? 0.0f : sineOf (*r.tables, r.motionPhase + 0.231f * (float) i) * r.motionDepth * 0.5f;
        r.modulatedPosition[i] = std::clamp (r.current[i].position + scan, 0.0f, 1.0f);
    }
}

// One 25 ms glide step that lands on its target once single precision stops moving it (a
// plain step stalls a few hundred ulps short of the target and keeps working for nothing).
inline float glide (float value, float target, float k) noexcept
{
    const float next = value + (target - value) * k;
    return next == value ? target : next;
}
}

void SynthDesigner::Runtime::prepare (double rate)
{
    tables = &Tables::get();
    sampleRate = (float) rate;
    smoothing = 1.0f - std::exp (-1.0f / (0.025f * sampleRate));
    motionDepth = motionDepthTarget = motionPhase = 0.0f;
    mix = mixTarget = 0.0f;
    for (int i = 0; i < numOscillators; ++i)
    {
        current[i] = target[i] = Oscillator {};
        modulatedPosition[i] = 0.0f;
    }
    moving = 0;
    readers = 0;
    dropAhead();
    blockLeft = 0;
    clockAt = clockLast = -1;
    deferred = false;
    configuredOnce = false;
    rawWrites = ~uint64_t {};
    rawWhole = false;
}

void SynthDesigner::Runtime::configure (const Settings& s) noexcept
{
    // What was worked out ahead was for the old targets.
    dropAhead();
    mixTarget = s.enabled ? 1.0f : 0.0f;
    motionRate = std::clamp (s.motionRate, 0.005f, 1.0f);
    motionDepthTarget = std::clamp (s.motionDepth, 0.0f, 1.0f);

    float levels = 0.0f;
    for (const auto& o : s.oscillators)
        levels += o.level;
    const float norm = std::max (1.0f, levels);

    // An oscillator whose settings held, under the same share of the levels, keeps its targets;
    // one whose pitch, pan or detune held keeps those (modulation moves only positions, widths
    // and warps): each target is the same function of the same bits.
    static_assert (sizeof (OscillatorSettings) == numOscFields * sizeof (float), "compared as bits, without padding");
    const bool known = configuredOnce && SilenceShortcuts::enabled;
    bool normHeld = false;
    if (known)
    {
        float before = 0.0f;
        for (const auto& o : configured.oscillators)
            before += o.level;
        normHeld = sameBits (std::max (1.0f, before), norm);
    }
    for (int i = 0; i < numOscillators; ++i)
    {
        const auto& o = s.oscillators[i];
        const auto& was = configured.oscillators[i];
        if (normHeld && std::memcmp (&o, &was, sizeof (o)) == 0)
            continue;
        auto& t = target[i];
        t.shape = (float) std::clamp (o.shape, 0, numShapes - 1);
        t.bank = (float) std::clamp (o.bank, 0, numBanks - 1);
        t.position = std::clamp (o.position, 0.0f, 1.0f);
        t.level = std::clamp (o.level, 0.0f, 1.0f) / norm;
        if (! (known && o.octave == was.octave && sameBits (o.tune, was.tune) && sameBits (o.fine, was.fine)))
            t.pitch = std::exp2 (((float) (12 * o.octave) + o.tune + 0.01f * o.fine) / 12.0f);
        if (! (known && sameBits (o.pan, was.pan)))
        {
            if (o.pan < -1.0f)
            {
                t.panLeft = 1.4142135f;
                t.panRight = 0.0f;
            }
            else
            {
                const float pan = std::min (o.pan, 1.0f);
                t.panLeft = std::sqrt (1.0f - pan);
                t.panRight = std::sqrt (1.0f + pan);
            }
        }
        t.width = std::clamp (o.width, 0.05f, 0.95f);
        t.ratio = std::clamp (o.ratio, 0.25f, 8.0f);
        t.warp = std::clamp (o.warp, 0.0f, 1.0f);
        if (! (known && sameBits (o.detune, was.detune)))
            t.detune = o.detune < 0.0f ? 1.0f : std::exp2 (std::min (o.detune, 30.0f) / 1200.0f);
    }
    configured = s;
    configuredOnce = true;

    // A silent layer fades in at its new settings instead of gliding from old ones.
    // Its next advance then steps every value once (each already on its target), which also
    // brings the positions the voices read up to date.
    if (mix == 0.0f)
        std::copy (std::begin (target), std::end (target), std::begin (current));
    moving = mix == 0.0f ? allFields : movingFields (current, target);
}

namespace
{
// Every value alike, the four records as one run of floats (a value on its target stays there):
// the compiler renders it a vector at a time. Kept apart, so that the usual step, which moves a
// few values or none, does not pay for this one's frame.
// Only the values in `moving` step (the others are on their targets, or took the block's steps
// at its start).
[[gnu::noinline]] ORVEL_WIDE_VECTORS void glideEveryValue (SynthDesigner::Oscillator* current, const SynthDesigner::Oscillator* target,
                                                         float k, uint64_t moving) noexcept
{
    float* __restrict c = &current[0].shape;
    const float* __restrict t = &target[0].shape;
    for (int j = 0; j < numFields; ++j)
    {
        const float next = glide (c[j], t[j], k);
        c[j] = ((moving >> j) & 1) != 0 ? next : c[j];
    }
    for (int i = 0; i < SynthDesigner::numOscillators; ++i)
    {
        landShapeOrBank (current[i].shape, target[i].shape);
        landShapeOrBank (current[i].bank, target[i].bank);
    }
}
}

// A glide step moves only the values still off their targets: a handful while modulation moves
// positions, all 44 after a new voice (eight at a time where the processor has AVX2).
void SynthDesigner::Runtime::step() noexcept
{
    // Positions that landed while worked out ahead stop gliding.
    if (aheadCount != 0)
        moving &= movingFields (current, target);
    aheadAt = aheadCount = 0;
    if (resting())
        return;
    const int known = blockLeft;
    blockLeft = known > 0 ? known - 1 : 0;

    // Only the scan, position glides and a few widths, warps and pans move (none of which
    // decides what else moves): the next samples are worked out at once, each as the steps
    // below would give it.
    if (SilenceShortcuts::enabled && mix == mixTarget && motionDepth == motionDepthTarget && worksAhead (moving)
        && (moving != 0 || motionDepth != 0.0f))
    {
        aheadCount = known > 0 ? std::min (known, aheadLength) : aheadLength;
        blockLeft = known > 0 ? known - aheadCount : 0;
        workAhead();
        takeAhead();
        return;
    }

    const float k = smoothing;
    // The share lands exactly: near its target a single-precision step stops moving it (about
    // 4e-5 short of 1), and a share that never reads full keeps both sounds rendering.
    if (mix != mixTarget)
    {
        const float before = mix;
        mix += (mixTarget - mix) * k;
        if (mix == before || std::abs (mixTarget - mix) < 0.00001f)
            mix = mixTarget;
    }
    // A value on its target steps onto itself: only a moving one steps.
    const bool depthMoves = motionDepth != motionDepthTarget;
    if (depthMoves)
        motionDepth = glide (motionDepth, motionDepthTarget, k);
    motionPhase += motionRate / sampleRate;
    if (motionPhase >= 1.0f)
        motionPhase -= 1.0f;

    // Every oscillator value on its target: only the scan moves what the voices read, and only
    // while it has depth (or its depth just reached 0).
    if (moving == 0 && SilenceShortcuts::enabled)
    {
        if (motionDepth != 0.0f || depthMoves)
            scanPositions (*this, readers);
        return;
    }

    if (! SilenceShortcuts::enabled || moreThanEight (moving))
    {
        glideEveryValue (current, target, k, moving);
        moving &= movingFields (current, target);
        updateModulatedPositions();
        return;
    }

    float* __restrict c = &current[0].shape;
    const float* __restrict t = &target[0].shape;

    // Which oscillators read a position follows their shapes and levels alone.
    static constexpr uint64_t eachRecord = 1ull | 1ull << 11 | 1ull << 22 | 1ull << 33;
    static constexpr uint64_t shapesAndBanks = 0x3ull * eachRecord, shapesAndLevels = 0x9ull * eachRecord;
    static_assert (offsetof (Oscillator, bank) == sizeof (float) && offsetof (Oscillator, level) == 3 * sizeof (float));
    const bool readersMayChange = (moving & shapesAndLevels) != 0;
    for (uint64_t m = moving; m != 0; m &= m - 1)
    {
        const int j = __builtin_ctzll (m);
        c[j] = glide (c[j], t[j], k);
        if ((shapesAndBanks >> j) & 1)
            landShapeOrBank (c[j], t[j]);
        if (sameBits (c[j], t[j]))
            moving &= ~(uint64_t (1) << j);
    }
    if (readersMayChange)
        readers = positionReaders (current);
    scanPositions (*this, readers);
}

bool SynthDesigner::Runtime::holdsStill (int numSamples) noexcept
{
    blockLeft = numSamples;
    if (! SilenceShortcuts::enabled || resting())
        return false;
    // Values no voice reads this block (their oscillators keep their shapes) take the block's
    // glide steps at once, each step an advance's, and leave the per-sample steps; a layer
    // fading out is left alone, as its advances stop where its share reaches 0.
    if (mixTarget != 0.0f)
    {
        const float k = smoothing;
        float* c = &current[0].shape;
        const float* t = &target[0].shape;
        for (uint64_t m = moving & unreadFields (current, moving); m != 0; m &= m - 1)
        {
            const int j = __builtin_ctzll (m);
            // Eight plain steps at a time between the checks for a landing (a value the
            // modulation moves each block never lands in one). A plain step that stalls keeps
            // stalling, where glide() would have landed on the target and stayed there (a
            // landed value glides onto itself, bit for bit): a last step that stalled lands.
            float value = c[j];
            const float to = t[j];
            int n = 0;
            for (; n + 8 <= numSamples && ! sameBits (value, to); n += 8)
            {
                float before = value;
                for (int s = 0; s < 8; ++s)
                {
                    before = value;
                    value = value + (to - value) * k;
                }
                if (value == before)
                    value = to;
            }
            for (; n < numSamples && ! sameBits (value, to); ++n)
                value = glide (value, to, k);
            c[j] = value;
            moving &= ~(uint64_t (1) << j);
        }
    }
    if (moving != 0 || mix != mixTarget || motionDepth != motionDepthTarget)
        return false;
    readers = positionReaders (current);
    if (motionDepth != 0.0f && readers != 0)
        return false;
    // The block's advances would each leave the same positions and take one scan step.
    scanPositions (*this, readers);
    // In runs of equal increments, each addition's bits (PhaseRun).
    const float step = motionRate / sampleRate;
    PhaseRun::advance (motionPhase, step, numSamples, [step] (float phase) noexcept
    {
        phase += step;
        return phase >= 1.0f ? phase - 1.0f : phase;
    });
    return true;
}

void SynthDesigner::Runtime::settle() noexcept
{
    dropAhead();
    std::copy (std::begin (target), std::end (target), std::begin (current));
    mix = mixTarget;
    motionDepth = motionDepthTarget;
    moving = 0;
    readers = positionReaders (current);
    if (tables != nullptr)
        scanPositions (*this, readers);
}

void SynthDesigner::Runtime::rest() noexcept
{
    settle();
    mix = 1.0f;
    for (int i = 0; i < numOscillators; ++i)
        modulatedPosition[i] = current[i].position;
}

void SynthDesigner::Runtime::workAhead() noexcept
{
    // The scan's phase and the gliding positions, sample by sample as advance steps them.
    const int n = aheadCount;
    const float k = smoothing;
    const float phaseStep = motionRate / sampleRate;
    const uint64_t positionsMoving = moving & positionFields;
    aheadGlides = positionsMoving != 0;
    // Each other gliding value through the run on its own, into its row.
    int values = 0;
    for (uint64_t m = moving & aheadValueFieldSet; m != 0; m &= m - 1)
    {
        const int j = __builtin_ctzll (m);
        const float to = (&target[0].shape)[j];
        float value = (&current[0].shape)[j];
        float* row = aheadValues[values];
        for (int r = 0; r < n; ++r)
        {
            value = glide (value, to, k);
            row[r] = value;
        }
        aheadValueFields[values++] = j;
    }
    aheadValueCount = values;
    float position[numOscillators];
    for (int i = 0; i < numOscillators; ++i)
        position[i] = current[i].position;
    // The phase in runs of equal increments, each sample with the bits of its own step.
    scanPhases (motionPhase, phaseStep, n, aheadPhase);
    const auto glides = [positionsMoving] (int i) { return (positionsMoving & (uint64_t (1) << (i * fieldsPerOscillator + 2))) != 0; };
    // The positions are taken from the rows only while one glides: each gliding one through the
    // run on its own (a landed position glides onto itself), the others held.
    if (positionsMoving != 0)
        for (int i = 0; i < numOscillators; ++i)
        {
            float* row = aheadPosition[i];
            if (! glides (i))
            {
                fillRow (row, n, position[i]);
                continue;
            }
            const float to = target[i].position;
            float p = position[i];
            for (int j = 0; j < n; ++j)
                row[j] = p = glide (p, to, k);
            position[i] = p;
        }

    // Without depth the positions read move only while one glides; the others keep theirs. The
    // scanned ones go straight into their rows, which the scan fills up to the next multiple of
    // eight (within the rows, as aheadLength is one).
    static_assert (aheadLength % 8 == 0);
    const unsigned scanned = positionsMoving != 0 || motionDepth != 0.0f ? readers : 0u;
    for (int i = 0; i < numOscillators; ++i)
        if ((scanned & (1u << i)) == 0)
            fillRow (aheadModulated[i], n, modulatedPosition[i]);
    const int end = std::min ((n + 7) & ~7, aheadLength);
    for (unsigned rest = scanned; rest != 0; rest &= rest - 1)
    {
        const int i = __builtin_ctz (rest);
        // The scan reads the unscanned positions up to the next multiple of eight too; a held
        // one's row serves as its own.
        float* from = aheadPosition[i];
        if (! glides (i))
            fillRow (from, end, current[i].position);
        else
            std::fill (from + n, from + end, position[i]);
        DesignerRuns::scan (*tables, i, aheadPhase, motionDepth, from, n, aheadModulated[i]);
    }
}

void SynthDesigner::Runtime::advanceTo (int sample) noexcept
{
    if (sample < clockAt)
        clockAt = -1;  // a new block's count
    int owed = sample - clockAt;
    clockAt = sample;
    while (owed > 0)
    {
        // Rows worked out already: each advance would take one, so only the last counts.
        const int rows = std::min (aheadCount - 1 - aheadAt, owed);
        if (rows > 0)
        {
            aheadAt += rows;
            owed -= rows;
            takeAhead();
            continue;
        }
        advance();
        --owed;
    }
}

void SynthDesigner::Runtime::updateModulatedPositions() noexcept
{
    readers = positionReaders (current);
    scanPositions (*this, readers);
}
