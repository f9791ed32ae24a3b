// Helpers for gallery views of the surface's big views: each picture owns its processor, so the
// state one picture sets up never leaks into another, and is drawn at the size the SOUND or
// TAPE page gives it in the editor's two sizes.
#pragma once

#include <JuceHeader.h>

#include <functional>
#include <memory>

#include "core/OrvelProcessor.h"

// The left column of the SOUND and TAPE pages inside an editor of 1260 x 800 (surface
// 1260 x 636) and of 760 x 600 (the smallest surface, 1140 x 524).
struct PageColumn
{
    const char* editor;   // "1260x800" or "760x600"
    int width, canvasHeight, deckHeight;
};
inline const PageColumn pageColumns[] { { "1260x800", 699, 401, 556 }, { "760x600", 631, 289, 444 } };

template <typename View>
class ViewWithProcessor : public juce::Component
{
public:
    ViewWithProcessor() { addAndMakeVisible (view); }
    void resized() override { view.setBounds (getLocalBounds()); }

    OrvelProcessor processor;
    View view { processor };
};

// A quiet, busy moment of the default source: the region, the read position and a spread of
// grains around it.
inline void showPlayingGrains (OrvelProcessor& processor, float trimStart, float trimEnd, float playhead)
{
    for (auto [id, value] : { std::pair { "trimStart", trimStart }, { "trimEnd", trimEnd } })
        if (auto* parameter = processor.parameterTable.parameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    processor.playhead = playhead;
    const float offsets[] { -0.031f, -0.022f, -0.017f, -0.009f, -0.004f, 0.002f, 0.006f, 0.013f, 0.019f, 0.027f, 0.036f, 0.044f };
    int i = 0;
    for (auto& grain : processor.grainPositions)
        grain = i < 12 ? juce::jlimit (0.0f, 1.0f, playhead + offsets[i++]) : -1.0f;
    processor.activeGrains = 12;
}

inline void removeSample (OrvelProcessor& processor)
{
    std::atomic_store (&processor.sampleAsset, std::shared_ptr<const OrvelProcessor::SampleAsset>());
    processor.sampleSeconds = 0.0f;
}
