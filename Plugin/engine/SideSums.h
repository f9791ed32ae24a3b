// Sample-wise sums of stereo lanes written out in vectors, eight samples a step, then four, then
// one, each lane the scalar expression of its sample.
#pragma once

#include "engine/Vector8.h"

namespace side_sums
{
// `four (i)` for each whole step of four samples, then `one (i)` for the rest. The steps are
// written out in vectors: left to the compiler, a stretch's loop first checks at run time whether
// its lanes overlap, which costs a short stretch more than its samples.
template <typename Four, typename One>
[[gnu::always_inline]] inline void eachStep (int count, Four four, One one) noexcept
{
    int i = 0;
    for (; i + 4 <= count; i += 4)
        four (i);
    for (; i < count; ++i)
        one (i);
}

// eachStep with `eight (i)` for each whole step of eight samples first.
template <typename Eight, typename Four, typename One>
[[gnu::always_inline]] inline void eachStep (int count, Eight eight, Four four, One one) noexcept
{
    int i = 0;
    for (; i + 8 <= count; i += 8)
        eight (i);
    for (; i + 4 <= count; i += 4)
        four (i);
    for (; i < count; ++i)
        one (i);
}

// to = a + b on both sides, the sides of each step together.
[[gnu::always_inline]] inline void addSides (float* toLeft, float* toRight, const float* aLeft, const float* aRight, const float* bLeft,
                                             const float* bRight, int count) noexcept
{
    eachStep (count,
              [=] (int i) __attribute__ ((always_inline))
              {
                  Vector8::store (toLeft + i, Vector8::load (aLeft + i) + Vector8::load (bLeft + i));
                  Vector8::store (toRight + i, Vector8::load (aRight + i) + Vector8::load (bRight + i));
              },
              [=] (int i)
              {
                  Vector4::store (toLeft + i, Vector4::load (aLeft + i) + Vector4::load (bLeft + i));
                  Vector4::store (toRight + i, Vector4::load (aRight + i) + Vector4::load (bRight + i));
              },
              [=] (int i)
              {
                  toLeft[i] = aLeft[i] + bLeft[i];
                  toRight[i] = aRight[i] + bRight[i];
              });
}
}
