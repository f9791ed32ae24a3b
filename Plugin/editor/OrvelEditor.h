// The plug-in editor: the header of transport, undo, preset and dice buttons, the section tabs
// (or the "Edit section" chooser when narrow), the surface or the perform view in one viewport,
// the status line and the master strip. Both deliverables show it.
#pragma once

#include <JuceHeader.h>

#include <array>
#include <memory>

#include "editor/InstrumentLook.h"
#include "editor/OrvelChoice.h"
#include "editor/OrvelDiceButton.h"
#include "editor/OrvelHeaderButton.h"
#include "editor/OrvelHostControls.h"
#include "editor/OrvelMasterStrip.h"
#include "editor/OrvelTransportButton.h"
#include "editor/PerformView.h"
#include "surface/OrvelSurface.h"

class OrvelProcessor;

class OrvelEditor : public juce::AudioProcessorEditor,
                    public OrvelHostControls,
                    private juce::Timer
{
public:
    explicit OrvelEditor (OrvelProcessor&);
    ~OrvelEditor() override;

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    // Brings the header, the status line and the master strip in step with the processor; the
    // 15 Hz timer runs it, and so does every header action.
    void updateState();

    // The status line's text: the first rule that applies of the take's state, the resample
    // capture, a pending audition, the host's status, the surface's fresh message, then the
    // RECORD action's message. Empty hides the line.
    juce::String statusText() const;

    // Shows page `page` (clamped to 0..10) of the surface in EDIT mode.
    void showPage (int page);
    void showEdit() { showPage (surface.page); }
    void showPerform();

    // The main menu (EditorMenu.cpp): MENU shows it; its result runs the command chosen. The
    // three pop-over panels open on the part of the instrument on screen, one at a time: each
    // opening deletes whichever panel exists first.
    void showMenu();
    juce::PopupMenu mainMenu();
    void menuResult (int id);
    void showTakes();
    void showVoiceFilters();
    void showSoundDesigner();
    void showAudioPerformance();
    int panelVoice() const;
    int designerSection() const;
    // The header's actions (EditorHeaderActions.cpp); PLAY and Space share togglePlaying.
    void wireHeaderActions();
    void togglePlaying();

    // Page ids in the order of the section tabs; the labels are OrvelSurface::pageNames.
    static constexpr std::array<int, 11> pageOrder = OrvelSurface::pageOrder;

    //==============================================================================
    // Members in construction order.
    OrvelProcessor& processor;
    InstrumentLook look;
    OrvelSurface surface;
    PerformView performView;
    OrvelMasterStrip masterStrip;
    // The pop-over panel shown over the editor; at most one of the three exists.
    std::unique_ptr<juce::Component> audioPerformancePanel, voiceFilterPanel, soundDesignerPanel;
    juce::Viewport viewport;
    OrvelHeaderButton editButton, performButton, menuButton, initButton;
    juce::TextButton undoButton { "UNDO" }, redoButton { "REDO" }, presetButton { "PRESET" };
    OrvelDiceButton diceButton;
    OrvelTransportButton playButton, recordButton;
    std::array<juce::TextButton, 11> tabs;  // in tab order
    OrvelChoice sectionChooser;
    juce::Label statusLabel;
    juce::TooltipWindow tooltipWindow { this, 700 };
    bool editMode = true;
    bool resizing = false;
    juce::String transientMessage;  // set by the RECORD action
    int transientCountdown = 0;     // timer ticks left for transientMessage

private:
    void timerCallback() override;
    void placeContent();

    juce::Image icon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvelEditor)
};
