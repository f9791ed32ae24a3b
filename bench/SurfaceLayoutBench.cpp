// Interface cost: the surface laid out again on a page change, as a tab click does, cycling
// through the sound pages at the 1260 x 800 editor's surface size; and one layout of each of the
// other pages, as a view tab or a resize runs it.
#include "Bench.h"
#include "GuiCost.h"

#include "core/OrvelProcessor.h"
#include "surface/OrvelSurface.h"

namespace
{
void benchPageLayout (const char* caseName, int page, int view = 0)
{
    LookScope scope;
    OrvelProcessor processor;
    OrvelSurface surface (processor);
    surface.useCompactChrome();
    surface.setSize (1260, 636);
    surface.page = page;
    surface.modView = surface.drumsView = surface.evolveView = view;
    benchTimer (caseName, [&] { surface.layout(); });
}
}

BENCH_GUI_CASE ("gui surface layout on a page change 1260x636")
{
    LookScope scope;
    OrvelProcessor processor;
    OrvelSurface surface (processor);
    surface.useCompactChrome();
    surface.setSize (1260, 636);
    const int pages[] { OrvelSurface::sound, OrvelSurface::asterism, OrvelSurface::space, OrvelSurface::tape,
                        OrvelSurface::layers };
    size_t next = 0;
    benchTimer (caseName, [&]
    {
        surface.page = pages[next++ % std::size (pages)];
        surface.layout();
    });
}

BENCH_GUI_CASE ("gui surface layout MIXER 1260x636") { benchPageLayout (caseName, OrvelSurface::mixer); }
BENCH_GUI_CASE ("gui surface layout MOD 1260x636") { benchPageLayout (caseName, OrvelSurface::mod); }
BENCH_GUI_CASE ("gui surface layout MOD MATRIX 1260x636") { benchPageLayout (caseName, OrvelSurface::mod, 2); }
BENCH_GUI_CASE ("gui surface layout PHRASE 1260x636") { benchPageLayout (caseName, OrvelSurface::phrase); }
BENCH_GUI_CASE ("gui surface layout DRUMS 1260x636") { benchPageLayout (caseName, OrvelSurface::drums); }
BENCH_GUI_CASE ("gui surface layout DRUMS STEP SEQUENCER 1260x636") { benchPageLayout (caseName, OrvelSurface::drums, 1); }
BENCH_GUI_CASE ("gui surface layout EVOLVE 1260x636") { benchPageLayout (caseName, OrvelSurface::evolve); }
