// Interface cost: the menu panel and the preset picker open over the editor, and a search refresh.
#include "Bench.h"
#include "GuiCost.h"

#include "core/OrvelProcessor.h"
#include "editor/OrvelMenuPanel.h"
#include "editor/OrvelPresetPicker.h"

namespace
{
// The editor at 1260 x 800 with the controls the menus open from, where the header puts them.
struct EditorScene
{
    EditorScene()
    {
        editor->setSize (1260, 800);
        menuButton.setBounds (1162, 8, 88, 44);
        presetButton.setBounds (404, 8, 304, 44);
        editor->addAndMakeVisible (menuButton);
        editor->addAndMakeVisible (presetButton);
    }

    ~EditorScene()
    {
        picker.reset();
        editor.reset();  // an open panel closes with its host and deletes itself on the next turn
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    OrvelProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor { processor.createEditor() };
    juce::TextButton menuButton { "MENU" }, presetButton { "Night Soundscapes / Harbour Lights" };
    std::unique_ptr<OrvelPresetPicker> picker;
};

// Fourteen items, as the main menu has: the search field shows.
juce::PopupMenu mainMenu()
{
    juce::PopupMenu menu;
    for (auto* text : { "Dice - full ambient patch", "Init / Dark Canvas", "Sound designer...", "Voice filters...", "Variation",
                        "Resample (replaces source)", "Browse / share takes...", "Save project...", "Open project...",
                        "Save user preset...", "Previous preset", "Next preset", "Audio performance...", "Help" })
        menu.addItem (menu.getNumItems() + 1, text);
    return menu;
}
}

BENCH_GUI_CASE ("gui paint menu panel over editor 1260x800")
{
    LookScope scope;
    EditorScene scene;
    OrvelMenuPanel::show (mainMenu(), juce::PopupMenu::Options().withTargetComponent (&scene.menuButton), {}, {});
    benchPaint (caseName, *scene.editor, fullRepaintTarget);
}

BENCH_GUI_CASE ("gui paint preset picker over editor 1260x800")
{
    LookScope scope;
    EditorScene scene;
    std::vector<OrvelPresetPicker::Bank> banks;
    for (int b = 0; b < 13; ++b)
    {
        banks.push_back ({ "Bank " + juce::String (b + 1), {}, b == 4 });
        for (int e = 0; e < 9; ++e)
            banks.back().entries.push_back ({ b * 9 + e + 1, "Preset " + juce::String (b * 9 + e + 1), false, true });
    }
    scene.picker = std::make_unique<OrvelPresetPicker> (*scene.editor, scene.presetButton, std::move (banks), [] (int) {});
    benchPaint (caseName, *scene.editor, fullRepaintTarget);
}

// One change of the search text in a 40-item level: filter, row texts, layout. Calls alternate
// between a text that keeps 8 rows and the empty text that shows all 40.
BENCH_GUI_CASE ("gui menu search refresh 40 items")
{
    LookScope scope;
    EditorScene scene;
    juce::PopupMenu menu;
    for (int i = 1; i <= 40; ++i)
        menu.addItem (i, (i % 5 == 0 ? "Stone texture " : "Air texture ") + juce::String (i));
    auto* panel = OrvelMenuPanel::show (menu, juce::PopupMenu::Options().withTargetComponent (&scene.menuButton), {}, {});
    bool filtered = false;
    benchTimer (caseName, [&]
    {
        filtered = ! filtered;
        panel->searchBox.setText (filtered ? "stone" : "", false);
        panel->refreshRows();
    });
}
