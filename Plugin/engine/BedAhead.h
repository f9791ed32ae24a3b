// What a listener that takes the bed engine's samples on a straight path through a stretch asks
// of the engine: whether the pad's notes and the texture's pitch stand, and whether the texture
// sleeps. Each holds until a record reaches the engine or a glide starts.
#pragma once

#include "engine/BedEngine.h"

struct BedEngine::Ahead
{
    // The pad's pitches and note envelopes stay as they are (only the gate, the weights and the
    // phases may move).
    static bool padNotesStand (const BedEngine& t) noexcept { return t.padNotesLanded || ! t.padMoving; }

    // The texture's pitch stays as it is.
    static bool pitchStands (const BedEngine& t) noexcept { return t.pitchFrequency == t.pitchTarget; }

    static bool asleep (const BedEngine& t) noexcept { return t.textureAsleep; }
};
