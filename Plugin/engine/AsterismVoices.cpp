// The modal voices, eight at a time: each partial of eight voices is one vector of eight lanes,
// so a full group costs about what one voice would cost done partial by partial.
#include "engine/AsterismEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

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

// sum() of eight vectors at once, each added in the same order: the halves of v[j] and v[j + 4]
// first (a = v0 + v4, b, c, d), then a + c and b + d, then those two.
[[gnu::always_inline]] inline void sumEight (const Float8* v, float* sums) noexcept
{
    Float8 halves[4];  // a, b, c, d of v[j] | of v[j + 4]
    for (int j = 0; j < 4; ++j)
        halves[j] = __builtin_shufflevector (v[j], v[j + 4], 0, 1, 2, 3, 8, 9, 10, 11)
                    + __builtin_shufflevector (v[j], v[j + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    // a + c and b + d of v[0], v[1] | v[4], v[5], and of v[2], v[3] | v[6], v[7].
    const Float8 low = __builtin_shufflevector (halves[0], halves[1], 0, 1, 8, 9, 4, 5, 12, 13)
                       + __builtin_shufflevector (halves[0], halves[1], 2, 3, 10, 11, 6, 7, 14, 15);
    const Float8 high = __builtin_shufflevector (halves[2], halves[3], 0, 1, 8, 9, 4, 5, 12, 13)
                        + __builtin_shufflevector (halves[2], halves[3], 2, 3, 10, 11, 6, 7, 14, 15);
    const Float8 sums8 = __builtin_shufflevector (low, high, 0, 2, 8, 10, 4, 6, 12, 14)
                         + __builtin_shufflevector (low, high, 1, 3, 9, 11, 5, 7, 13, 15);
    std::memcpy (sums, &sums8, sizeof (sums8));
}

// An ADSR envelope past its decay, `past` samples after its hold ends (0 or less while it holds).
[[gnu::always_inline]] inline Float8 heldOf (Float8 sustain, Float8 past, Float8 release) noexcept
{
    const Float8 one = Float8 {} + 1.0f;
    const Float8 zero = Float8 {};
    const Float8 releasing = one - (past > zero ? past : zero) / release;
    return sustain * (releasing > zero ? releasing : zero);
}

// A group's envelopes at `age` with the attack ramp at `fade`: the ramp itself for plain voices,
// attack, decay, hold and release for ADSR voices; `adsrEnded` gets the ADSR voices whose release
// is over.
[[gnu::always_inline]] inline Float8 envelopeOf (const AsterismEngine::VoiceGroup& group, Int8 age, Float8 fade,
                                                 Int8& adsrEnded) noexcept
{
    if (group.adsr == 0)
        return fade;
    const Float8 one = Float8 {} + 1.0f;
    const Int8 adsr = laneMask (group.adsr);
    const Int8 attack = load (group.attack), decay = load (group.decay);
    const Int8 holdEnd = load (group.holdEnd), release = load (group.release);
    const Float8 sustain = load (group.sustain);
    const Int8 t = age - attack;
    const Float8 tf = __builtin_convertvector (t, Float8);
    const Float8 falling = one - tf * (one - sustain) / __builtin_convertvector (decay, Float8);
    const Float8 held = heldOf (sustain, tf - __builtin_convertvector (holdEnd, Float8), __builtin_convertvector (release, Float8));
    const Float8 shaped = t < 0 ? fade : (t < decay ? falling : held);
    adsrEnded = adsr & (age >= holdEnd + attack + release);
    return adsr ? shaped : fade;
}
// Three partials of a group through `count` samples: c[j] gets each sample's partials added in
// the order renderVoices adds them (the first pass starts them at 0); a[j] gets their amplitudes
// likewise where `amplitudes` asks for them. With `kept` the partials' start is kept there too
// (phasors, then amplitudes, three lanes each).
template <bool firstPass, bool amplitudes>
[[gnu::always_inline]] inline void partialsRun (AsterismEngine::Mode* m, int count, Float8* c, Float8* a,
                                                AsterismEngine::Lanes* keptRe = nullptr, AsterismEngine::Lanes* keptIm = nullptr,
                                                AsterismEngine::Lanes* keptAmplitude = nullptr) noexcept
{
    const Float8 zero = Float8 {};
    Float8 re0 = load (m[0].re), im0 = load (m[0].im), amplitude0 = load (m[0].amplitude);
    Float8 re1 = load (m[1].re), im1 = load (m[1].im), amplitude1 = load (m[1].amplitude);
    Float8 re2 = load (m[2].re), im2 = load (m[2].im), amplitude2 = load (m[2].amplitude);
    if (keptRe != nullptr)
    {
        store (keptRe[0], re0);
        store (keptRe[1], re1);
        store (keptRe[2], re2);
        store (keptIm[0], im0);
        store (keptIm[1], im1);
        store (keptIm[2], im2);
        store (keptAmplitude[0], amplitude0);
        store (keptAmplitude[1], amplitude1);
        store (keptAmplitude[2], amplitude2);
    }
    const Float8 ringing0 = load (m[0].ringing), ringing1 = load (m[1].ringing), ringing2 = load (m[2].ringing);
    const Float8 cosine0 = load (m[0].cosine), sine0 = load (m[0].sine);
    const Float8 cosine1 = load (m[1].cosine), sine1 = load (m[1].sine);
    const Float8 cosine2 = load (m[2].cosine), sine2 = load (m[2].sine);
    for (int j = 0; j < count; ++j)
    {
        const Float8 nextRe0 = re0 * cosine0 + im0 * sine0;
        const Float8 nextIm0 = im0 * cosine0 - re0 * sine0;
        const Float8 nextRe1 = re1 * cosine1 + im1 * sine1;
        const Float8 nextIm1 = im1 * cosine1 - re1 * sine1;
        const Float8 nextRe2 = re2 * cosine2 + im2 * sine2;
        const Float8 nextIm2 = im2 * cosine2 - re2 * sine2;
        re0 = nextRe0;
        im0 = nextIm0;
        re1 = nextRe1;
        im1 = nextIm1;
        re2 = nextRe2;
        im2 = nextIm2;
        amplitude0 = amplitude0 * ringing0;
        amplitude1 = amplitude1 * ringing1;
        amplitude2 = amplitude2 * ringing2;
        const Float8 c0 = firstPass ? zero : c[j];
        c[j] = ((c0 + re0 * amplitude0) + re1 * amplitude1) + re2 * amplitude2;
        if constexpr (amplitudes)
        {
            const Float8 a0 = firstPass ? zero : a[j];
            a[j] = ((a0 + amplitude0) + amplitude1) + amplitude2;
        }
    }
    store (m[0].re, re0);
    store (m[0].im, im0);
    store (m[0].amplitude, amplitude0);
    store (m[1].re, re1);
    store (m[1].im, im1);
    store (m[1].amplitude, amplitude1);
    store (m[2].re, re2);
    store (m[2].im, im2);
    store (m[2].amplitude, amplitude2);
}

// What a run changes in a group that goes on past a block's end, kept at its start (the partials as
// partialsRun loads them, the rest here) and put back.
template <typename RunStart>
[[gnu::always_inline]] inline void keepStart (RunStart& start, const AsterismEngine::VoiceGroup& group) noexcept
{
    start.age = group.age;
    start.fade = group.fade;
    start.output = group.output;
}

template <typename RunStart>
[[gnu::always_inline]] inline void backToStart (const RunStart& start, AsterismEngine::VoiceGroup& group) noexcept
{
    for (int k = 0; k < AsterismEngine::numModes; ++k)
    {
        group.modes[k].re = start.re[k];
        group.modes[k].im = start.im[k];
        group.modes[k].amplitude = start.amplitude[k];
    }
    group.age = start.age;
    group.fade = start.fade;
    group.output = start.output;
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
        auto& group = voices[g];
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

        Int8 adsrEnded = Int8 {};
        const Float8 envelope = envelopeOf (group, age, fade, adsrEnded);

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

namespace
{
// A group none of whose voices times out in the `count` samples from here: none passes the age
// limit or the end of its ADSR release by then. Its envelopes then follow from the ages and
// ramps alone all through the run.
[[gnu::always_inline]] inline bool endsNowhere (const AsterismEngine::VoiceGroup& group, int count, int32_t maxAge) noexcept
{
    const Int8 running = laneMask (group.active);
    const Int8 ageAtEnd = load (group.age) + (running & count);
    Int8 out = running & (ageAtEnd > maxAge);
    if (group.adsr != 0)
        out |= laneMask (group.adsr) & (ageAtEnd >= load (group.holdEnd) + load (group.attack) + load (group.release));
    return ! any (out);
}
}

ASTERISM_WIDE_VECTORS int AsterismEngine::runLength (const Settings& s) const noexcept
{
    // Inside a block a run may go on past its end where no voice times out in it (checked
    // below): the voices can then be brought to any sample inside it.
    const bool mayCross = blockShortcuts && blockRemaining > 0;
    int limit = mayCross ? maxRun : std::min (blockRemaining, maxRun);
    if (s.active)
    {
        // A note waiting for its step boundary may start at any sample; the next physics step
        // may start or steal voices.
        if (s.rhythmic && ! s.euclid)
            for (const float strength : pending)
                if (strength > 0.0f)
                    return 1;
        if (physicsCountdown < (double) limit)
            limit = (int) std::ceil (physicsCountdown);
    }

    // A run also stops before a voice's phasors go back to unit length and before a plain
    // voice's attack ramp completes: those samples are rendered by themselves.
    const Float8 one = Float8 {} + 1.0f;
    for (uint32_t pendingGroups = activeGroups; pendingGroups != 0 && limit > 1; pendingGroups &= pendingGroups - 1)
    {
        const auto& group = voices[__builtin_ctz (pendingGroups)];
        // The samples each active voice has before its renormalisation, the fewest of the eight
        // (idle lanes count as 1023, which no limit exceeds).
        const Int8 ages = load (group.age) & 1023;
        Int8 room = laneMask (group.active) ? 1023 - ages : Int8 {} + 1023;
        const auto fewer = [] (Int8 x, Int8 y) { return x < y ? x : y; };
        room = fewer (room, __builtin_shufflevector (room, room, 4, 5, 6, 7, 0, 1, 2, 3));
        room = fewer (room, __builtin_shufflevector (room, room, 2, 3, 0, 1, 6, 7, 4, 5));
        room = fewer (room, __builtin_shufflevector (room, room, 1, 0, 3, 2, 5, 4, 7, 6));
        limit = std::min (limit, room[0]);
        if (mayCross && limit > blockRemaining && ! endsNowhere (group, limit, (int32_t) (90.0 * sampleRate)))
            limit = blockRemaining;
        if (group.ramping != 0)
        {
            const Int8 ramping = laneMask (group.ramping);
            const Float8 step = load (group.fadeStep);
            Float8 fade = load (group.fade);
            for (int j = 0; j < limit; ++j)
            {
                const Float8 ramp = fade + step;
                fade = ramp < one ? ramp : one;
                if (any (ramping & (fade >= one)))
                {
                    limit = j;
                    break;
                }
            }
        }
    }
    return std::max (limit, 1);
}

// The voices for `count` samples, each lane computing what renderVoices computes sample by
// sample, group by group: ages and envelopes first, then the partials three at a time through
// the whole run, then the outputs. Runs hold no phasor renormalisation and no end of an attack
// ramp (runLength), so only voices ending change a group's lanes within a run: a voice that ends
// sounds its last sample, then its lane gives the exact zeros of a silenced lane, and it is
// silenced at the run's end.
//
// A run past the block's end (runLength asks for one only where no voice times out in it)
// keeps where each group started: catchUp brings the voices from there to any sample inside it.
// Should a voice turn out to fade out in it after all, the run stops at the block's end instead,
// rendered again from the same start.
ASTERISM_WIDE_VECTORS void AsterismEngine::renderRun (int count) noexcept
{
    const Float8 one = Float8 {} + 1.0f;
    const Float8 zero = Float8 {};
    const auto maxAge = (int32_t) (90.0 * sampleRate);
    // The sums of the first `voiced` samples, those at whose start some voice sounded.
    Float8 sumLeft[maxRun], sumRight[maxRun];
    int voiced = 0;
    runCrosses = count > blockRemaining;

    for (bool again = true; again;)
    {
        again = false;
        voiced = 0;
        for (uint32_t pendingGroups = activeGroups; pendingGroups != 0; pendingGroups &= pendingGroups - 1)
        {
            const int g = __builtin_ctz (pendingGroups);
            auto& group = voices[g];
            const Int8 running = laneMask (group.active);
            // Ages, attack ramps and envelopes; voices whose ADSR release or age runs out.
            Float8 envelope[maxRun];
            Int8 timedOut[maxRun];
            Int8 age = load (group.age);
            Float8 fade = load (group.fade);
            const Float8 fadeStep = load (group.fadeStep);
            // A group of plain voices whose ramps reach 1 at the first sample (each lane's step is
            // above 0) and none of which passes the age limit: every envelope is 1 all through, no
            // voice times out, and the ages move by the run's length.
            const Int8 agedBy = running & count;
            const bool level = group.adsr == 0 && ! any (fade + fadeStep < one) && ! any (running & (age + agedBy > maxAge));
            // Ages only grow: a voice whose ADSR release and age limit are not reached by the run's
            // end times out nowhere in it.
            bool mayTimeOut = false;
            if (level)
            {
                age = age + agedBy;
                fade = one;
            }
            else
            {
                const Int8 ageAtEnd = age + agedBy;
                Int8 outAtEnd = running & (ageAtEnd > maxAge);
                if (group.adsr != 0)
                    outAtEnd |= laneMask (group.adsr) & (ageAtEnd >= load (group.holdEnd) + load (group.attack) + load (group.release));
                mayTimeOut = any (outAtEnd);
                // Ages only grow, so an ADSR phase that holds for every voice at the run's first
                // and last samples holds all through it: voices all in their decay need the decay
                // line alone; all past it, the release formula alone, and where none is past its
                // hold by the run's last sample, one constant.
                int phase = 0;  // 0: per sample; 1: past the decay; 2: holding; 3: decaying; 4: releasing
                Float8 holding = zero;
                if (group.adsr != 0 && blockShortcuts)
                {
                    const Int8 adsr = laneMask (group.adsr);
                    const Int8 attack = load (group.attack), decay = load (group.decay);
                    const Int8 tFirst = age + (running & 1) - attack;
                    const Int8 tLast = ageAtEnd - attack;
                    if (! any (adsr & ((tFirst < 0) | (tLast >= decay))))
                        phase = 3;
                    else if (! any (adsr & ((tFirst < 0) | (tFirst < decay))))
                    {
                        const Float8 holdEnd = __builtin_convertvector (load (group.holdEnd), Float8);
                        const Float8 pastAtEnd = __builtin_convertvector (ageAtEnd - attack, Float8) - holdEnd;
                        const Float8 release = __builtin_convertvector (load (group.release), Float8);
                        phase = any (adsr & (pastAtEnd > zero)) ? 1 : 2;
                        holding = heldOf (load (group.sustain), zero, release);
                        // Past every hold at the first sample and short of every release's end at
                        // the last, in the very float steps heldOf takes (each only grows or only
                        // falls with the age, release above 0), neither of its clamps acts.
                        const Float8 pastAtFirst = __builtin_convertvector (tFirst, Float8) - holdEnd;
                        const Float8 releasingAtEnd = one - pastAtEnd / release;
                        if (phase == 1 && ! any (adsr & ~((pastAtFirst >= zero) & (release > zero) & (releasingAtEnd >= zero))))
                            phase = 4;
                    }
                }
                const auto envelopes = [&] (auto timing, auto shape) __attribute__ ((always_inline))
                {
                    const Int8 adsr = laneMask (group.adsr);
                    const Int8 attack = load (group.attack);
                    const Int8 ends = load (group.holdEnd) + attack + load (group.release);
                    const Float8 holdEnd = __builtin_convertvector (load (group.holdEnd), Float8);
                    const Float8 release = __builtin_convertvector (load (group.release), Float8);
                    const Float8 sustain = load (group.sustain);
                    const Float8 fall = one - sustain;
                    const Float8 decay = __builtin_convertvector (load (group.decay), Float8);
                    for (int j = 0; j < count; ++j)
                    {
                        age = age + (running & 1);
                        const Float8 ramp = fade + fadeStep;
                        fade = ramp < one ? ramp : one;
                        Int8 adsrEnded = Int8 {};
                        if constexpr (decltype (shape)::value == 0)
                            envelope[j] = envelopeOf (group, age, fade, adsrEnded);
                        else
                        {
                            if constexpr (decltype (shape)::value == 1)
                            {
                                const Float8 tf = __builtin_convertvector (age - attack, Float8);
                                envelope[j] = adsr ? heldOf (sustain, tf - holdEnd, release) : fade;
                            }
                            else if constexpr (decltype (shape)::value == 2)
                                envelope[j] = adsr ? holding : fade;
                            else if constexpr (decltype (shape)::value == 4)
                            {
                                const Float8 tf = __builtin_convertvector (age - attack, Float8);
                                envelope[j] = adsr ? sustain * (one - (tf - holdEnd) / release) : fade;
                            }
                            else
                            {
                                const Float8 tf = __builtin_convertvector (age - attack, Float8);
                                envelope[j] = adsr ? one - tf * fall / decay : fade;
                            }
                            if constexpr (decltype (timing)::value)
                                adsrEnded = adsr & (age >= ends);
                        }
                        if constexpr (decltype (timing)::value)
                            timedOut[j] = adsrEnded | (age > maxAge);
                    }
                };
                using Shaped = std::integral_constant<int, 0>;
                using Releasing = std::integral_constant<int, 1>;
                using Holding = std::integral_constant<int, 2>;
                using Decaying = std::integral_constant<int, 3>;
                using Released = std::integral_constant<int, 4>;
                if (mayTimeOut)
                {
                    if (phase == 4)
                        envelopes (std::true_type {}, Released {});
                    else if (phase == 1)
                        envelopes (std::true_type {}, Releasing {});
                    else
                        envelopes (std::true_type {}, Shaped {});
                }
                else if (phase == 2)
                    envelopes (std::false_type {}, Holding {});
                else if (phase == 1)
                    envelopes (std::false_type {}, Releasing {});
                else if (phase == 4)
                    envelopes (std::false_type {}, Released {});
                else if (phase == 3)
                    envelopes (std::false_type {}, Decaying {});
                else
                    envelopes (std::false_type {}, Shaped {});
            }

            // The amplitudes' sum, which ends a voice below 0.0001, is needed sample by sample only
            // where a voice may end in this run: with no amplitude below 0 each one only falls (its
            // factor is at most 1, and fixed through a run), and so does their sum, rounding
            // included; a sum at or above the limit after the run was above it all through.
            Float8 startAmplitudes[numModes];
            Int8 negative = Int8 {};
            for (int k = 0; k < numModes; ++k)
            {
                startAmplitudes[k] = load (group.modes[k].amplitude);
                negative |= startAmplitudes[k] < zero;
            }
            Float8 c[maxRun], a[maxRun];
            if (runCrosses)
            {
                auto& start = runStart[g];
                keepStart (start, group);
                partialsRun<true, false> (group.modes, count, c, a, start.re, start.im, start.amplitude);
                partialsRun<false, false> (group.modes + 3, count, c, a, start.re + 3, start.im + 3, start.amplitude + 3);
            }
            else
            {
                partialsRun<true, false> (group.modes, count, c, a);
                partialsRun<false, false> (group.modes + 3, count, c, a);
            }
            Float8 last = zero;
            for (const auto& mode : group.modes)
                last = last + load (mode.amplitude);
            const bool mayFade = any (running & (negative | ~(last >= 0.0001f)));
            if (runCrosses && (mayFade || mayTimeOut))
            {
                for (uint32_t started = activeGroups & ((2u << g) - 1); started != 0; started &= started - 1)
                    backToStart (runStart[__builtin_ctz (started)], voices[__builtin_ctz (started)]);
                runCrosses = false;
                count = blockRemaining;
                again = true;
                break;
            }
            const Float8 gainLeft = load (group.gainLeft), gainRight = load (group.gainRight);
            if (level && ! mayFade)
            {
                // No voice ends: each output is its partials' sum (1 x c is c), added to the samples.
                const int shared = std::min (voiced, count);
                for (int j = 0; j < shared; ++j)
                {
                    sumLeft[j] = sumLeft[j] + c[j] * gainLeft;
                    sumRight[j] = sumRight[j] + c[j] * gainRight;
                }
                for (int j = shared; j < count; ++j)
                {
                    sumLeft[j] = zero + c[j] * gainLeft;
                    sumRight[j] = zero + c[j] * gainRight;
                }
                store (group.age, age);
                store (group.fade, fade);
                store (group.output, c[count - 1]);
                voiced = std::max (voiced, count);
                continue;
            }
            if (level)
            {
                for (int j = 0; j < count; ++j)
                    envelope[j] = one;
            }
            if (mayFade)
            {
                Float8 amplitude[numModes], ringing[numModes];
                for (int k = 0; k < numModes; ++k)
                {
                    amplitude[k] = startAmplitudes[k];
                    ringing[k] = load (group.modes[k].ringing);
                }
                for (int j = 0; j < count; ++j)
                {
                    Float8 sum = zero;
                    for (int k = 0; k < numModes; ++k)
                    {
                        amplitude[k] = amplitude[k] * ringing[k];
                        sum = sum + amplitude[k];
                    }
                    a[j] = sum;
                }
            }

            // Outputs; a group whose voices have all ended is left, as renderVoices leaves it.
            Int8 ended = Int8 {};
            int endedAt[groupSize];
            Float8 output = zero;
            int rendered = count;
            if (! mayFade && ! mayTimeOut)
            {
                // No voice ends: nothing is masked out, and nothing is checked.
                for (int j = 0; j < count; ++j)
                {
                    output = envelope[j] * c[j];
                    const Float8 left = output * gainLeft, right = output * gainRight;
                    sumLeft[j] = (j < voiced ? sumLeft[j] : zero) + left;
                    sumRight[j] = (j < voiced ? sumRight[j] : zero) + right;
                }
            }
            else for (int j = 0; j < count; ++j)
            {
                output = (Float8) ((Int8) (envelope[j] * c[j]) & ~ended);
                const Float8 left = output * gainLeft, right = output * gainRight;
                sumLeft[j] = (j < voiced ? sumLeft[j] : zero) + left;
                sumRight[j] = (j < voiced ? sumRight[j] : zero) + right;
                const Int8 ending = running & ~ended & ((mayFade ? a[j] < 0.0001f : Int8 {}) | (mayTimeOut ? timedOut[j] : Int8 {}));
                if (any (ending))
                {
                    for (int lane = 0; lane < groupSize; ++lane)
                        if (ending[lane] != 0)
                            endedAt[lane] = j;
                    ended |= ending;
                    if (! any (running & ~ended))
                    {
                        rendered = j + 1;
                        break;
                    }
                }
            }
            store (group.age, age);
            store (group.fade, fade);
            store (group.output, output);
            voiced = std::max (voiced, rendered);

            // A silenced lane's ramp reaches 1 at the next sample its group renders.
            if (any (ended))
            {
                for (int lane = 0; lane < groupSize; ++lane)
                {
                    if (ended[lane] == 0)
                        continue;
                    silenceVoice (g * groupSize + lane);
                    if (endedAt[lane] < rendered - 1)
                        group.fade.v[lane] = 1.0f;
                }
            }
        }
    }

    int j = 0;
    for (; j + 8 <= voiced; j += 8)
    {
        sumEight (sumLeft + j, aheadLeft + j);
        sumEight (sumRight + j, aheadRight + j);
    }
    for (; j < voiced; ++j)
    {
        aheadLeft[j] = sum (sumLeft[j]);
        aheadRight[j] = sum (sumRight[j]);
    }
    aheadCount = count;
    aheadRead = 0;
    aheadVoiced = voiced;
}

// The voices as the ticks so far left them, inside a run that goes on past a block's end: each
// group from its start through the samples handed out, as the run renders it (no voice ends in
// it: the partials, ages and ramps move, and the last output is the envelope at the last of
// them). The rest of the run is rendered anew by the next tick.
void AsterismEngine::catchUp() noexcept
{
    if (! runCrosses)
        return;
    runCrosses = false;
    quietEnd = 0;
    if (aheadRead >= aheadCount)
        return;
    const int done = aheadRead;
    const Float8 one = Float8 {} + 1.0f;
    for (uint32_t pendingGroups = activeGroups; pendingGroups != 0; pendingGroups &= pendingGroups - 1)
    {
        const int g = __builtin_ctz (pendingGroups);
        auto& group = voices[g];
        backToStart (runStart[g], group);
        if (done == 0)
            continue;
        Float8 c[maxRun], a[maxRun];
        partialsRun<true, false> (group.modes, done, c, a);
        partialsRun<false, false> (group.modes + 3, done, c, a);
        const Int8 age = load (group.age) + (laneMask (group.active) & done);
        const Float8 fadeStep = load (group.fadeStep);
        Float8 fade = load (group.fade);
        for (int j = 0; j < done; ++j)
        {
            const Float8 ramp = fade + fadeStep;
            fade = ramp < one ? ramp : one;
        }
        // A group of freely ringing voices has envelopes of 1, and 1 x c is c.
        Int8 ended;
        store (group.age, age);
        store (group.fade, fade);
        store (group.output, envelopeOf (group, age, fade, ended) * c[done - 1]);
    }
    aheadCount = aheadRead;
}
