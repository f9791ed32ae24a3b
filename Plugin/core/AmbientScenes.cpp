// Ready-made scenes for an ambient patch: A as loaded, B the same patch slightly opened up.
#include "core/OrvelProcessor.h"

#include <algorithm>

// The captures and the recall sit inside the caller's edit and record no steps of their own.
void OrvelProcessor::makeAmbientScenes()
{
    captureScene (0);

    // Grain position further in, brighter pad and Asterism, more atmosphere B, a little more space.
    static constexpr std::pair<const char*, float> raised[] = {
        { "position", 0.1f }, { "padBrightness", 0.08f }, { "textureBlend", 0.16f }, { "reverb", 0.05f }, { "brightness", 0.06f }
    };
    for (auto [id, step] : raised)
        if (const auto* value = parameters.getRawParameterValue (id))
            setParameterWithGesture (id, std::min (value->load() + step, 1.0f));

    captureScene (1);
    recallScene (0);
}
