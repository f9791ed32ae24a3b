// Gallery views of the tape deck at its TAPE page sizes: live with grains playing, not live (live
// input), with a narrow region, and with the left reel held.
#include "Gallery.h"
#include "SurfaceViewStates.h"

#include "surface/TapeDeck.h"

namespace
{
using DeckView = ViewWithProcessor<TapeDeck>;

// Registers four deck states at the two column sizes, eight pictures in all. Each factory builds a
// deck with its own processor, gives it its size and only then applies the state, because the
// held-reel state computes a mouse position from the deck's geometry. States receive the whole
// wrapper, so they can change both the processor and the deck itself.
struct DeckState
{
    const char* name;
    std::function<void (DeckView&)> setUp;
};

void setPlain (OrvelProcessor& processor, const char* id, float value)
{
    if (auto* parameter = processor.parameterTable.parameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

const DeckState deckStates[] {
    { "tape-deck", [] (DeckView& v)
        {
            showPlayingGrains (v.processor, 0.1f, 0.8f, 0.36f);
            v.view.reelAngle = 0.7f;
        } },
    { "tape-deck-not-live", [] (DeckView& v)
        {
            setPlain (v.processor, "source", 1.0f);
            setPlain (v.processor, "tapeOn", 0.0f);
            v.processor.playbackSpeed = 1.0f;
        } },
    { "tape-deck-narrow-region", [] (DeckView& v)
        {
            // The region is only 0.02 wide, while the grains spread from 0.429 to 0.504 around the
            // playhead, so some of them lie outside it.
            showPlayingGrains (v.processor, 0.45f, 0.47f, 0.46f);
            v.view.reelAngle = 2.1f;
            v.processor.playbackSpeed = 0.42f;  // easing down under the brake
        } },
    { "tape-deck-reel-held", [] (DeckView& v)
        {
            showPlayingGrains (v.processor, 0.1f, 0.8f, 0.52f);
            v.view.reelAngle = 1.3f;
            const auto g = v.view.geometry();
            // Right of and above the left reel's centre. The distance is about 0.67 of the radius,
            // so the point falls within the reel.
            const juce::Point<float> at { g.leftX + 0.6f * g.radius, g.centreY - 0.3f * g.radius };
            // A press with no release after it leaves the reel held. Position and press position
            // are the same point, so the event carries no drag.
            v.view.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0, 0, 0, 0,
                                                &v.view, &v.view, juce::Time(), at, juce::Time(), 1, false));
        } },
};

const int registered = []
{
    for (auto& column : pageColumns)
        for (auto& state : deckStates)
        {
            const auto setUp = state.setUp;
            registerGalleryView ((juce::String (state.name) + "-" + column.editor).toRawUTF8(),
                                 GallerySize::natural (column.width, column.deckHeight),
                                 [setUp, column] (GalleryContext&) -> std::unique_ptr<juce::Component>
                                 {
                                     auto view = std::make_unique<DeckView>();
                                     // Must come before setUp: without bounds, geometry would not
                                     // describe the deck as drawn.
                                     view->setSize (column.width, column.deckHeight);
                                     setUp (*view);
                                     return view;
                                 });
        }
    return 0;
}();
}
