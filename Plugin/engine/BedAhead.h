// What a listener that takes the bed engine's samples on a straight path through a stretch asks
// of the engine: whether the pad's notes and the texture's pitch stand, and whether the texture
// sleeps. Each holds until a record reaches the engine or a glide starts.
#pragma once

#include "engine/BedEngine.h"
#include "engine/SilenceShortcuts.h"

struct BedEngine::Ahead
{
    // The pad's pitches and note envelopes stay as they are (only the gate, the weights and the
    // phases may move).
    static bool padNotesStand (const BedEngine& t) noexcept { return t.padNotesLanded || ! t.padMoving; }

    // The texture's pitch stays as it is.
    static bool pitchStands (const BedEngine& t) noexcept { return t.pitchFrequency == t.pitchTarget; }

    static bool asleep (const BedEngine& t) noexcept { return t.textureAsleep; }

    // The listener's calls at every block's start, inlined where they find nothing to do:
    // beginBlock with no run left over and nothing counted ahead only restarts the counts, and
    // setHeard told what it was told last leaves the engine as it is.
    static void beginBlock (BedEngine& t, int numSamples) noexcept
    {
        if (t.aheadTaken != 0 || t.runAt < t.runLength || t.padRunAt < t.padRunLength)
        {
            t.beginBlock (numSamples);
            return;
        }
        t.runAt = t.runLength = t.padRunAt = t.padRunLength = 0;
        t.blockSamplesLeft = numSamples;
    }
    static void setHeard (BedEngine& t, bool pad, bool texture) noexcept
    {
        if (! (SilenceShortcuts::enabled && pad == t.padHeard && texture == t.textureHeard))
            t.setHeard (pad, texture);
    }
};
