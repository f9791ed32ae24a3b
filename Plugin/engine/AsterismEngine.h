// Collision instrument: particles bouncing inside a rotating polygon of walls.
#pragma once

#include <array>

class AsterismEngine
{
public:
    static constexpr int maxOutlinePoints = 64;

    // A custom collision outline; count 0 means none.
    struct Outline
    {
        std::array<std::array<float, 2>, maxOutlinePoints> points {};
        int count = 0;
    };
};
