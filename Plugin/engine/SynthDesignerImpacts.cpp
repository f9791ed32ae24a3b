// The Asterism layer's designer notes: sixteen one-shot voices with their own envelopes; a
// new note takes the quietest slot, and what that slot last played decays through a residual.
#include "engine/SynthDesigner.h"
#include "engine/DesignerRuns.h"
#include "engine/SilenceShortcuts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <cstddef>

#if defined(__GNUC__) && defined(__x86_64__)
 #include <immintrin.h>
 #define DESIGNER_IMPACTS_WIDE 1
#else
 #define DESIGNER_IMPACTS_WIDE 0
#endif

#if DESIGNER_IMPACTS_WIDE
namespace
{
using Slot = SynthDesigner::Impacts::Slot;
static_assert (sizeof (Slot) % 4 == 0 && offsetof (Slot, adsr) % 4 == 0);
constexpr int slotFloats = (int) (sizeof (Slot) / 4);

// Eight slots' envelopes at once (the slots `lanes` names, from slot `first` on), lane by lane
// the scalar step's operations, so each level keeps its bits: the step, its end, and each
// sounding slot's frequency and gain. Returns the lanes still sounding.
__attribute__ ((target ("avx2"))) int envelopesWide (Slot* slots, int first, int lanes, float* frequency, float* gain) noexcept
{
    const __m256i bits = _mm256_setr_epi32 (1, 2, 4, 8, 16, 32, 64, 128);
    const __m256i active = _mm256_cmpeq_epi32 (_mm256_and_si256 (_mm256_set1_epi32 (lanes), bits), bits);
    const __m256i index = _mm256_mullo_epi32 (_mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32 (slotFloats));
    const auto* base = reinterpret_cast<const char*> (slots + first);
    const auto field = [&] (std::size_t offset) __attribute__ ((target ("avx2")))
    {
        return _mm256_mask_i32gather_epi32 (_mm256_setzero_si256(), reinterpret_cast<const int*> (base + offset), index, active, 4);
    };
    const auto floats = [&] (std::size_t offset) __attribute__ ((target ("avx2"))) { return _mm256_castsi256_ps (field (offset)); };

    const __m256i c = field (offsetof (Slot, counter));
    const __m256i attackSamples = field (offsetof (Slot, attackSamples));
    const __m256i one = _mm256_set1_epi32 (1);
    const __m256i next = _mm256_add_epi32 (c, one);
    const __m256 unit = _mm256_set1_ps (1.0f), zero = _mm256_setzero_ps();

    // Attack: (c + 1) x step, at most 1.
    __m256 attack = _mm256_mul_ps (_mm256_cvtepi32_ps (next), floats (offsetof (Slot, attackStep)));
    attack = _mm256_blendv_ps (attack, unit, _mm256_cmp_ps (attack, unit, _CMP_GE_OQ));
    // ADSR after the attack: decay, hold at sustain, then release.
    const __m256 sustain = floats (offsetof (Slot, sustain));
    const __m256i t = _mm256_sub_epi32 (next, attackSamples);
    const __m256i decaySamples = field (offsetof (Slot, decaySamples));
    const __m256i holdEnd = field (offsetof (Slot, holdEnd));
    const __m256 decay = _mm256_sub_ps (unit, _mm256_div_ps (_mm256_mul_ps (_mm256_cvtepi32_ps (t), _mm256_sub_ps (unit, sustain)),
                                                             _mm256_cvtepi32_ps (decaySamples)));
    const __m256 released = _mm256_sub_ps (unit, _mm256_div_ps (_mm256_cvtepi32_ps (_mm256_sub_epi32 (t, holdEnd)),
                                                                 _mm256_cvtepi32_ps (field (offsetof (Slot, releaseSamples)))));
    // std::max (0, x): x where 0 < x, else 0 (a NaN too).
    const __m256 release = _mm256_mul_ps (sustain, _mm256_max_ps (released, zero));
    const __m256 adsrLevel = _mm256_blendv_ps (_mm256_blendv_ps (release, sustain, _mm256_castsi256_ps (_mm256_cmpgt_epi32 (_mm256_add_epi32 (holdEnd, one), t))),
                                               decay, _mm256_castsi256_ps (_mm256_cmpgt_epi32 (decaySamples, t)));
    // Otherwise the exponential release.
    const __m256 level = floats (offsetof (Slot, level));
    const __m256 falling = _mm256_mul_ps (level, floats (offsetof (Slot, releaseCoefficient)));
    const __m256i adsr = _mm256_cmpgt_epi32 (_mm256_and_si256 (field (offsetof (Slot, adsr)), _mm256_set1_epi32 (0xff)), _mm256_setzero_si256());
    const __m256i attacking = _mm256_cmpgt_epi32 (attackSamples, c);
    __m256 value = _mm256_blendv_ps (falling, adsrLevel, _mm256_castsi256_ps (adsr));
    value = _mm256_blendv_ps (value, attack, _mm256_castsi256_ps (attacking));

    // A note past its attack ends below the threshold.
    const __m256 ends = _mm256_andnot_ps (_mm256_castsi256_ps (attacking), _mm256_cmp_ps (value, _mm256_set1_ps (0.00001f), _CMP_LT_OQ));
    const int ended = _mm256_movemask_ps (ends) & lanes;
    _mm256_storeu_ps (gain + first, _mm256_mul_ps (_mm256_mul_ps (value, floats (offsetof (Slot, velocity))), _mm256_set1_ps (0.2f)));
    _mm256_storeu_ps (frequency + first, floats (offsetof (Slot, frequency)));
    alignas (32) float levels[8];
    _mm256_store_ps (levels, value);
    for (int rest = lanes; rest != 0; rest &= rest - 1)
    {
        const int v = __builtin_ctz ((unsigned) rest);
        auto& slot = slots[first + v];
        ++slot.counter;
        if ((ended & (1 << v)) != 0)
        {
            slot.level = 0.0f;
            slot.lastOutput = {};
        }
        else
        {
            slot.level = levels[v];
        }
    }
    return lanes & ~ended;
}
}
#endif

