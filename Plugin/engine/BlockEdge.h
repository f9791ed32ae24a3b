// Whether the layers' per-sample state may stand across a block's edge as it stands between two
// samples inside a block. Only the layer stages include this.
#pragma once

#include "core/OrvelProcessor.h"
#include "engine/SilenceShortcuts.h"

namespace BlockEdge
{
// Nothing a block stage reads moved since the last block (a still block, so no parameter, MIDI,
// modulation, key, phrase or transport moved), the clock plays on from the last block's last
// sample, and none of the stages whose records the glue reads ran in full. Asked in the block's
// set-up, after those stages.
inline bool holds (const OrvelProcessor& p) noexcept
{
    const auto ran = [&p] (int stage) { return p.stageKeys[stage].ranAt == p.blockCount; };
    // Every glue sample leaves its clock (never below 0 here) as the trackers' last beat.
    return SilenceShortcuts::enabled && p.block.still && p.block.playing && p.clockBeats >= 0.0
           && p.clockBeats == p.harmonyBlock.trackersLastBeat && ! ran (OrvelProcessor::settledGrains)
           && ! ran (OrvelProcessor::settledAsterism) && ! ran (OrvelProcessor::settledBed)
           && ! ran (OrvelProcessor::settledEvolution) && ! ran (OrvelProcessor::settledDrums);
}
}
