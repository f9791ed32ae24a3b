// Interface cost: the surface laid out again on a page change, as a tab click does, cycling
// through the sound pages at the 1260 x 800 editor's surface size.
#include "Bench.h"
#include "GuiCost.h"

#include "core/OrvelProcessor.h"
#include "surface/OrvelSurface.h"

BENCH_GUI_CASE ("gui surface layout on a page change 1260x636")
{
    LookScope scope;
    OrvelProcessor processor;
    OrvelSurface surface (processor);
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