void SynthDesigner::Impacts::clear() noexcept
{
    runCount = 0;
    ready = 0;
    aheadFrom = -1;
    if (! active)
        return;
    for (auto& slot : slots)
        slot = Slot {};
    soundingSlots = 0;
    for (auto& field : phases)
        std::fill (std::begin (field), std::end (field), 0.0f);
    residual = {};
    active = false;
}

void SynthDesigner::Impacts::start (int note, float velocity, const Envelope& e) noexcept
{
    // The first of the lowest levels: a free slot before a sounding one, else the quietest.
    int chosen = 0;
    for (int s = 1; s < numSlots; ++s)
        if (slots[s].level < slots[chosen].level)
            chosen = s;

    auto& slot = slots[chosen];
    residual.left += slot.lastOutput.left;
    residual.right += slot.lastOutput.right;

    const float sr = sampleRate;
    slot.counter = 0;
    slot.lastOutput = {};
    Voice fresh;
    fresh.start();
    for (int f = 0; f < Voice::numFields; ++f)
        phases[f][chosen] = fresh.field (f);
    ready &= ~(1 << chosen);
    aheadFrom = -1;  // the rows ahead knew nothing of this note
    slot.frequency = 440.0f * std::exp2 ((float) (note - 69) / 12.0f);
    slot.velocity = velocity;
    slot.level = 0.00001f;  // sounding from this very sample
    soundingSlots |= 1 << chosen;

    const int release = (int) (e.releaseSeconds * sr);
    slot.releaseSamples = release < 2 ? 1 : release;
    slot.releaseCoefficient = std::exp (-6.9077554f / (float) slot.releaseSamples);  // -60 dB over the release
    slot.adsr = e.adsr;
    slot.attackSamples = std::max (1, (int) (e.attackMs * sr * 0.001f));
    slot.decaySamples = std::max (1, (int) (e.decayMs * sr * 0.001f));
    slot.attackStep = 1.0f / (float) slot.attackSamples;
    slot.holdEnd = (int) (sr * e.holdMs * 0.001f) + slot.decaySamples;
    slot.sustain = e.sustain;
    active = true;
}

