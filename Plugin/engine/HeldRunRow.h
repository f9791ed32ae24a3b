// The next sample of a designer voice's held run, read where the run keeps it.
#pragma once

#include "engine/Lanes.h"
#include "engine/SynthDesigner.h"

// The row of `run` for `sample` where the run goes on at the same pitches, as HeldRun::render
// takes it (the run moves on by the sample), or -1 where the caller must render it.
LANES_INLINE int heldRunRow (SynthDesigner::HeldRun& run, int sample, const float* hz, int voices) noexcept
{
    if (! (run.position < run.count && sample == run.next && voices == run.lanes))
        return -1;
    for (int rest = voices; rest != 0; rest &= rest - 1)
    {
        const int v = __builtin_ctz ((unsigned) rest);
        if (! (hz[v] == run.frequency[v]))
            return -1;
    }
    const int row = run.position++;
    run.lastSample = sample;
    run.next = sample + 1;
    return row;
}
