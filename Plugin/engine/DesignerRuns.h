// Whether designer voices may render ahead in runs (up to the block's end, while their runtime
// and pitch hold) instead of sample by sample. Both forms give the same bits; tests switch it
// off to compare them.
#pragma once

#include "engine/SynthDesigner.h"

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

struct DesignerRuns
{
    static inline bool enabled = true;
    // Whether a runtime whose share holds all block leaves its per-sample advances to whoever
    // reads it next (Runtime::catchUp), and whether the voices' renderers take the positions
    // and values the runtime worked out ahead instead of working them out again. Each gives the
    // same bits either way; tests switch them off to compare.
    static inline bool deferred = true;
    static inline bool sharedRows = true;
    // Whether the impact voices work a run's envelopes and sums out ahead (Impacts::render)
    // instead of sample by sample; the same bits either way.
    static inline bool impactRows = true;
    // Whether voices whose oscillators are all centred work out one of their two equal sums
    // (without the pans' multiplies by 1) and copy it, and whether a sine reads a phase the run
    // stepped into [0, 1) without wrapping it again; the same bits either way.
    static inline bool centredPans = true;
    static inline bool steppedSines = true;

    // The runtime's voices render in runs until it is configured again: every value that sets
    // their shapes and phase steps has landed, so what still glides (levels, pans, widths, warps,
    // positions, the scan and its depth) moves as renderLanes foresees.
    static bool holds (const SynthDesigner::Runtime& runtime) noexcept;

    // A run its caller left unfinished (the block ended first) puts the phases back to where its
    // consumed samples left them; the callback closes the held runs at each block's start.
    static void close (SynthDesigner::HeldRun& run, float* phases, int stride) noexcept;

    // One oscillator's scanned positions through `count` successive samples (at most
    // SynthDesigner::Runtime::aheadLength), from each sample's scan phase and unscanned position:
    // clamp (position + sin (2 pi (phase + 0.231 oscillator)) x depth x 0.5, 0, 1), exactly the
    // position without depth, each operation the runtime's own; eight samples at a time where the
    // processor has AVX2. `phase` and `position` are read, and `out` written, up to the next
    // multiple of eight.
    static void scan (const SynthDesigner::Tables& tables, int oscillator, const float* phase, float depth, const float* position,
                      int count, float* out) noexcept;

    // Whether more than `n` bits of `bits` are set; a few operations where the baseline build
    // has no population count instruction.
    static constexpr bool moreBitsThan (unsigned bits, int n) noexcept
    {
        for (int i = 0; i < n && bits != 0; ++i)
            bits &= bits - 1;
        return bits != 0;
    }

    // The runtime's values whose bits differ from their targets': bit j for float j of its four
    // oscillator records, four floats to a comparison.
    static uint64_t differing (const SynthDesigner::Oscillator* current, const SynthDesigner::Oscillator* target) noexcept
    {
        constexpr int count = SynthDesigner::numOscillators * (int) (sizeof (SynthDesigner::Oscillator) / sizeof (float));
        static_assert (count % 4 == 0 && count <= 64);
        const auto* c = reinterpret_cast<const unsigned char*> (current);
        const auto* t = reinterpret_cast<const unsigned char*> (target);
        uint64_t fields = 0;
#if defined(__SSE2__)
        for (int j = 0; j < count; j += 4)
        {
            const __m128i same = _mm_cmpeq_epi32 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (c + 4 * j)),
                                                  _mm_loadu_si128 (reinterpret_cast<const __m128i*> (t + 4 * j)));
            fields |= (uint64_t) (~_mm_movemask_ps (_mm_castsi128_ps (same)) & 0xf) << j;
        }
#else
        for (int j = 0; j < count; ++j)
            fields |= (uint64_t) (std::memcmp (c + 4 * j, t + 4 * j, 4) != 0) << j;
#endif
        return fields;
    }
};