namespace
{
using Slot = SynthDesigner::Impacts::Slot;
constexpr int numSlots = SynthDesigner::Impacts::numSlots;

// One sample of the sounding slots' envelopes (levels, counters and ends), and each sounding
// slot's frequency and gain; returns the slots that sound after it.
inline int stepEnvelopes (Slot* slots, int& soundingSlots, float* frequency, float* gain) noexcept
{
    int sounding = 0;
#if DESIGNER_IMPACTS_WIDE
    // Many sounding slots: eight envelopes at a time, with the same bits.
    if (SilenceShortcuts::enabled && SynthDesigner::wideVoices && DesignerRuns::moreBitsThan ((unsigned) soundingSlots, 3))
    {
        for (int first = 0; first < numSlots; first += 8)
        {
            const int lanes = (soundingSlots >> first) & 0xff;
            if (lanes != 0)
                sounding |= envelopesWide (slots, first, lanes, frequency, gain) << first;
        }
        soundingSlots = sounding;
        return sounding;
    }
#endif
    // Only the sounding slots (those whose level is above 0), in order.
    for (int rest = soundingSlots; rest != 0; rest &= rest - 1)
    {
        const int s = __builtin_ctz ((unsigned) rest);
        auto& slot = slots[s];
        const int c = slot.counter++;
        float level;
        if (c < slot.attackSamples)
        {
            level = (float) (c + 1) * slot.attackStep;
            if (level >= 1.0f)
                level = 1.0f;
        }
        else if (slot.adsr)
        {
            const int t = c + 1 - slot.attackSamples;
            if (t < slot.decaySamples)
                level = 1.0f - (float) t * (1.0f - slot.sustain) / (float) slot.decaySamples;
            else if (t <= slot.holdEnd)
                level = slot.sustain;  // held: sustain x (1 - 0 / release), which is sustain itself
            else
                level = slot.sustain * std::max (0.0f, 1.0f - (float) (t - slot.holdEnd) / (float) slot.releaseSamples);
        }
        else
        {
            level = slot.level * slot.releaseCoefficient;
        }

        // Only a note past its attack can end: a long attack at a high rate starts below the
        // end threshold (2 s at 96 kHz rises by 5.2e-6 per sample).
        if (level < 0.00001f && c >= slot.attackSamples)
        {
            slot.level = 0.0f;
            slot.lastOutput = {};
            soundingSlots &= ~(1 << s);
            continue;
        }
        slot.level = level;
        frequency[s] = slot.frequency;
        gain[s] = level * slot.velocity * 0.2f;
        sounding |= 1 << s;
    }
    return sounding;
}

// The residual one sample on: decaying to exactly 0 rather than through the denormal range; a
// residual at +0 on both sides (mostly) stays as it is.
inline StereoSample decayed (StereoSample residual) noexcept
{
    uint64_t residualBits;
    std::memcpy (&residualBits, &residual, sizeof (residualBits));
    if (residualBits != 0)
    {
        residual.left = std::abs (residual.left) < 1.0e-20f ? 0.0f : residual.left * 0.994f;
        residual.right = std::abs (residual.right) < 1.0e-20f ? 0.0f : residual.right * 0.994f;
    }
    return residual;
}
}

StereoSample SynthDesigner::Impacts::render (const Runtime& runtime) noexcept
{
    runCount = 0;
    aheadFrom = -1;
    return renderAnew (runtime, 0, 0);
}

