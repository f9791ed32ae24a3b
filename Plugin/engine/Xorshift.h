// The engines' 32-bit xorshift generator. Each engine keeps its own state, so a seed
// replays the same draws as long as the draw order stays fixed.
#pragma once

#include <cstdint>

struct Xorshift
{
    static uint32_t next (uint32_t& state) noexcept
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }

    // Uniform in [0, 1) with 24 bits of resolution (exact in a float).
    static float uniform (uint32_t& state) noexcept
    {
        return (float) (next (state) >> 8) * (1.0f / 16777216.0f);
    }
};
