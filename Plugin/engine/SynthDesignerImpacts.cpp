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

StereoSample SynthDesigner::Impacts::render (const Runtime& runtime) noexcept
{
    runCount = 0;
    return render (runtime, 0, 0);
}

StereoSample SynthDesigner::Impacts::render (const Runtime& runtime, int sample, int blockSamples) noexcept
{
    // The runtime is read only where a run starts or a sample renders on its own, through
    // functions that bring it up to date themselves.
    StereoSample sum = residual;
    // Decaying to exactly 0 rather than through the denormal range; a residual at +0 on both
    // sides (mostly) stays as it is.
    uint64_t residualBits;
    std::memcpy (&residualBits, &residual, sizeof (residualBits));
    if (residualBits != 0)
    {
        residual.left = std::abs (residual.left) < 1.0e-20f ? 0.0f : residual.left * 0.994f;
        residual.right = std::abs (residual.right) < 1.0e-20f ? 0.0f : residual.right * 0.994f;
    }

    // The envelopes first, then the sounding slots' voices eight at a time, then their sum in
    // slot order.
    // Only the sounding slots' entries are read.
    float frequency[numSlots], gain[numSlots];
    int sounding = 0;
#if DESIGNER_IMPACTS_WIDE
    // Many sounding slots: eight envelopes at a time, with the same bits.
    if (SilenceShortcuts::enabled && wideVoices && DesignerRuns::moreBitsThan ((unsigned) soundingSlots, 3))
    {
        for (int first = 0; first < numSlots; first += 8)
        {
            const int lanes = (soundingSlots >> first) & 0xff;
            if (lanes != 0)
                sounding |= envelopesWide (slots, first, lanes, frequency, gain) << first;
        }
        soundingSlots = sounding;
    }
    else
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
    // A run of the block's samples while the runtime holds still: each sounding voice renders
    // to the run's end once, from the run's start or from its own note's. Counted every sample,
    // sounding or not, so a run never outlives its block.
    if (! (runCount > 0 && sample == runNext && ++runPosition < runCount))
    {
        runCount = 0;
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
