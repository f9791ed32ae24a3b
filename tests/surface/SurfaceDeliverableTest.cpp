// What differs between the deliverables' surfaces. This file is built twice: into orvel_tests
// against the application's code and into orvel_instrument_tests against the plug-in's, whose
// parameters have no "source" and which has no live input to record.
#include "surface/OrvelSurface.h"

#include "TestSupport.h"
#include "core/OrvelProcessor.h"

TEST (SurfaceDeliverable, ControlsOfThisBuild)
{
    testing_support::ScopedTemporaryHome home;
    OrvelProcessor processor;
    OrvelSurface surface (processor);

    constexpr bool application = OrvelProcessor::isApplicationBuild;
    EXPECT_EQ (processor.parameters.getParameter ("source") != nullptr, application);
    EXPECT_EQ (surface.dials.size(), 202u);
    EXPECT_EQ (surface.choices.size(), application ? 62u : 61u);
    EXPECT_EQ (surface.choices.count ("source"), application ? 1u : 0u);
    EXPECT_EQ (surface.switches.size(), 32u);
    EXPECT_EQ (surface.recordSourceButton.isEnabled(), application) << "REC: OUTPUT needs the live input";
    surface.timerCallback();
    EXPECT_EQ (surface.recordSourceButton.isEnabled(), application) << "and the refresh keeps it so";

    // Every page and view of the layout finds its ids; the plug-in's SOUND page leaves the
    // source's place empty.
    for (int page = 0; page <= 10; ++page)
        for (int view = 0; view < 4; ++view)
        {
            surface.page = page;
            surface.soundView = juce::jmin (view, 2);
            surface.asterismView = view;
            surface.atmosphereEditLayer = view % 2;
            surface.spaceToneView = view == 1;
            surface.spaceReturnView = view == 2;
            surface.spaceSendsView = view == 3;
            surface.setSize (1140, 524);
            EXPECT_NO_THROW (surface.layout()) << "page " << page << " view " << view;
        }
    for (int item = 1; item <= 8; ++item)
    {
        surface.page = OrvelSurface::space;
        surface.layerChoice.setSelectedId (item, juce::dontSendNotification);
        EXPECT_NO_THROW (surface.layout()) << "layer item " << item;
    }

    // A replaced waveform clears the preset in both; only the application has a source to reset.
    processor.preset = 12;
    if (auto* source = processor.parameters.getParameter ("source"))
        source->setValueNotifyingHost (1.0f);  // the live input
    const auto steps = processor.undoStack.size();
    surface.waveformReplaced();
    EXPECT_EQ (processor.preset.load(), -1);
    EXPECT_EQ (processor.undoStack.size(), steps + (application ? 1u : 0u));
}