StereoSample SynthDesigner::Impacts::renderAnew (const Runtime& runtime, int sample, int blockSamples) noexcept
{
    // A run of the block's samples while the runtime holds still: each sounding voice renders
    // to the run's end once, from the run's start or from its own note's. Counted every sample,
    // sounding or not, so a run never outlives its block. (The envelopes read nothing of this.)
    if (! (runCount > 0 && sample == runNext && ++runPosition < runCount))
    {
        runCount = 0;
        aheadFrom = -1;
        const int length = std::min (heldRowsMax, blockSamples - sample);
        if (DesignerRuns::enabled && length >= 2 && DesignerRuns::holds (runtime))
        {
            runCount = length;
            runPosition = 0;
            ready = 0;
        }
    }
    runNext = sample + 1;
    const int row = runPosition;
    // In a run the envelopes and sums are worked out to its end at once (again after a new note).
    if (runCount > 0 && DesignerRuns::impactRows)
    {
        workAhead (runtime, row);
        return takeRow (row);
    }

    // The runtime is read only where a run starts or a sample renders on its own, through
    // functions that bring it up to date themselves.
    StereoSample sum = residual;
    residual = decayed (residual);

    // The envelopes first, then the sounding slots' voices eight at a time, then their sum in
    // slot order. Only the sounding slots' entries are read.
    float frequency[numSlots], gain[numSlots];
    const int sounding = stepEnvelopes (slots, soundingSlots, frequency, gain);
    if (sounding == 0)
        return sum;

    float left[numSlots], right[numSlots];
    for (int first = 0; first < numSlots; first += 8)
    {
        const int lanes = (sounding >> first) & 0xff;
        if (lanes == 0)
            continue;
        if (runCount == 0)
        {
            tickLanes (&phases[0][first], numSlots, frequency + first, lanes, runtime, left + first, right + first, &levels[0][first]);
            continue;
        }
        const int starting = lanes & ~(ready >> first);
        if (starting != 0)
        {
            renderLanes (&phases[0][first], numSlots, frequency + first, starting, runtime, runCount - row, &runLeft[row][first],
                         &runRight[row][first], numSlots, &levels[0][first]);
            ready |= starting << first;
        }
    }
    // In a run every sounding slot's sample is in the run's row.
    const float* voiceLeft = runCount == 0 ? left : runLeft[row];
    const float* voiceRight = runCount == 0 ? right : runRight[row];
    const auto add = [&] (int s)
    {
        auto& slot = slots[s];
        slot.lastOutput = { gain[s] * voiceLeft[s], gain[s] * voiceRight[s] };
        sum.left += slot.lastOutput.left;
        sum.right += slot.lastOutput.right;
    };
    // Slot by slot in order: a few sounding ones by their bits, many over the unrolled bounds.
    if (! DesignerRuns::moreBitsThan ((unsigned) sounding, 4))
    {
        for (int rest = sounding; rest != 0; rest &= rest - 1)
            add (__builtin_ctz ((unsigned) rest));
        return sum;
    }
    for (int s = 0; s < numSlots; ++s)
        if ((sounding & (1 << s)) != 0)
            add (s);
    return sum;
}

void SynthDesigner::Impacts::takeRows (int rows, float* left, float* right) noexcept
{
    const int first = runPosition + 1, last = runPosition + rows;
    std::copy (aheadSumLeft + first, aheadSumLeft + last + 1, left);
    std::copy (aheadSumRight + first, aheadSumRight + last + 1, right);
    runPosition = last;
    runNext += rows;
    residual = { aheadResidualLeft[last + 1], aheadResidualRight[last + 1] };
    // A slot sounding now takes every row up to the one at which it ends: that row leaves it
    // silent, and no later row touches it (a slot's rows are contiguous).
    for (int rest = soundingSlots; rest != 0; rest &= rest - 1)
    {
        const int s = __builtin_ctz ((unsigned) rest);
        const int bit = 1 << s;
        int taken = last;
        if (last > first && (aheadSounding[last - 1] & bit) == 0)
            for (taken = first; (aheadSounding[taken] & bit) != 0; ++taken) {}
        auto& slot = slots[s];
        slot.counter += taken - first + 1;
        slot.level = aheadLevel[s][taken];
        slot.lastOutput = { aheadOutLeft[s][taken], aheadOutRight[s][taken] };
    }
    soundingSlots = aheadSounding[last];
}

