// The stereo sample of the mixer, the voice filters, the effects, the take stems and the
// designer voices; everything spells it StereoMixer::Stereo. It lives apart so that the
// voice filter can use it while the mixer owns voice filters by value.
#pragma once

#include <cstdint>
#include <cstring>

struct StereoSample
{
    float left = 0.0f;
    float right = 0.0f;
};

// Both sides exactly 0 (either sign): one load and one test, for the per-sample silence checks.
inline bool isExactlyZero (StereoSample x) noexcept
{
    uint64_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return (bits & 0x7fffffff7fffffffull) == 0;
}

// Every side of `count` samples exactly 0, with one test.
inline bool isExactlyZero (const StereoSample* x, int count) noexcept
{
    uint64_t bits = 0;
    for (int i = 0; i < count; ++i)
    {
        uint64_t b;
        std::memcpy (&b, x + i, sizeof (b));
        bits |= b;
    }
    return (bits & 0x7fffffff7fffffffull) == 0;
}
