// The modal voices, eight at a time: each partial of eight voices is one vector of eight lanes,
// so a full group costs about what one voice would cost done partial by partial.
#include "engine/AsterismEngine.h"

#include <cmath>
#include <cstring>

// The lane helpers are always inlined, so the wider vectors never cross a call.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace
{
// Eight lanes in one register where the build has AVX, two otherwise (GCC vector extension).
// Lane arithmetic is plain IEEE single precision either way, so both builds give the same bits.
typedef float Float8 __attribute__ ((vector_size (32)));
typedef int32_t Int8 __attribute__ ((vector_size (32)));

[[gnu::always_inline]] inline Float8 load (const AsterismEngine::Lanes& lanes) noexcept
{
    Float8 v;
    std::memcpy (&v, lanes.v, sizeof (v));
    return v;
}

[[gnu::always_inline]] inline Int8 load (const AsterismEngine::IntLanes& lanes) noexcept
{
    Int8 v;
    std::memcpy (&v, lanes.v, sizeof (v));
    return v;
}

[[gnu::always_inline]] inline void store (AsterismEngine::Lanes& lanes, Float8 v) noexcept
{
    std::memcpy (lanes.v, &v, sizeof (v));
}

[[gnu::always_inline]] inline void store (AsterismEngine::IntLanes& lanes, Int8 v) noexcept
{
    std::memcpy (lanes.v, &v, sizeof (v));
}

[[gnu::always_inline]] inline bool any (Int8 mask) noexcept
{
    uint64_t words[4];
    std::memcpy (words, &mask, sizeof (words));
    return (words[0] | words[1] | words[2] | words[3]) != 0;
}

// Lanes whose bit is set in `bits`, as a mask of all-ones lanes.
[[gnu::always_inline]] inline Int8 laneMask (uint32_t bits) noexcept
{
    const Int8 laneBits = { 1, 2, 4, 8, 16, 32, 64, 128 };
    return (laneBits & (int32_t) bits) != 0;
}

[[gnu::always_inline]] inline float sum (Float8 v) noexcept
{
    return ((v[0] + v[4]) + (v[2] + v[6])) + ((v[1] + v[5]) + (v[3] + v[7]));
}
}

// The loader picks the AVX2 build where the processor has it. Thread sanitizer builds leave the
// clones out: their resolver runs before the sanitizer's runtime is up.
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && defined(__ELF__) && ! defined(__SANITIZE_THREAD__)
 #define ASTERISM_WIDE_VECTORS __attribute__ ((target_clones ("avx2", "default")))
#else
 #define ASTERISM_WIDE_VECTORS
#endif

ASTERISM_WIDE_VECTORS void AsterismEngine::renderVoices (float& left, float& right) noexcept
{
    const Float8 one = Float8 {} + 1.0f;
    const Float8 zero = Float8 {};
    const auto maxAge = (int32_t) (90.0 * sampleRate);
    Float8 sumLeft = zero, sumRight = zero;

    for (uint32_t pendingGroups = activeGroups; pendingGroups != 0; pendingGroups &= pendingGroups - 1)
    {
        const int g = __builtin_ctz (pendingGroups);
        auto& group = groups[g];
        const Int8 running = laneMask (group.active);

        const Int8 age = load (group.age) + (running & 1); // silent lanes stay at 0
        store (group.age, age);
        const Float8 ramp = load (group.fade) + load (group.fadeStep);
        const Float8 fade = ramp < one ? ramp : one;
        store (group.fade, fade);

        // A plain voice rings down freely once its attack ramp is complete.
        if (group.ramping != 0)
        {
            for (uint32_t bits = group.ramping; bits != 0; bits &= bits - 1)
            {
                const int lane = __builtin_ctz (bits);
                if (fade[lane] >= 1.0f)
                {
                    for (auto& mode : group.modes)
                        mode.ringing.v[lane] = mode.decay.v[lane];
                    group.ramping &= ~(1u << lane);
                }
            }
        }

        Float8 envelope = fade;
        Int8 adsrEnded = Int8 {};
        if (group.adsr != 0)
        {
            const Int8 adsr = laneMask (group.adsr);
            const Int8 attack = load (group.attack), decay = load (group.decay);
            const Int8 holdEnd = load (group.holdEnd), release = load (group.release);
            const Float8 sustain = load (group.sustain);
            const Int8 t = age - attack;
            const Float8 tf = __builtin_convertvector (t, Float8);
            const Float8 falling = one - tf * (one - sustain) / __builtin_convertvector (decay, Float8);
            const Float8 past = tf - __builtin_convertvector (holdEnd, Float8);
            const Float8 releasing = one - (past > zero ? past : zero) / __builtin_convertvector (release, Float8);
            const Float8 held = sustain * (releasing > zero ? releasing : zero);
            const Float8 shaped = t < 0 ? fade : (t < decay ? falling : held);
            envelope = adsr ? shaped : fade;
            adsrEnded = adsr & (age >= holdEnd + attack + release);
        }

        // Every 1024 samples of a voice's age its phasors go back to unit length.
        const Int8 renormalise = running & ((age & 1023) == 0);
        const bool anyRenormalise = any (renormalise);

        Float8 c = zero, a = zero;
        for (auto& mode : group.modes)
        {
            const Float8 re = load (mode.re), im = load (mode.im);
            const Float8 cosine = load (mode.cosine), sine = load (mode.sine);
            Float8 nextRe = re * cosine + im * sine;
            Float8 nextIm = im * cosine - re * sine;
            if (anyRenormalise)
            {
                for (int lane = 0; lane < groupSize; ++lane)
                {
                    if (renormalise[lane] == 0)
                        continue;
                    const float length = std::sqrt (std::max (nextRe[lane] * nextRe[lane] + nextIm[lane] * nextIm[lane], 0.5f));
                    nextRe[lane] /= length;
                    nextIm[lane] /= length;
                }
            }
            store (mode.re, nextRe);
            store (mode.im, nextIm);
            const Float8 amplitude = load (mode.amplitude) * load (mode.ringing);
            store (mode.amplitude, amplitude);
            c += nextRe * amplitude;
            a += amplitude;
        }

        const Float8 output = envelope * c;
        store (group.output, output);
        sumLeft += output * load (group.gainLeft);
        sumRight += output * load (group.gainRight);

        const Int8 ended = running & ((a < 0.0001f) | adsrEnded | (age > maxAge));
        if (any (ended))
            for (int lane = 0; lane < groupSize; ++lane)
                if (ended[lane] != 0)
                    silenceVoice (g * groupSize + lane);
    }

    left = sum (sumLeft);
    right = sum (sumRight);
}
