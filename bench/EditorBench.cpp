// Interface cost of the editor shell: a full repaint of the 1260 x 800 editor on each page of the
// surface and in PERFORM, and the perform view's 15 Hz tick when nothing changed (the editor's own
// tick is in LookBench.cpp).
#include <memory>
#include <string>

#include "Bench.h"
#include "GuiCost.h"

#include "core/OrvelProcessor.h"
#include "editor/OrvelEditor.h"

namespace
{
// -1 stands for PERFORM.
void paintEditor (const char* caseName, int page)
{
    LookScope scope;
    OrvelProcessor processor;
    std::unique_ptr<OrvelEditor> editor (static_cast<OrvelEditor*> (processor.createEditor()));
    editor->setSize (1260, 800);
    if (page < 0)
        editor->showPerform();
    else
        editor->showPage (page);
    benchPaint (caseName, *editor, fullRepaintTarget);
}

const int registered = []
{
    static std::string names[12];
    for (int i = 0; i < 12; ++i)
    {
        const int page = i < 11 ? OrvelEditor::pageOrder[(size_t) i] : -1;
        names[i] = std::string ("gui paint editor ") + (page < 0 ? "PERFORM" : OrvelSurface::pageNames[i]) + " 1260x800";
        const char* name = names[i].c_str();
        registerBench (name, [name, page] { paintEditor (name, page); }, "orvelGuiCostCalls*");
    }
    return 0;
}();
}

BENCH_GUI_CASE ("gui timer perform view tick 1260x800")
{
    LookScope scope;
    OrvelProcessor processor;
    PerformView view (processor);
    view.setSize (1248, 984);
    benchTimer (caseName, (juce::Timer&) view, idleTickTarget);
}
