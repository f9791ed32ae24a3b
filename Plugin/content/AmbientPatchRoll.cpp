// Full-patch dice: a recipe rolled from one 32-bit seed with a fixed order of thirteen draws.
#include "content/AmbientPatches.h"

#include <algorithm>

namespace
{
struct Draws
{
    uint32_t x;

    // xorshift32; the top 24 bits are exact in single precision.
    float uniform() noexcept
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return (float) (x >> 8) * (1.0f / 16777216.0f);
    }

    int pick (int n) noexcept { return std::clamp ((int) (uniform() * (float) n), 0, n - 1); }
};

constexpr int euclidPairs[4][2] = { { 3, 8 }, { 3, 12 }, { 5, 12 }, { 5, 16 } };
constexpr int roots[7] = { 0, 2, 4, 5, 7, 9, 10 };
constexpr int scales[5] = { 0, 0, 0, 2, 3 };        // minor three times in five
constexpr int shapes[5] = { 2, 3, 4, 6, 8 };
}

AmbientPatches::Recipe AmbientPatches::roll (uint32_t seed) noexcept
{
    Draws d { seed != 0 ? seed : 1u };

    auto r = fromIdentity (identities[d.pick (numIdentities)]);
    const int pair = d.pick (4);
    r.root = roots[d.pick (7)];
    r.scale = scales[d.pick (5)];
    r.tempo = 44 + 2 * d.pick (11);
    r.euclidHits = euclidPairs[pair][0];
    r.euclidSteps = euclidPairs[pair][1];
    r.seed = (int32_t) (seed % 9999u) + 1;
    r.euclidClock = d.pick (5) == 0 ? 2 : 1;   // 1 BAR, else 2 BEATS
    r.brightness = 0.14f * d.uniform() + 0.22f;
    r.motion = 0.13f * d.uniform() + 0.10f;
    r.space = 0.16f * d.uniform() + 0.30f;
    r.progRow = d.pick (3);
    r.progVariant = d.pick (2);
    r.shape = shapes[d.pick (5)];
    r.drumsOn = d.pick (4) == 0;
    return r;
}
