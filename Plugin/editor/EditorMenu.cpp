// The editor's main menu, its results, and the three pop-over panels it keeps at most one of.
#include "editor/OrvelEditor.h"

#include "core/OrvelProcessor.h"
#include "editor/OrvelAudioPerformancePanel.h"
#include "editor/OrvelMenuPanel.h"
#include "editor/OrvelSoundDesignerPanel.h"
#include "editor/OrvelVoiceFilterPanel.h"

namespace
{
// Menu ids; the surface carries out 1..6, 11 and 12 as its toolbar actions.
enum MenuId
{
    // The order fixes the numbers: patchDiceId comes out as 11 and initId as 12, and menuResult
    // hands both to runToolbarAction unchanged. A new id placed before them would send those
    // choices to other actions.
    variationId = 1, resampleId, saveProjectId, openProjectId, saveUserPresetId, helpId, takesId,
    previousPresetId, nextPresetId, audioPerformanceId, patchDiceId, initId, voiceFiltersId, soundDesignerId,
    firstHostId = 1000
};

// Surface page ids the starting panel section depends on.
constexpr int asterismPage = 1, spacePage = 2, layersPage = 5, drumsPage = 9;
}

juce::PopupMenu OrvelEditor::mainMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&look);
    menu.addItem (patchDiceId, "Dice - full ambient patch");
    menu.addItem (initId, "Init / Dark Canvas");
    menu.addItem (soundDesignerId, "Sound designer...");
    menu.addItem (voiceFiltersId, "Voice filters...");
    menu.addItem (variationId, "Variation");
    // Read while the menu is built, which showMenu does anew for each opening, so the wording
    // follows the resampling state.
    menu.addItem (resampleId, processor.resampling ? "Stop resampling" : "Resample (replaces source)");
    menu.addItem (takesId, "Browse / share takes...");
    menu.addSeparator();
    menu.addItem (saveProjectId, "Save project...");
    menu.addItem (openProjectId, "Open project...");
    menu.addItem (saveUserPresetId, "Save user preset...");
    menu.addSeparator();
    menu.addItem (previousPresetId, "Previous preset");
    menu.addItem (nextPresetId, "Next preset");
    menu.addSeparator();
    menu.addItem (audioPerformanceId, "Audio performance...");
    if (addMenuItems)
    {
        menu.addSeparator();
        // Items added here need ids of 1000 or more to reach menuItemChosen; menuResult takes a
        // smaller id for one of its own cases or a toolbar action.
        addMenuItems (menu);
    }
    menu.addSeparator();
    menu.addItem (helpId, "Help");
    return menu;
}

void OrvelEditor::showMenu()
{
    // The result comes after the menu closed; the editor may be gone by then.
    juce::Component::SafePointer<OrvelEditor> editor (this);
    const auto options = juce::PopupMenu::Options().withTargetComponent (&menuButton).withParentComponent (this)
                                                   .withStandardItemHeight (36);
    OrvelMenuPanel::show (mainMenu(), options, [editor] (int id)
    {
        if (editor != nullptr)
            editor->menuResult (id);
    }, {});
}

void OrvelEditor::menuResult (int id)
{
    switch (id)
    {
        case 0: return;
        case takesId: showTakes(); return;
        case audioPerformanceId: showAudioPerformance(); return;
        case voiceFiltersId: showVoiceFilters(); return;
        case soundDesignerId: showSoundDesigner(); return;
        // Adding 104 before the modulo steps back by one without going negative: preset 0 gives
        // 104, preset 5 gives 109 % 105 = 4. The next case adds 106, so preset 104 wraps to 210 %
        // 105 = 0.
        case previousPresetId: surface.loadPreset ((processor.preset + 104) % 105); return;
        case nextPresetId: surface.loadPreset ((processor.preset + 106) % 105); return;
        default: break;
    }
    if (id < firstHostId)
        surface.runToolbarAction (id);
    else if (menuItemChosen)
        menuItemChosen (id);
}

void OrvelEditor::showTakes()
{
    auto folder = processor.recorder.takeFolder;
    if (! folder.isDirectory())
        folder = juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("Orvel Grains/Takes");
    folder.revealToUser();
}

// Outside edit mode the page doesn't count: the drums page gives voice 1 there and voice 7 in edit
// mode. Pages without a case here give 0.
int OrvelEditor::panelVoice() const
{
    if (! editMode || surface.page == asterismPage)
        return 1;
    switch (surface.page)
    {
        case layersPage: return 2;
        case drumsPage: return 7;
        case spacePage: return 5;
        default: return 0;
    }
}

int OrvelEditor::designerSection() const
{
    // The designer numbers its sections apart from the mixer's voices.
    switch (panelVoice())
    {
        case 7: return 6;
        case 5: return 8;
        // Voices 0, 1 and 2 pass through unchanged.
        default: return panelVoice();
    }
}

void OrvelEditor::showVoiceFilters()
{
    audioPerformancePanel.reset();
    soundDesignerPanel.reset();
    // The panel of the same kind goes first too: assigning alone would build the new one while the
    // old one still existed. Reopening therefore starts a fresh panel at the voice of the current
    // page.
    voiceFilterPanel.reset();
    voiceFilterPanel = std::make_unique<OrvelVoiceFilterPanel> (*this, processor, panelVoice());
}

void OrvelEditor::showSoundDesigner()
{
    audioPerformancePanel.reset();
    voiceFilterPanel.reset();
    soundDesignerPanel.reset();
    soundDesignerPanel = std::make_unique<OrvelSoundDesignerPanel> (*this, processor, designerSection());
}

void OrvelEditor::showAudioPerformance()
{
    voiceFilterPanel.reset();
    soundDesignerPanel.reset();
    audioPerformancePanel.reset();
    // The editor goes in twice: as the component the panel opens over, and as the
    // OrvelHostControls it asks for the device settings.
    audioPerformancePanel = std::make_unique<OrvelAudioPerformancePanel> (*this, processor, *this);
}