namespace
{
#if DESIGNER_IMPACTS_WIDE
// An ADSR slot past its attack through rows [k, count), eight rows at a time, lane by lane the
// scalar step's operations (t is the row k's samples since the attack): each row's level and
// gain until the row at which it ends, which it returns (count where it sounds on).
__attribute__ ((target ("avx2"))) int adsrRowsWide (const Slot& slot, int t, int k, int count, float* level, float* gain) noexcept
{
    const __m256i lane = _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7);
    const __m256 unit = _mm256_set1_ps (1.0f), zero = _mm256_setzero_ps();
    const __m256 sustain = _mm256_set1_ps (slot.sustain), fall = _mm256_set1_ps (1.0f - slot.sustain);
    const __m256 decaySamples = _mm256_set1_ps ((float) slot.decaySamples), releaseSamples = _mm256_set1_ps ((float) slot.releaseSamples);
    const __m256 velocity = _mm256_set1_ps (slot.velocity), scale = _mm256_set1_ps (0.2f), threshold = _mm256_set1_ps (0.00001f);
    const __m256i decayEnd = _mm256_set1_epi32 (slot.decaySamples), holdEnd = _mm256_set1_epi32 (slot.holdEnd);
    const __m256i holdAfter = _mm256_set1_epi32 (slot.holdEnd + 1);
    for (; k < count; k += 8, t += 8)
    {
        const __m256i times = _mm256_add_epi32 (_mm256_set1_epi32 (t), lane);
        const __m256 decay = _mm256_sub_ps (unit, _mm256_div_ps (_mm256_mul_ps (_mm256_cvtepi32_ps (times), fall), decaySamples));
        const __m256 released = _mm256_sub_ps (unit, _mm256_div_ps (_mm256_cvtepi32_ps (_mm256_sub_epi32 (times, holdEnd)), releaseSamples));
        // std::max (0, x): x where 0 < x, else 0.
        const __m256 release = _mm256_mul_ps (sustain, _mm256_max_ps (released, zero));
        const __m256 l = _mm256_blendv_ps (_mm256_blendv_ps (release, sustain, _mm256_castsi256_ps (_mm256_cmpgt_epi32 (holdAfter, times))),
                                           decay, _mm256_castsi256_ps (_mm256_cmpgt_epi32 (decayEnd, times)));
        const int rows = std::min (8, count - k);
        const int inside = (1 << rows) - 1;
        const int ends = _mm256_movemask_ps (_mm256_cmp_ps (l, threshold, _CMP_LT_OQ)) & inside;
        // The rows before the end (or the run's), stored.
        const int kept = ends != 0 ? __builtin_ctz ((unsigned) ends) : rows;
        const __m256i store = _mm256_cmpgt_epi32 (_mm256_set1_epi32 (kept), lane);
        _mm256_maskstore_ps (level + k, store, l);
        _mm256_maskstore_ps (gain + k, store, _mm256_mul_ps (_mm256_mul_ps (l, velocity), scale));
        if (ends != 0)
            return k + kept;
    }
    return count;
}

// A run's rows from `from` on while the residual holds at `value` (+0 on both sides): its rows
// through count (the next run's start reads row count) and the sums' through count - 1, which
// start from it; eight to a store, the same value in every row either way.
__attribute__ ((target ("avx2"))) void holdResidualWide (float* residualLeft, float* residualRight, float* sumLeft, float* sumRight,
                                                          int from, int count, float value) noexcept
{
    const __m256 v = _mm256_set1_ps (value);
    int k = from;
    for (; k + 8 <= count; k += 8)
    {
        _mm256_storeu_ps (residualLeft + k, v);
        _mm256_storeu_ps (residualRight + k, v);
        _mm256_storeu_ps (sumLeft + k, v);
        _mm256_storeu_ps (sumRight + k, v);
    }
    for (; k < count; ++k)
        residualLeft[k] = residualRight[k] = sumLeft[k] = sumRight[k] = value;
    residualLeft[count] = residualRight[count] = value;
}

