// The variation dice: the current sound nudged inside narrow ranges, with a new seed.
#include "core/OrvelProcessor.h"

#include <cstring>

namespace
{
struct Nudge { const char* id; float low, high; };

// In draw order; "size" takes its range from its own value (row 2).
const Nudge nudges[] = {
    { "position", 0.18f, 0.78f },
    { "size", 0.0f, 0.0f },
    { "scatter", 0.1f, 0.3f },
    { "pitchScatter", 0.0f, 0.35f },
    { "density", 4.0f, 8.0f },
    { "roamSpeed", 0.006f, 0.014f },
    { "wander", 0.03f, 0.14f },
    { "brightness", 0.2f, 0.38f },
    { "probability", 0.85f, 1.0f },
    { "rotation", -24.0f, 24.0f },
    { "gravity", 20.0f, 38.0f },
    { "padBrightness", 0.18f, 0.34f },
    { "padDetune", 0.06f, 0.18f },
    { "textureMotion", 0.08f, 0.25f },
    { "textureDensity", 0.12f, 0.28f },
    { "shimmer", 0.06f, 0.16f },
    { "feedback", 0.25f, 0.40f },
};
}

void OrvelProcessor::makeVariation()
{
    const ScopedEdit edit (*this, "Variation");
    const auto snapshot = editState();

    // The counter makes each variation differ even while the seed parameter stays put.
    const auto seed = (int64_t) parameterTable.value ("seed");
    ++variationCount;
    juce::Random random ((juce::int64) (variationCount * 7919u) + seed);

    const float size = parameterTable.value ("size");
    for (const auto& n : nudges)
    {
        float low = n.low, high = n.high;
        if (std::strcmp (n.id, "size") == 0)
        {
            low = std::max (0.85f * size, 350.0f);
            high = std::min (1.15f * size, 1500.0f);
        }
        // One draw per row, whether or not the parameter exists.
        const float u = random.nextFloat();
        setParameterWithGesture (n.id, low + u * (high - low));
    }
    setParameterWithGesture ("seed", (float) (random.nextInt (9999) + 1));

    // No varied control belongs to a lock group: this re-asserts the lock switches and kept
    // preferences only.
    restoreLocked (snapshot);
}
