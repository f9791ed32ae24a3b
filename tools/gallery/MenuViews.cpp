// Gallery views of the menu panel and the preset picker, open over the editor at both sizes.
#include "Gallery.h"

#include "core/OrvelProcessor.h"
#include "editor/OrvelHeaderButton.h"
#include "editor/OrvelMenuPanel.h"
#include "editor/OrvelPresetPicker.h"
#include "editor/Theme.h"

namespace
{
// The editor with the controls menus open from, placed where the header and a page put them.
class MenuScene : public juce::Component
{
public:
    // Builds the editor on the shared processor, then places stand-alone controls over it for
    // menus to open from. The editor is made in the initialiser list because setBounds runs
    // resized(), which already uses it.
    explicit MenuScene (GalleryContext& context) : editor (context.processor().createEditor())
    {
        setBounds (context.bounds);
        addAndMakeVisible (*editor);
        editor->setBounds (getLocalBounds());
        const int W = getWidth(), H = getHeight();

        // Right-hand controls are placed from the width: W - 98 with a width of 88 leaves a margin
        // of 10.
        menuButton = place (std::make_unique<OrvelHeaderButton> ("MENU", juce::Colour (0xffe2bc72), true), { W - 98, 8, 88, 44 });
        // The x position scales with the width while the size stays fixed: 404 at 1260 wide, 243
        // at 760. Multiplying first matters, since 404 / 1260 is 0 in integers.
        presetButton = place (std::make_unique<juce::TextButton> ("Night Soundscapes / Harbour Lights"), { 404 * W / 1260, 8, 304, 44 });
        harmonyButton = place (std::make_unique<juce::TextButton> ("HARMONY"), { W - 116, 131, 100, 40 });
        // Placed from the bottom edge, so the list stays 112 px above it at any height.
        textureList = place (std::make_unique<juce::ComboBox> ("Atmosphere"), { 40, H - 150, 240, 38 });
        textureList->setText ("ORBITAL DRONE", juce::dontSendNotification);
    }

    // The picker was given presetButton, so it goes before the controls. Left to the members'
    // reverse order, controls would be destroyed first, as it is declared after picker. The editor
    // goes last.
    ~MenuScene() override
    {
        picker.reset();
        controls.clear();  // an open panel closes, unheard, with its target
    }

    void resized() override { editor->setBounds (getLocalBounds()); }

    // Opens a panel for the menu at the target and returns it, so that a view can go on to drive
    // it. The chosen id is ignored, as a gallery view acts on nothing.
    OrvelMenuPanel* show (const juce::PopupMenu& menu, juce::Component& target, const juce::String& title = {})
    {
        return OrvelMenuPanel::show (menu, juce::PopupMenu::Options().withTargetComponent (&target), [] (int) {}, title);
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    // These point into controls without owning anything, and are valid until it is cleared.
    juce::Component *menuButton, *presetButton, *harmonyButton;
    juce::ComboBox* textureList;
    // Stays null except in scenes made by pickerScene.
    std::unique_ptr<OrvelPresetPicker> picker;

private:
    // Puts a control on the editor and keeps ownership in controls. The typed pointer it returns
    // stays good as the vector grows, because only the unique_ptrs move and not the controls.
    template <typename Control>
    Control* place (std::unique_ptr<Control> control, juce::Rectangle<int> bounds)
    {
        // Taken before the move, which leaves control empty.
        auto* raw = control.get();
        control->setBounds (bounds);
        editor->addAndMakeVisible (*control);
        controls.push_back (std::move (control));
        return raw;
    }

    std::vector<std::unique_ptr<juce::Component>> controls;
};

juce::PopupMenu harmonyMenu()
{
    juce::PopupMenu bars;
    // Ids run from 11 to 18, clear of the ids 1 to 3 in the parent menu. The last argument ticks
    // "3 bars".
    for (int n = 1; n <= 8; ++n)
        bars.addItem (10 + n, juce::String (n) + (n == 1 ? " bar" : " bars"), true, n == 3);
    juce::PopupMenu menu;
    menu.addItem (1, "Scale-quantized grains", true, true);
    menu.addItem (2, "Follow host tempo / transport", true, false);
    // The submenu is passed by value, so it has to be complete at this point.
    menu.addSubMenu ("Bars per chord", bars);
    menu.addSeparator();
    menu.addItem (3, "Edit chord journey and bass phrase...");
    return menu;
}

// Ids 1 to 14 each appear once but not in order: the order of the calls sets the rows, and the id
// only names the choice.
juce::PopupMenu mainMenu()
{
    juce::PopupMenu menu;
    menu.addItem (11, "Dice - full ambient patch");
    menu.addItem (12, "Init / Dark Canvas");
    menu.addItem (14, "Sound designer...");
    menu.addItem (13, "Voice filters...");
    menu.addItem (1, "Variation");
    menu.addItem (2, "Resample (replaces source)");
    menu.addItem (7, "Browse / share takes...");
    menu.addSeparator();
    menu.addItem (3, "Save project...");
    menu.addItem (4, "Open project...");
    menu.addItem (5, "Save user preset...");
    menu.addSeparator();
    menu.addItem (8, "Previous preset");
    menu.addItem (9, "Next preset");
    menu.addSeparator();
    menu.addItem (10, "Audio performance...");
    menu.addSeparator();
    menu.addItem (6, "Help");
    return menu;
}

// The atmosphere texture list as its choice control builds it: the parameter's choices under
// five section headings, the current one ticked.
juce::PopupMenu textureMenu (OrvelProcessor& processor, int tickedIndex)
{
    // The cast gives null when the parameter is absent or is not a choice; the loop then never
    // runs and the menu stays empty.
    const auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter ("textureType"));
    // Each number is the index of the first choice under that heading.
    const std::pair<int, const char*> headings[] { { 0, "Originals" }, { 16, "Air + weather" }, { 21, "Mechanical + rhythmic" },
                                                   { 27, "Harmonic beds" }, { 32, "Resonant cinema" } };
    juce::PopupMenu menu;
    for (int i = 0; choice != nullptr && i < choice->choices.size(); ++i)
    {
        // A heading goes in just ahead of its first item: at i = 16 "Air + weather" is added, then
        // the item with id 17.
        for (auto& [at, heading] : headings)
            if (at == i)
                menu.addSectionHeader (heading);
        // Ids are the index plus one, because a popup menu returns 0 when it is dismissed.
        menu.addItem (i + 1, choice->choices[i], true, i == tickedIndex);
    }
    return menu;
}

// Makes twelve named banks and a "User" bank after them, at index 12. "Night Soundscapes", at
// index 4, is the ticked bank, with its first entry ticked too.
std::vector<OrvelPresetPicker::Bank> presetBanks()
{
    const char* names[] { "West Coast / Dark Synth", "Dark Foundations", "Orbital Melodies", "Distant Pulses", "Night Soundscapes",
                          "Slow Evolution", "Asterism Studies", "Deep Space", "Long Arcs", "Harmonic Flow", "Start Here",
                          "East Coast / Dark Synth" };
    const char* night[] { "Harbour Lights", "Lantern Rain", "Moth Static", "Low Tide Radio", "Streetlamp Choir", "Night Ferry",
                          "Blue Hour Drone", "Empty Platform", "Window Frost", "Last Tram" };
    std::vector<OrvelPresetPicker::Bank> banks;
    // Ids run on across the banks. Four banks of 8 come before "Night Soundscapes", so its entries
    // have ids 33 to 42, and the last named bank ends at 98.
    int id = 1;
    for (auto* name : names)
    {
        OrvelPresetPicker::Bank bank { name, {}, juce::String (name) == "Night Soundscapes" };
        // The ticked bank reads its names from night, so its count must not exceed the ten there.
        // Other banks number theirs, as in "Deep Space 1".
        const int count = bank.ticked ? 10 : 8;
        for (int i = 0; i < count; ++i, ++id)
            bank.entries.push_back ({ id, bank.ticked ? juce::String (night[i]) : juce::String (name) + " " + juce::String (i + 1),
                                      bank.ticked && i == 0, true });
        banks.push_back (std::move (bank));
    }
    // 1000 is well clear of the running ids. The "No saved presets" line has id 0 and is the only
    // entry whose last flag is false.
    banks.push_back ({ "User", { { 1000, "Save current preset...", false, true }, { 0, "No saved presets", false, false } }, false });
    return banks;
}

// Opens the preset picker over a scene, which then owns it. openBank is an index into
// presetBanks(), and a negative value leaves the picker as it first opens.
std::unique_ptr<MenuScene> pickerScene (GalleryContext& context, int openBank)
{
    auto scene = std::make_unique<MenuScene> (context);
    scene->picker = std::make_unique<OrvelPresetPicker> (*scene, *scene->presetButton, presetBanks(), [] (int) {});
    if (openBank >= 0)
        scene->picker->activate (openBank);
    return scene;
}
}