// std::fill of a run's sounding slots, eight rows to a store.
__attribute__ ((target ("avx2"))) void fillSoundingWide (int* rows, int from, int count, int sounding) noexcept
{
    const __m256i v = _mm256_set1_epi32 (sounding);
    int k = from;
    for (; k + 8 <= count; k += 8)
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (rows + k), v);
    for (; k < count; ++k)
        rows[k] = sounding;
}

// Slot s's outputs through rows [k, end), eight rows at a time: its gains (kept in `outLeft`)
// times its voice's rows, each added to the row's sums, lane by lane the scalar operations.
__attribute__ ((target ("avx2"))) void outputsWide (const float (*voiceLeft)[numSlots], const float (*voiceRight)[numSlots], int s, int k,
                                                     int end, float* outLeft, float* outRight, float* sumLeft, float* sumRight) noexcept
{
    const __m256i lane = _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i rows = _mm256_mullo_epi32 (lane, _mm256_set1_epi32 (numSlots));
    for (; k < end; k += 8)
    {
        const __m256i inside = _mm256_cmpgt_epi32 (_mm256_set1_epi32 (end - k), lane);
        const __m256 gain = _mm256_maskload_ps (outLeft + k, inside);
        const __m256 left = _mm256_mul_ps (gain, _mm256_mask_i32gather_ps (_mm256_setzero_ps(), &voiceLeft[k][s], rows, _mm256_castsi256_ps (inside), 4));
        const __m256 right = _mm256_mul_ps (gain, _mm256_mask_i32gather_ps (_mm256_setzero_ps(), &voiceRight[k][s], rows, _mm256_castsi256_ps (inside), 4));
        _mm256_maskstore_ps (outLeft + k, inside, left);
        _mm256_maskstore_ps (outRight + k, inside, right);
        _mm256_maskstore_ps (sumLeft + k, inside, _mm256_add_ps (_mm256_maskload_ps (sumLeft + k, inside), left));
        _mm256_maskstore_ps (sumRight + k, inside, _mm256_add_ps (_mm256_maskload_ps (sumRight + k, inside), right));
    }
}
#endif

// One slot's envelope from its present state through rows [from, count), each row the step
// stepEnvelopes takes (without changing the slot): its level and gain per row. Returns the row
// at which it ends (count where it sounds on).
int envelopeRows (Slot slot, int from, int count, float* level, float* gain) noexcept
{
    int k = from;
    for (; k < count && slot.counter < slot.attackSamples; ++k)
    {
        const int c = slot.counter++;
        float l = (float) (c + 1) * slot.attackStep;
        if (l >= 1.0f)
            l = 1.0f;
        slot.level = level[k] = l;
        gain[k] = l * slot.velocity * 0.2f;
    }
    // Past the attack: a level below the threshold ends the note.
    if (slot.adsr)
    {
#if DESIGNER_IMPACTS_WIDE
        if (SynthDesigner::wideVoices)
            return adsrRowsWide (slot, slot.counter + 1 - slot.attackSamples, k, count, level, gain);
#endif
        const float sustain = slot.sustain, velocity = slot.velocity;
        for (; k < count; ++k)
        {
            const int t = slot.counter++ + 1 - slot.attackSamples;
            float l;
            if (t < slot.decaySamples)
                l = 1.0f - (float) t * (1.0f - sustain) / (float) slot.decaySamples;
            else if (t <= slot.holdEnd)
                l = sustain;
            else
                l = sustain * std::max (0.0f, 1.0f - (float) (t - slot.holdEnd) / (float) slot.releaseSamples);
            if (l < 0.00001f)
                return k;
            level[k] = l;
            gain[k] = l * velocity * 0.2f;
        }
        return count;
    }
    float l = slot.level;
    const float coefficient = slot.releaseCoefficient, velocity = slot.velocity;
    for (; k < count; ++k)
    {
        l = l * coefficient;
        if (l < 0.00001f)
            return k;
        level[k] = l;
        gain[k] = l * velocity * 0.2f;
    }
    return count;
}
}

