// Interface cost: the sample canvas and the tape deck at their SOUND and TAPE page sizes in the
// 1260 x 800 editor, with the default source, a region and a dozen grains playing; and the deck's
// refresh tick.
#include <cstdio>
#include <dlfcn.h>

#include "Bench.h"
#include "GuiCost.h"

#include "core/OrvelProcessor.h"
#include "surface/SampleCanvas.h"
#include "surface/TapeDeck.h"

namespace
{
void playGrains (OrvelProcessor& processor)
{
    for (auto [id, value] : { std::pair { "trimStart", 0.12f }, { "trimEnd", 0.86f } })
        if (auto* parameter = processor.parameterTable.parameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    processor.playhead = 0.41f;
    int i = 0;
    for (auto& grain : processor.grainPositions)
        grain = i++ < 12 ? 0.38f + 0.006f * (float) i : -1.0f;
    processor.activeGrains = 12;
    processor.playbackSpeed = 1.0f;
}

// Xlib's default handler ends the process on an X error that the framework, unlike a bare
// program, would ignore (a bare Xvfb without a window manager lacks some of the atoms it sets).
void tolerateXErrors()
{
    juce::Desktop::getInstance().getDisplays();  // loads Xlib
    if (void* xlib = dlopen ("libX11.so.6", RTLD_NOW | RTLD_NOLOAD))
    {
        using Handler = int (*) (void*, void*);
        if (auto set = reinterpret_cast<Handler (*) (Handler)> (dlsym (xlib, "XSetErrorHandler")))
            set ([] (void*, void*) { return 0; });
        dlclose (xlib);
    }
}

// The deck on a page window, so that it counts as showing as on the TAPE page (a hidden deck's
// tick does nothing): the tick cases need a display (xvfb-run scripts/cost.sh ...).
struct DeckScene
{
    DeckScene()
    {
        playGrains (processor);
        page.setSize (699, 556);
        deck.setBounds (page.getLocalBounds());
        page.addAndMakeVisible (deck);
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty())
        {
            tolerateXErrors();
            page.addToDesktop (0);
            page.setVisible (true);
        }
    }

    ~DeckScene() { page.removeFromDesktop(); }

    OrvelProcessor processor;
    juce::Component page;
    TapeDeck deck { processor };
};
}

BENCH_GUI_CASE ("gui paint sample canvas 1260x800")
{
    LookScope scope;
    OrvelProcessor processor;
    playGrains (processor);
    SampleCanvas canvas (processor);
    canvas.setSize (699, 401);
    benchPaint (caseName, canvas, fullRepaintTarget);
}

BENCH_GUI_CASE ("gui paint tape deck 1260x800")
{
    LookScope scope;
    DeckScene scene;
    benchPaint (caseName, scene.deck, fullRepaintTarget);
}

// Grains sound, so every tick turns the reels and repaints the deck.
BENCH_GUI_CASE ("gui tick tape deck playing")
{
    LookScope scope;
    DeckScene scene;
    if (! scene.deck.isShowing())
        return (void) std::printf ("%s: needs a display\n", caseName);
    benchTimer (caseName, [&] { scene.deck.update(); }, idleTickTarget);
}

// Nothing sounds and nothing moves: the tick finds the picture unchanged.
BENCH_GUI_CASE ("gui tick tape deck idle")
{
    LookScope scope;
    DeckScene scene;
    if (! scene.deck.isShowing())
        return (void) std::printf ("%s: needs a display\n", caseName);
    scene.processor.activeGrains = 0;
    scene.deck.update();
    benchTimer (caseName, [&] { scene.deck.update(); }, idleTickTarget);
}