GALLERY_VIEW ("menu-panel", GallerySize::editor())
{
    auto scene = std::make_unique<MenuScene> (context);
    scene->show (harmonyMenu(), *scene->harmonyButton);
    return scene;
}

GALLERY_VIEW ("menu-panel-submenu", GallerySize::editor())
{
    auto scene = std::make_unique<MenuScene> (context);
    // Counted from 0, row 2 of harmonyMenu() is "Bars per chord"; the item with id 2 is a
    // different one.
    scene->show (harmonyMenu(), *scene->harmonyButton)->activate (2);
    return scene;
}

GALLERY_VIEW ("menu-panel-main-menu", GallerySize::editor())
{
    auto scene = std::make_unique<MenuScene> (context);
    scene->show (mainMenu(), *scene->menuButton);
    return scene;
}

GALLERY_VIEW ("menu-panel-search", GallerySize::editor())
{
    auto scene = std::make_unique<MenuScene> (context);
    // Index 31 is the last choice before the "Resonant cinema" heading at 32, so the tick falls in
    // "Harmonic beds".
    auto* panel = scene->show (textureMenu (context.processor(), 31), *scene->textureList, "Atmosphere");
    panel->searchBox.setText ("st", false);
    // setText was told not to send a change message, so the rows are refreshed by hand.
    panel->refreshRows();
    return scene;
}

GALLERY_VIEW ("menu-panel-no-matches", GallerySize::editor())
{
    auto scene = std::make_unique<MenuScene> (context);
    auto* panel = scene->show (textureMenu (context.processor(), 31), *scene->textureList, "Atmosphere");
    // A search text for the empty result; like the view above, it needs its own refreshRows().
    panel->searchBox.setText ("pad", false);
    panel->refreshRows();
    return scene;
}

GALLERY_VIEW ("menu-panel-ticked", GallerySize::editor())
{
    auto scene = std::make_unique<MenuScene> (context);
    scene->show (textureMenu (context.processor(), 31), *scene->textureList, "Atmosphere");
    return scene;
}

GALLERY_VIEW ("preset-picker", GallerySize::editor())
{
    return pickerScene (context, -1);
}

GALLERY_VIEW ("preset-picker-bank", GallerySize::editor())
{
    // Bank 4 is "Night Soundscapes", the one with ticks.
    return pickerScene (context, 4);
}

GALLERY_VIEW ("preset-picker-user-bank", GallerySize::editor())
{
    // Bank 12 is "User", which follows the twelve named banks.
    return pickerScene (context, 12);
}
