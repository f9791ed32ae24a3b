// Whether designer voices may render ahead in runs (up to the block's end, while their runtime
// and pitch hold) instead of sample by sample. Both forms give the same bits; tests switch it
// off to compare them.
#pragma once

#include "engine/SynthDesigner.h"

struct DesignerRuns
{
    static inline bool enabled = true;

    // The runtime's voices render in runs until it is configured again: every value that sets
    // their shapes and phase steps has landed, so what still glides (levels, pans, widths, warps,
    // positions, the scan and its depth) moves as renderLanes foresees.
    static bool holds (const SynthDesigner::Runtime& runtime) noexcept;

    // A run its caller left unfinished (the block ended first) puts the phases back to where its
    // consumed samples left them; the callback closes the held runs at each block's start.
    static void close (SynthDesigner::HeldRun& run, float* phases, int stride) noexcept;
};
