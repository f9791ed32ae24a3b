/*
 * Polls the processor and shows its state: updateState() copies transport, take, undo and status
 * into the header, on a timer and after actions. Placement happens in resized(), which depends on
 * the width, on editMode, on surface.page and on whether there is a status text, so a change to
 * one of these has to run it again. One viewport shows either the surface or the perform view,
 * both members of the editor. The resizing flag keeps layout reports from the surface out of a
 * layout in progress.
 */
#include "editor/OrvelEditor.h"

#include <OrvelResources.h>

#include "core/OrvelProcessor.h"
#include "editor/Theme.h"

namespace
{
// Header buttons and tabs stand on the background and change only with their own state: each
// keeps an opaque picture of itself, which the framework redraws when the button repaints.
void keepPicture (juce::Button& button)
{
    button.setOpaque (true);
    button.setBufferedToImage (true);
}
}

OrvelEditor::OrvelEditor (OrvelProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      surface (p),
      performView (p),
      masterStrip (p),
      editButton ("EDIT", juce::Colour (0xff73bddc), false),
      performButton ("PERFORM", juce::Colour (0xffb1a1e3), false),
      menuButton ("MENU", juce::Colour (0xffe2bc72), true),
      initButton ("INIT", juce::Colour (0xff91c9b5), true),
      playButton ("PLAY", OrvelTransportButton::play),
      recordButton ("RECORD", OrvelTransportButton::record)
{
    setLookAndFeel (&look);
    surface.setLookAndFeel (&look);
    performView.setLookAndFeel (&look);
    // The editor's header stands in for the surface's own page tabs, preset row and transport.
    surface.useCompactChrome();
    // The false keeps ownership here: the surface is a member, and the viewport must never delete
    // it.
    viewport.setViewedComponent (&surface, false);

    addAndMakeVisible (viewport);
    addAndMakeVisible (masterStrip);
    // Both fill their whole bounds: the editor's background need not be painted under them.
    masterStrip.setOpaque (true);
    performView.setOpaque (true);

    editButton.onClick = [this] { showEdit(); };
    menuButton.onClick = [this] { showMenu(); };
    masterStrip.onSoundDesigner = [this] { showSoundDesigner(); };
    masterStrip.onAudioPerformance = [this] { showAudioPerformance(); };
    wireHeaderActions();
    performButton.onClick = [this] { showPerform(); };
    initButton.setComponentID ("quickInit");
    initButton.setTooltip ("Load Init / Dark Canvas in one tap. Undo restores your previous sound; playback stays as it is.");
    undoButton.setTooltip ("Undo (Command-Z)");
    redoButton.setTooltip ("Redo (Command-Shift-Z)");
    presetButton.setComponentID ("topPresetSelector");
    presetButton.setTooltip ("Click or tap a category, then choose a preset. Back returns to categories.");
    diceButton.setName ("Full patch dice");
    diceButton.setTooltip ("Create a complete musical ambient patch. Undo restores the previous sound. "
                           "Perform offers Preview, Keep and Revert.");
    recordButton.setTooltip ("Record performance: eight stems, mix and MIDI. The source is preserved.");
    for (juce::Button* button : { (juce::Button*) &editButton, (juce::Button*) &performButton, (juce::Button*) &undoButton,
                                  (juce::Button*) &redoButton, (juce::Button*) &playButton, (juce::Button*) &recordButton,
                                  (juce::Button*) &presetButton, (juce::Button*) &menuButton, (juce::Button*) &diceButton,
                                  (juce::Button*) &initButton })
    {
        addAndMakeVisible (*button);
        keepPicture (*button);
    }

    // Here i is the tab's position and page the id stored there; labels follow i. The chooser uses
    // page + 1 because a combo box reserves id 0 for no selection; its handler subtracts the 1
    // again.
    for (int i = 0; i < 11; ++i)
    {
        const int page = pageOrder[(size_t) i];
        auto& tab = tabs[(size_t) i];
        tab.setButtonText (OrvelSurface::pageNames[i]);
        tab.onClick = [this, page] { showPage (page); };
        addAndMakeVisible (tab);
        keepPicture (tab);
        Theme::buttonAccent (tab, Theme::pageColours[(size_t) page], true);
        tab.getProperties().set ("workspaceTab", true);
        sectionChooser.addItem (OrvelSurface::pageNames[i], page + 1);
    }

    sectionChooser.setName ("Edit section");
    sectionChooser.onChange = [this]
    {
        if (const int id = sectionChooser.getSelectedId(); id >= 1)
            showPage (id - 1);
    };
    addAndMakeVisible (sectionChooser);

    statusLabel.setFont (Theme::font (11.0f, false));
    statusLabel.setColour (juce::Label::textColourId, Theme::muted);
    statusLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (statusLabel);

    // A layout report from the surface makes the editor lay itself out again; one that comes while
    // resized() is at work is dropped, since that pass sizes the content itself.
    surface.onLayoutChanged = [this]
    {
        if (! resizing)
            resized();
    };
    performView.onOpenPage = [this] (int page) { showPage (page); };
    performView.onPatchPreview = [this] { surface.userPresetName = {}; };

    // Scaled once: drawing the 256 px picture into 32 px on every repaint costs more than the header.
    const auto picture = juce::ImageCache::getFromMemory (OrvelResources::icon_png, OrvelResources::icon_pngSize);
    if (picture.isValid())
        icon = picture.rescaled (32, 32, juce::Graphics::highResamplingQuality);

    // The application's window supplies its own corner; a host window needs ours.
    const bool insideApplication = p.wrapperType == juce::AudioProcessor::wrapperType_Standalone;
    setResizable (true, ! insideApplication);
    setResizeLimits (760, 600, 2400, 1700);
    viewport.setScrollBarThickness (12);
    setWantsKeyboardFocus (true);
    // Setting the size runs resized(), so by now the children, tabs and callbacks have to be in
    // place. The timer starts last, once a first updateState() has filled in the header.
    setSize (1260, 800);
    updateState();
    startTimerHz (15);
}

OrvelEditor::~OrvelEditor()
{
    // Panels go first, while the editor they cover and the members they may refer to still exist.
    audioPerformancePanel.reset();
    voiceFilterPanel.reset();
    soundDesignerPanel.reset();
    stopTimer();
    // The callback captures this editor and could otherwise run resized() during teardown.
    surface.onLayoutChanged = nullptr;
    viewport.setViewedComponent (nullptr, false);
    surface.setLookAndFeel (nullptr);
    performView.setLookAndFeel (nullptr);
    // The look is a member and is destroyed before the component base class, which would otherwise
    // still refer to it.
    setLookAndFeel (nullptr);
}

//==============================================================================
void OrvelEditor::showPage (int page)
{
    editMode = true;
    if (viewport.getViewedComponent() != &surface)
        viewport.setViewedComponent (&surface, false);
    surface.page = juce::jlimit (0, 10, page);
    surface.layout();
    if (surface.onLayoutChanged)
        surface.onLayoutChanged();
    viewport.setViewPosition (0, 0);
    // Needed even when the window size is the same: tab row, chooser, scrolling and content size
    // all follow the mode and the page.
    resized();
    updateState();
}

void OrvelEditor::showPerform()
{
    // surface.page is left as it is, so showEdit() later returns to the same page.
    editMode = false;
    if (viewport.getViewedComponent() != &performView)
        viewport.setViewedComponent (&performView, false);
    viewport.setViewPosition (0, 0);
    resized();
    updateState();
}

void OrvelEditor::timerCallback() { updateState(); }

void OrvelEditor::updateState()
{
    undoButton.setEnabled (! processor.undoStack.empty());
    redoButton.setEnabled (! processor.redoStack.empty());
    editButton.setToggleState (editMode, juce::dontSendNotification);
    performButton.setToggleState (! editMode, juce::dontSendNotification);

    const bool playing = processor.parameterTable.lastingValue ("playing") > 0.5f;
    playButton.setButtonText (playing ? "PAUSE" : "PLAY");
    if (const int kind = playing ? OrvelTransportButton::pause : OrvelTransportButton::play; playButton.kind != kind)
    {
        playButton.kind = kind;
        playButton.repaint();
    }
    playButton.setToggleState (playing, juce::dontSendNotification);
    playButton.setTooltip (playing ? "Pause playback (Space)" : "Play (Space)");

    const bool recording = processor.takeRecording.load();
    if (recording)
    {
        const auto rate = processor.recorder.sampleRate;
        // Whole seconds, rounded down: 132300 frames at 44100 Hz give "STOP 3s". A rate of 0 gives
        // 0 instead of a division by zero.
        const auto seconds = rate > 0.0 ? (juce::int64) ((double) processor.recorder.framesWritten.load() / rate) : 0;
        recordButton.setButtonText ("STOP " + juce::String (seconds) + "s");
    }
    else
    {
        recordButton.setButtonText ("RECORD");
    }
    if (const int kind = recording ? OrvelTransportButton::stop : OrvelTransportButton::record; recordButton.kind != kind)
    {
        recordButton.kind = kind;
        recordButton.repaint();
    }
    recordButton.setToggleState (recording, juce::dontSendNotification);

    presetButton.setButtonText (surface.presetNameButton.getButtonText());

    const auto status = statusText();
    statusLabel.setText (status, juce::dontSendNotification);
    // resized() sets the label's visibility, so a mismatch means the line has just appeared or
    // gone and the viewport must give up or regain 20 pixels. A mere change of text needs no
    // layout.
    if (statusLabel.isVisible() != status.isNotEmpty())
        resized();

    // Counts calls of this method: 45 would last about three seconds at 15 Hz. The text is cleared
    // after the label was filled, so it leaves the screen on the next call.
    if (transientCountdown > 0 && --transientCountdown == 0)
        transientMessage.clear();

    masterStrip.refreshSceneControls();
    masterStrip.repaint();
}

juce::String OrvelEditor::statusText() const
{
    // Checked before takeRecording, so the error shows for as long as its flag is set, even once
    // the take has ended.
    if (processor.recorder.diskError.load())
        return "Recording disk error. Partial take preserved; open Menu > Takes.";
    if (processor.takeRecording.load())
    {
        if (processor.takeStartPending.load())
            return "Recording armed for the next bar";
        // A negative remainder means that no tail is being counted yet; from 0 up the take is in
        // its tail.
        if (processor.takeTailRemaining.load() < 0)
            return processor.takeStopQueued.load() ? "Stop queued for the next bar" : "Recording mix + eight stems + MIDI";
        return "Recording the selected tail";
    }
    if (processor.resampling.load())
        return "Resampling: stop from Menu when ready";
    if (processor.previewBase != nullptr)
        return "Preview active: use Keep or Revert to finish the audition";
    if (hostStatus)
        if (auto text = hostStatus(); text.isNotEmpty())
            return text;
    if (surface.statusFlash >= 1 && surface.statusMessage.isNotEmpty())
        return surface.statusMessage;
    return transientMessage;
}

//==============================================================================
bool OrvelEditor::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const bool z = key.getKeyCode() < 256 && juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) key.getKeyCode()) == 'z';
    if (z && mods.isCommandDown() && ! mods.isAltDown())
    {
        if (mods.isShiftDown())
            processor.redo();
        else
            processor.undo();
        updateState();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::spaceKey && ! mods.isAnyModifierKeyDown())
    {
        togglePlaying();
        updateState();
        return true;
    }
    return false;
}

