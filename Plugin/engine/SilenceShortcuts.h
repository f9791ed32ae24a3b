// Whether the audio callback may take a stretch of known silence at once (the idle grain
// layer's live ring and insert, the resting mixer and its effects) instead of sample by
// sample. Both forms give the same bits; tests switch it off to compare them.
#pragma once

struct SilenceShortcuts
{
    static inline bool enabled = true;
    // Blocks in which nothing a block stage reads moved pass over those stages (with `enabled`).
    static inline bool stillBlocks = true;
    // Runs of samples with no event left, the clock's glue stepping and the mix queued take the
    // sample loop's quick form, its checks decided once per run (with `enabled`).
    static inline bool quickSamples = true;
};