void SynthDesigner::Impacts::workAhead (const Runtime& runtime, int row) noexcept
{
    const int count = runCount;
    aheadFrom = row;
    // Each sounding slot's envelope through the run, its gains kept in its output rows meanwhile.
    const int sounding = soundingSlots;
    int ends[numSlots];
    float frequency[numSlots];
    int sounds = 0;  // the slots sounding after the first row's step
    for (int rest = sounding; rest != 0; rest &= rest - 1)
    {
        const int s = __builtin_ctz ((unsigned) rest);
        frequency[s] = slots[s].frequency;
        const int end = ends[s] = envelopeRows (slots[s], row, count, aheadLevel[s], aheadOutLeft[s]);
        // From its end on, it reads 0 and leaves no output.
        std::fill (aheadLevel[s] + end, aheadLevel[s] + count, 0.0f);
        sounds |= end > row ? 1 << s : 0;
    }
#if DESIGNER_IMPACTS_WIDE
    if (wideVoices)
        fillSoundingWide (aheadSounding, row, count, sounding);
    else
#endif
    std::fill (aheadSounding + row, aheadSounding + count, sounding);
    for (int rest = sounding; rest != 0; rest &= rest - 1)
    {
        const int s = __builtin_ctz ((unsigned) rest);
        for (int k = ends[s]; k < count; ++k)
            aheadSounding[k] &= ~(1 << s);
    }

    // The voices that sound from here and have no rows yet, to the run's end.
    for (int first = 0; first < numSlots; first += 8)
    {
        const int starting = (sounds >> first) & 0xff & ~(ready >> first);
        if (starting != 0)
        {
            renderLanes (&phases[0][first], numSlots, frequency + first, starting, runtime, count - row, &runLeft[row][first],
                         &runRight[row][first], numSlots, &levels[0][first]);
            ready |= starting << first;
        }
    }

    // The residual sample by sample, then each slot's output added in slot order where it sounds.
    StereoSample r = residual;
    uint64_t residualBits;
    std::memcpy (&residualBits, &r, sizeof (residualBits));
#if DESIGNER_IMPACTS_WIDE
    if (residualBits == 0 && wideVoices)
        holdResidualWide (aheadResidualLeft, aheadResidualRight, aheadSumLeft, aheadSumRight, row, count, r.left);
    else
#endif
    {
        if (residualBits == 0)
        {
            std::fill (aheadResidualLeft + row, aheadResidualLeft + count + 1, r.left);
            std::fill (aheadResidualRight + row, aheadResidualRight + count + 1, r.right);
        }
        else
        {
            for (int k = row; k < count; ++k)
            {
                aheadResidualLeft[k] = r.left;
                aheadResidualRight[k] = r.right;
                r = decayed (r);
            }
            aheadResidualLeft[count] = r.left;
            aheadResidualRight[count] = r.right;
        }
        std::copy (aheadResidualLeft + row, aheadResidualLeft + count, aheadSumLeft + row);
        std::copy (aheadResidualRight + row, aheadResidualRight + count, aheadSumRight + row);
    }
    for (int rest = sounding; rest != 0; rest &= rest - 1)
    {
        const int s = __builtin_ctz ((unsigned) rest);
        float* __restrict outLeft = aheadOutLeft[s];
        float* __restrict outRight = aheadOutRight[s];
        const int end = ends[s];
#if DESIGNER_IMPACTS_WIDE
        if (wideVoices)
            outputsWide (runLeft, runRight, s, row, end, outLeft, outRight, aheadSumLeft, aheadSumRight);
        else
#endif
        for (int k = row; k < end; ++k)
        {
            const float gain = outLeft[k];
            outLeft[k] = gain * runLeft[k][s];
            outRight[k] = gain * runRight[k][s];
            aheadSumLeft[k] += outLeft[k];
            aheadSumRight[k] += outRight[k];
        }
        std::fill (outLeft + end, outLeft + count, 0.0f);
        std::fill (outRight + end, outRight + count, 0.0f);
    }
}