void OrvelEditor::paint (juce::Graphics& g)
{
    g.fillAll (Theme::bg);
    if (icon.isValid())
        g.drawImageAt (icon, 10, 14);
    // The same 1120 limit as in resized(): the title covers x 50 to 182 and the header buttons
    // then start at 188, otherwise at 50.
    if (getWidth() >= 1120)
    {
        g.setColour (Theme::text);
        g.setFont (Theme::font (16.0f, true));
        g.drawText ("ORVEL GRAINS", juce::Rectangle<int> (50, 12, 132, 36), juce::Justification::centredLeft, true);
    }
}

void OrvelEditor::resized()
{
    if (resizing)
        return;
    const juce::ScopedValueSetter<bool> guard (resizing, true);

    // Every take and gap is limited to what is left of its row, so nothing gets a negative size.
    const int W = getWidth(), H = getHeight();
    const bool narrow = W < 1100;
    // Height added below the header: 52 when narrow, for the chooser and preset row; 40 for the
    // tabs in a wide EDIT; nothing in a wide PERFORM, which has no second row.
    const int T = narrow ? 52 : (editMode ? 40 : 0);

    const int L = W < 1120 ? 50 : 188;
    juce::Rectangle<int> header (L, 8, juce::jmax (0, W - L - 10), 44);
    editButton.setBounds (header.removeFromLeft (88));
    header.removeFromLeft (6);
    performButton.setBounds (header.removeFromLeft (116));
    header.removeFromLeft (6);

    // The fixed buttons and gaps take 298 of the 386 pixels, so MENU gets the remaining 88. At the
    // smallest width of 760 the row still has 484 here.
    auto group = header.removeFromRight (juce::jmin (header.getWidth(), 386));
    undoButton.setBounds (group.removeFromLeft (48));
    group.removeFromLeft (6);
    redoButton.setBounds (group.removeFromLeft (48));
    group.removeFromLeft (6);
    playButton.setBounds (group.removeFromLeft (82));
    group.removeFromLeft (6);
    recordButton.setBounds (group.removeFromLeft (96));
    group.removeFromLeft (6);
    menuButton.setBounds (group);

    // Fills a row from the right and gives the preset button the rest. At a width of 1260 the
    // header row has 454 pixels: 142 go to DICE, INIT and gaps, and the trim of 8 leaves 304.
    auto placeDiceInitPreset = [this] (juce::Rectangle<int> row, int presetTrim)
    {
        diceButton.setBounds (row.removeFromRight (70));
        row.removeFromRight (6);
        initButton.setBounds (row.removeFromRight (60));
        row.removeFromRight (6);
        presetButton.setBounds (row.withTrimmedRight (juce::jmin (presetTrim, row.getWidth())));
    };

    juce::Rectangle<int> second (12, 64, juce::jmax (0, W - 24), juce::jmax (0, T - 8));
    const int page = surface.page;
    if (! narrow)
    {
        header.removeFromRight (6);
        placeDiceInitPreset (header, 8);
        int left = second.getWidth();
        for (int i = 0; i < 11; ++i)
        {
            // Dividing what is left by the tabs still to place spreads the rounding, so the row is
            // filled exactly: 1236 pixels give seven shares of 112 and four of 113.
            const int share = juce::jmin (left, left / (11 - i));
            const auto slot = second.removeFromLeft (share);
            left -= share;
            tabs[(size_t) i].setBounds (slot.getX() + 3, 64, juce::jmax (0, share - 6), second.getHeight());
            tabs[(size_t) i].setVisible (editMode);
        }
        sectionChooser.setVisible (false);
    }
    else
    {
        for (auto& tab : tabs)
            tab.setVisible (false);
        if (editMode)
        {
            sectionChooser.setBounds (second.removeFromLeft (158));
            second.removeFromLeft (8);
        }
        sectionChooser.setVisible (editMode);
        placeDiceInitPreset (second, 0);
    }
    for (int i = 0; i < 11; ++i)
        tabs[(size_t) i].setToggleState (pageOrder[(size_t) i] == page, juce::dontSendNotification);
    // Silent, because a notification would call showPage() from inside the layout and switch
    // PERFORM back to EDIT.
    sectionChooser.setSelectedId (page + 1, juce::dontSendNotification);

    const bool statusShown = statusText().isNotEmpty();
    statusLabel.setVisible (statusShown);
    statusLabel.setBounds (16, H - 84, juce::jmax (0, W - 32), statusShown ? 20 : 0);

    masterStrip.setBounds (0, H - 64, W, 64);

    const int s = statusShown ? 20 : 0;
    // The 124 is the 60 above plus the 64 of the master strip. In EDIT at 1260 x 800, T is 40: the
    // viewport starts at 100 and, 636 high, ends at 736, where the strip begins.
    viewport.setBounds (0, T + 60, W, juce::jmax (H - T - 124 - s, 100));
    // No bars are drawn; the last two flags allow scrolling without them. Sideways is allowed just
    // where the content can be wider than the view, which is the surface on pages other than
    // asterism.
    viewport.setScrollBarsShown (false, false, true, editMode && page != OrvelSurface::asterism);
    placeContent();
}

void OrvelEditor::placeContent()
{
    // Twice: the first size may bring up the vertical scroll bar, which narrows what is visible.
    for (int pass = 0; pass < 2; ++pass)
    {
        const int vw = viewport.getMaximumVisibleWidth(), vh = viewport.getMaximumVisibleHeight();
        if (! editMode)
            performView.setSize (vw, vw < 1000 ? 1188 : 984);
        else if (surface.page == OrvelSurface::asterism)
            surface.setSize (vw, juce::jmax (vh, 400));
        else
            surface.setSize (juce::jmax (vw, 1140), juce::jmax (vh, 524));
    }
}
