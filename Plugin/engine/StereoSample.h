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
