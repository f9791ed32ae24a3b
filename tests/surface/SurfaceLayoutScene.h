// A surface in its compact form, as the editor builds it, laid out at a chosen size, page and
// view; shared by the layout tests.
#pragma once

#include <JuceHeader.h>

#include <functional>
#include <memory>

#include "TestSupport.h"
#include "core/OrvelProcessor.h"
#include "surface/OrvelSurface.h"

namespace surface_layout
{
using Rect = juce::Rectangle<int>;

struct LayoutScene
{
    LayoutScene() { surface->useCompactChrome(); }

    // Lays the surface out at W x H on `page` after `setUp` has chosen the view; every view
    // starts from the one a new surface shows.
    OrvelSurface& at (int W, int H, int page, const std::function<void (OrvelSurface&)>& setUp = {})
    {
        surface->page = page;
        surface->soundView = surface->asterismView = surface->atmosphereEditLayer = 0;
        surface->modView = surface->evolveView = surface->drumsView = 0;
        surface->spaceToneView = surface->spaceReturnView = surface->spaceSendsView = false;
        surface->waveformBrowserOpen = false;
        surface->layerChoice.setSelectedId (1, juce::dontSendNotification);
        if (setUp)
            setUp (*surface);
        surface->setSize (W, H);
        surface->layout();
        return *surface;
    }

    juce::Component& dial (const char* id) { return *surface->dials.at (id); }
    juce::Component& choice (const char* id) { return *surface->choices.at (id); }
    juce::Component& button (const char* id) { return *surface->switches.at (id); }

    testing_support::ScopedTemporaryHome home;
    OrvelProcessor processor;
    std::unique_ptr<OrvelSurface> surface = std::make_unique<OrvelSurface> (processor);
};
}
