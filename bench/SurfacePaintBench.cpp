// Interface cost of the surface alone, as the 1260 x 800 editor sizes it: a full repaint of the
// pages it paints itself (children included), and its 30 Hz tick when nothing changed.
#include <memory>

#include "Bench.h"
#include "GuiCost.h"

#include "core/OrvelProcessor.h"
#include "editor/OrvelEditor.h"

namespace
{
// Member order matters: the look scope and the processor exist before the editor and outlive it,
// and the surface reference is bound only once the editor is there.
struct SurfaceScene
{
    LookScope scope;
    OrvelProcessor processor;
    // The cast is unchecked and relies on the processor creating an OrvelEditor. The concrete type
    // is needed to reach surface and showPage.
    std::unique_ptr<OrvelEditor> editor { static_cast<OrvelEditor*> (processor.createEditor()) };
    OrvelSurface& surface = editor->surface;

    explicit SurfaceScene (int page)
    {
        editor->setSize (1260, 800);
        editor->showPage (page);
    }
};

// The view counts only for the asterism and mod pages; for others both view fields become 0. With
// asterism and 3, asterismView is 3 and modView 0.
void paintSurface (const char* caseName, int page, int view)
{
    SurfaceScene scene (page);
    scene.surface.asterismView = page == OrvelSurface::asterism ? view : 0;
    scene.surface.modView = page == OrvelSurface::mod ? view : 0;
    // The scene was sized and its page chosen before the views were set, so the surface is laid
    // out again for the view about to be painted.
    scene.surface.layout();
    benchPaint (caseName, scene.surface, fullRepaintTarget);
}
}

BENCH_GUI_CASE ("gui paint surface SOUND 1260x800") { paintSurface (caseName, OrvelSurface::sound, 0); }
BENCH_GUI_CASE ("gui paint surface ASTERISM PULSE 1260x800") { paintSurface (caseName, OrvelSurface::asterism, 3); }
BENCH_GUI_CASE ("gui paint surface MOD LFO 1260x800") { paintSurface (caseName, OrvelSurface::mod, 0); }
BENCH_GUI_CASE ("gui paint surface MOD ROUTES 1260x800") { paintSurface (caseName, OrvelSurface::mod, 2); }
BENCH_GUI_CASE ("gui paint surface PHRASE 1260x800") { paintSurface (caseName, OrvelSurface::phrase, 0); }
BENCH_GUI_CASE ("gui paint surface MIXER 1260x800") { paintSurface (caseName, OrvelSurface::mixer, 0); }

BENCH_GUI_CASE ("gui timer surface tick SOUND 1260x800")
{
    SurfaceScene scene (OrvelSurface::sound);
    // Calls the timer's handler directly, so the measurement does not wait for the timer itself.
    benchTimer (caseName, [&scene] { scene.surface.timerCallback(); }, idleTickTarget);
}

BENCH_GUI_CASE ("gui timer surface tick PHRASE 1260x800")
{
    SurfaceScene scene (OrvelSurface::phrase);
    benchTimer (caseName, [&scene] { scene.surface.timerCallback(); }, idleTickTarget);
}
