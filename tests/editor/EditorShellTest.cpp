// The editor shell: header, tabs or chooser, viewport, status line and master strip at the editor's
// sizes; the status line's priority; the record button's clock; page requests; the keys.
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "PaintProbe.h"
#include "TestSupport.h"
#include "WindowDriver.h"
#include "core/OrvelProcessor.h"
#include "editor/OrvelEditor.h"
#include "editor/Theme.h"

namespace
{
using Rect = juce::Rectangle<int>;

// Drives the editor without a window: a test sets flags and parameters on the processor, calls
// updateState in place of the timer, and reads back the text, bounds and states of the editor's
// children. The windowed tests further down derive from this and send real clicks and keys
// instead. The processor is declared before the editor because it creates it, and the destructor
// deletes the editor first, while the processor still exists.
struct EditorFixture
{
    EditorFixture() : editor (static_cast<OrvelEditor*> (processor.createEditor())) {}

    ~EditorFixture()
    {
        // Flags set by a test must not reach the processor's own shutdown.
        processor.takeRecording = false;
        processor.resampling = false;
        editor.reset();
    }

    // Finds a tab by the text it shows, so tests do not depend on the tab order. An unknown label
    // throws, which fails the test at once, where a reference to nothing would be undefined.
    juce::TextButton& tab (const char* label)
    {
        for (auto& t : editor->tabs)
            if (t.getButtonText() == label)
                return t;
        throw std::logic_error ("no tab");
    }

    OrvelProcessor processor;
    std::unique_ptr<OrvelEditor> editor;
};

// One row of the layout table: size, mode and whether a status text is present are the inputs, the
// rest is expected. An empty optional means that the rectangle is not compared in this row, not
// that the component is hidden; visibility has its own flags.
struct LayoutCase
{
    const char* name;
    int width, height;
    bool perform, status;
    Rect edit, undo, menu, preset, init, dice, viewport;
    bool tabsShown, chooserShown;
    std::optional<Rect> firstTab, lastTab, chooser, statusLine;
};

// Rectangles worked by hand from the header's takes and gaps (every take limited to what is left).
const LayoutCase layoutCases[] {
    { "1260x800 EDIT", 1260, 800, false, false,
      { 188, 8, 88, 44 }, { 864, 8, 48, 44 }, { 1162, 8, 88, 44 }, { 404, 8, 304, 44 }, { 722, 8, 60, 44 }, { 788, 8, 70, 44 },
      { 0, 100, 1260, 636 }, true, false, Rect { 15, 64, 106, 32 }, Rect { 1138, 64, 107, 32 }, {}, {} },
    { "1260x800 EDIT with status", 1260, 800, false, true,
      { 188, 8, 88, 44 }, { 864, 8, 48, 44 }, { 1162, 8, 88, 44 }, { 404, 8, 304, 44 }, { 722, 8, 60, 44 }, { 788, 8, 70, 44 },
      { 0, 100, 1260, 616 }, true, false, {}, {}, {}, Rect { 16, 716, 1228, 20 } },
    { "1260x800 PERFORM", 1260, 800, true, false,
      { 188, 8, 88, 44 }, { 864, 8, 48, 44 }, { 1162, 8, 88, 44 }, { 404, 8, 304, 44 }, { 722, 8, 60, 44 }, { 788, 8, 70, 44 },
      { 0, 60, 1260, 676 }, false, false, {}, {}, {}, {} },
    { "760x600 EDIT", 760, 600, false, false,
      { 50, 8, 88, 44 }, { 364, 8, 48, 44 }, { 662, 8, 88, 44 }, { 178, 64, 428, 44 }, { 612, 64, 60, 44 }, { 678, 64, 70, 44 },
      { 0, 112, 760, 424 }, false, true, {}, {}, Rect { 12, 64, 158, 44 }, {} },
    { "760x600 EDIT with status", 760, 600, false, true,
      { 50, 8, 88, 44 }, { 364, 8, 48, 44 }, { 662, 8, 88, 44 }, { 178, 64, 428, 44 }, { 612, 64, 60, 44 }, { 678, 64, 70, 44 },
      { 0, 112, 760, 404 }, false, true, {}, {}, {}, Rect { 16, 516, 728, 20 } },
    { "760x600 PERFORM", 760, 600, true, false,
      { 50, 8, 88, 44 }, { 364, 8, 48, 44 }, { 662, 8, 88, 44 }, { 12, 64, 594, 44 }, { 612, 64, 60, 44 }, { 678, 64, 70, 44 },
      { 0, 112, 760, 424 }, false, false, {}, {}, {}, {} },
    { "1099 wide: chooser", 1099, 800, false, false,
      { 50, 8, 88, 44 }, { 703, 8, 48, 44 }, { 1001, 8, 88, 44 }, { 178, 64, 767, 44 }, { 951, 64, 60, 44 }, { 1017, 64, 70, 44 },
      { 0, 112, 1099, 624 }, false, true, {}, {}, Rect { 12, 64, 158, 44 }, {} },
    { "1100 wide: tabs", 1100, 800, false, false,
      { 50, 8, 88, 44 }, { 704, 8, 48, 44 }, { 1002, 8, 88, 44 }, { 266, 8, 282, 44 }, { 562, 8, 60, 44 }, { 628, 8, 70, 44 },
      { 0, 100, 1100, 636 }, true, false, Rect { 15, 64, 91, 32 }, {}, {}, {} },
    { "1100 wide PERFORM: no second row", 1100, 800, true, false,
      { 50, 8, 88, 44 }, { 704, 8, 48, 44 }, { 1002, 8, 88, 44 }, { 266, 8, 282, 44 }, { 562, 8, 60, 44 }, { 628, 8, 70, 44 },
      { 0, 60, 1100, 676 }, false, false, {}, {}, {}, {} },
    { "1119 wide: no room for the title", 1119, 800, false, false,
      { 50, 8, 88, 44 }, { 723, 8, 48, 44 }, { 1021, 8, 88, 44 }, { 266, 8, 301, 44 }, { 581, 8, 60, 44 }, { 647, 8, 70, 44 },
      { 0, 100, 1119, 636 }, true, false, {}, {}, {}, {} },
    { "1120 wide: the title", 1120, 800, false, false,
      { 188, 8, 88, 44 }, { 724, 8, 48, 44 }, { 1022, 8, 88, 44 }, { 404, 8, 164, 44 }, { 582, 8, 60, 44 }, { 648, 8, 70, 44 },
      { 0, 100, 1120, 636 }, true, false, {}, {}, {}, {} },
};

// Whether the editor's own paint (children aside) put anything but the background into `area`.
bool paintsInto (OrvelEditor& editor, Rect area)
{
    juce::Image image (juce::Image::RGB, editor.getWidth(), editor.getHeight(), true);
    {
        // The inner scope ends the graphics context before any pixel is read, so that all drawing
        // has reached the image.
        juce::Graphics g (image);
        editor.paint (g);
    }
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getARGB() != Theme::bg.getARGB())
                return true;
    return false;
}
}

TEST (EditorShell, LayoutAtTheEditorsSizes)
{
    EditorFixture f;
    auto& e = *f.editor;
    // All rows run on the same editor, so each also tests the change from the row before, such as
    // the status line going away again between the second and the third.
    for (auto& c : layoutCases)
    {
        SCOPED_TRACE (c.name);
        f.processor.resampling = c.status;  // any status text shows the line
        if (c.perform)
            e.showPerform();
        else
            e.showEdit();
        e.setSize (c.width, c.height);
        // Brings the status line in or out after the resize. With it the viewport gives up 20 px:
        // at 800 high it ends at 716 instead of 736, where the master strip begins.
        e.updateState();

        EXPECT_EQ (e.editButton.getBounds(), c.edit);
        // PERFORM, REDO, PLAY and RECORD stand at fixed distances from EDIT or UNDO, so the table
        // leaves them out. At 1260 wide UNDO is at 864, REDO at 918, PLAY at 972 and RECORD at
        // 1060; RECORD ends at 1156, six pixels before the menu button at 1162.
        EXPECT_EQ (e.performButton.getBounds(), c.edit.withX (c.edit.getX() + 94).withWidth (116));
        EXPECT_EQ (e.undoButton.getBounds(), c.undo);
        EXPECT_EQ (e.redoButton.getBounds(), c.undo.translated (54, 0));
        EXPECT_EQ (e.playButton.getBounds(), c.undo.translated (108, 0).withWidth (82));
        EXPECT_EQ (e.recordButton.getBounds(), c.undo.translated (196, 0).withWidth (96));
        EXPECT_EQ (e.menuButton.getBounds(), c.menu);
        EXPECT_EQ (e.presetButton.getBounds(), c.preset);
        EXPECT_EQ (e.initButton.getBounds(), c.init);
        EXPECT_EQ (e.diceButton.getBounds(), c.dice);
        EXPECT_EQ (e.viewport.getBounds(), c.viewport);
        EXPECT_EQ (e.masterStrip.getBounds(), Rect (0, c.height - 64, c.width, 64));
        for (auto& tab : e.tabs)
            EXPECT_EQ (tab.isVisible(), c.tabsShown) << tab.getButtonText();
        EXPECT_EQ (e.sectionChooser.isVisible(), c.chooserShown);
        if (c.firstTab)
        {
            EXPECT_EQ (e.tabs.front().getBounds(), *c.firstTab);
        }
        if (c.lastTab)
        {
            EXPECT_EQ (e.tabs.back().getBounds(), *c.lastTab);
        }
        if (c.chooser)
        {
            EXPECT_EQ (e.sectionChooser.getBounds(), *c.chooser);
        }
        EXPECT_EQ (e.statusLabel.isVisible(), c.status);
        if (c.statusLine)
        {
            EXPECT_EQ (e.statusLabel.getBounds(), *c.statusLine);
        }

        // What the viewport shows and at what size.
        auto* content = e.viewport.getViewedComponent();
        // The width left beside a vertical scroll bar, which can be less than the viewport's own.
        // The expected content sizes follow this one.
        const int vw = e.viewport.getMaximumVisibleWidth();
        if (c.perform)
        {
            EXPECT_EQ (content, &e.performView);
            // Below 1000 px of visible width the perform view is taller, 1188 instead of 984. Both
            // exceed the tallest PERFORM viewport in the table, 676, so the view scrolls
            // vertically.
            EXPECT_EQ (e.performView.getHeight(), vw < 1000 ? 1188 : 984);
            EXPECT_EQ (e.performView.getWidth(), vw);
        }
        else
        {
            EXPECT_EQ (content, &e.surface);
            // Asterism follows the visible width. The other pages stay at least 1140 wide, so at
            // 760 they are wider than the viewport and scroll sideways.
            EXPECT_EQ (e.surface.getWidth(), e.surface.page == OrvelSurface::asterism ? vw : juce::jmax (vw, 1140));
        }
    }
    f.processor.resampling = false;
}

TEST (EditorShell, TitleOnlyWhereItHasRoom)
{
    EditorFixture f;
    // The title's area spans x 50 to 182. At 1119 wide EDIT starts at 50 and takes that place; at
    // 1120 it starts at 188, six pixels after the title. The icon is checked too, so that an empty
    // title area cannot come from a paint that drew nothing.
    const Rect title (50, 12, 132, 36), icon (10, 14, 32, 32);
    f.editor->setSize (1119, 800);
    EXPECT_FALSE (paintsInto (*f.editor, title));
    EXPECT_TRUE (paintsInto (*f.editor, icon));
    f.editor->setSize (1120, 800);
    EXPECT_TRUE (paintsInto (*f.editor, title));
}

// Header buttons and tabs keep opaque pictures of themselves: the header must look as it does
// painted directly, also after a page change turns one tab off and another on.
TEST (EditorShell, HeaderPicturesLookAsPaintedDirectly)
{
    EditorFixture f;
    auto& e = *f.editor;
    const Rect header (0, 0, 1260, 100);
    const auto paintHeader = [&]
    {
        juce::Image image (juce::Image::ARGB, header.getWidth(), header.getHeight(), true);
        juce::Graphics g (image);
        e.paintEntireComponent (g, true);
        return image;
    };
    // Paints the header with the pictures switched off. The children are collected first because
    // the search looks for the very state the next loop removes. Each is made non-opaque too, so
    // that the editor draws its background beneath it as for a plain child. Both settings are put
    // back before returning.
    const auto directly = [&]
    {
        std::vector<juce::Component*> kept;
        for (auto* child : e.getChildren())
            if (child->isOpaque() && child->getCachedComponentImage() != nullptr)
                kept.push_back (child);
        for (auto* child : kept)
        {
            child->setBufferedToImage (false);
            child->setOpaque (false);
        }
        auto image = paintHeader();
        for (auto* child : kept)
        {
            child->setOpaque (true);
            child->setBufferedToImage (true);
        }
        return image;
    };
    // Within a level: blending into a picture without alpha rounds a level apart here and there.
    const auto expectSame = [] (const juce::Image& a, const juce::Image& b, const char* when)
    {
        // ASSERT leaves only this lambda, at the first pixel that differs, so a failed first
        // comparison still lets the page change be tested.
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                ASSERT_LE (paint_probe::distance (a.getPixelAt (x, y), b.getPixelAt (x, y)), 1) << when << " at " << x << ", " << y;
    };

    e.setSize (1260, 800);
    // Without an opaque tab that has a picture, directly() might find nothing to switch off, and
    // the comparison would set two equal paintings side by side and prove nothing.
    ASSERT_TRUE (f.tab ("SOUND").isOpaque());
    ASSERT_NE (f.tab ("SOUND").getCachedComponentImage(), nullptr);
    paintHeader();  // the pictures are made
    expectSame (paintHeader(), directly(), "first");
    e.showPage (6);  // MIXER
    ASSERT_TRUE (f.tab ("MIXER").getToggleState());
    expectSame (paintHeader(), directly(), "after a page change");
}

TEST (EditorShell, StartsInEditOnTheSurfacesPageWithThePageTable)
{
    EditorFixture f;
    auto& e = *f.editor;
    EXPECT_TRUE (e.editMode);
    EXPECT_TRUE (e.editButton.getToggleState());
    EXPECT_FALSE (e.performButton.getToggleState());
    // Position on screen and page id are separate numbers: DRUMS is the fourth tab, position 3,
    // but page 9. The chooser uses the page id plus one, here 10, because a JUCE combo box keeps
    // id 0 for no selection.
    const char* labels[] { "SOUND", "ASTERISM", "LAYERS", "DRUMS", "MIXER", "SPACE", "TAPE", "MOD", "EVOLVE", "PHRASE", "LIBRARY" };
    const int ids[] { 0, 1, 5, 9, 6, 2, 3, 7, 10, 8, 4 };
    for (int i = 0; i < 11; ++i)
    {
        EXPECT_EQ (e.tabs[(size_t) i].getButtonText(), labels[i]);
        EXPECT_EQ (OrvelEditor::pageOrder[(size_t) i], ids[i]);
        EXPECT_EQ (e.tabs[(size_t) i].getToggleState(), ids[i] == e.surface.page) << labels[i];
        EXPECT_EQ (e.sectionChooser.getItemText (i), labels[i]);
        EXPECT_EQ (e.sectionChooser.getItemId (i), ids[i] + 1);
    }
    EXPECT_EQ (e.sectionChooser.getName(), "Edit section");
    EXPECT_EQ (e.presetButton.getButtonText(), e.surface.presetNameButton.getButtonText());
    // The surface only ever shows its compact header; the editor's header carries the rest.
    EXPECT_TRUE (e.surface.compactChrome);
    EXPECT_TRUE (e.surface.harmonyButton.isVisible());
    EXPECT_FALSE (e.surface.presetNameButton.isVisible());
}

// Requests from the perform view's rows or the chooser land on a page of 0..10, in EDIT mode.
TEST (EditorShell, PageRequestsAreClampedAndSwitchToEdit)
{
    EditorFixture f;
    auto& e = *f.editor;
    const std::pair<int, int> requests[] { { -3, 0 }, { 42, 10 }, { 5, 5 }, { 11, 10 }, { -1, 0 } };
    for (auto [request, page] : requests)
    {
        // Back to PERFORM before each request, so that EDIT mode afterwards comes from this
        // request and not from the one before.
        e.showPerform();
        ASSERT_FALSE (e.editMode);
        e.performView.onOpenPage (request);
        EXPECT_EQ (e.surface.page, page) << request;
        EXPECT_TRUE (e.editMode);
        EXPECT_EQ (e.viewport.getViewedComponent(), &e.surface);
    }
    e.setSize (760, 600);
    // At this size the chooser replaces the tabs. The synchronous notification runs its handler
    // before the call returns, so the page can be read on the next line.
    e.sectionChooser.setSelectedId (10 + 1, juce::sendNotificationSync);  // EVOLVE
    EXPECT_EQ (e.surface.page, 10);
}

TEST (EditorShell, StatusLineTakesTheFirstRuleThatApplies)
{
    EditorFixture f;
    auto& p = f.processor;
    auto& e = *f.editor;
    EXPECT_EQ (e.statusText(), "");

    // From the lowest rule up: each added state must win over everything below it.
    struct Step
    {
        const char* what;
        std::function<void()> apply;
        const char* expected;
    };
    juce::String host;
    // Rows build on each other, so their order matters. A surface message shows only while
    // statusFlash is above 0. takeTailRemaining counts as a running tail at 0 and above; the next
    // row sets it back to -1, because a running tail would hide both the plain recording text and
    // the queued stop.
    const Step steps[] {
        { "RECORD message", [&] { e.transientMessage = "Recording mix + eight stems"; }, "Recording mix + eight stems" },
        { "stale surface message", [&] { e.surface.statusMessage = "Saved"; e.surface.statusFlash = 0; }, "Recording mix + eight stems" },
        { "fresh surface message", [&] { e.surface.statusFlash = 1; }, "Saved" },
        { "host hook with nothing to say", [&] { e.hostStatus = [&] { return host; }; }, "Saved" },
        { "host status", [&] { host = "Device lost"; }, "Device lost" },
        { "audition", [&] { p.beginPreview(); }, "Preview active: use Keep or Revert to finish the audition" },
        { "resample capture", [&] { p.resampling = true; }, "Resampling: stop from Menu when ready" },
        { "take, tail running", [&] { p.takeRecording = true; p.takeTailRemaining = 0; }, "Recording the selected tail" },
        { "take recording", [&] { p.takeTailRemaining = -1; }, "Recording mix + eight stems + MIDI" },
        { "stop queued", [&] { p.takeStopQueued = true; }, "Stop queued for the next bar" },
        { "waiting for the bar", [&] { p.takeStartPending = true; }, "Recording armed for the next bar" },
        { "disk error", [&] { p.recorder.diskError = true; }, "Recording disk error. Partial take preserved; open Menu > Takes." },
    };
    for (auto& step : steps)
    {
        step.apply();
        EXPECT_EQ (e.statusText(), step.expected) << step.what;
    }
    // A running tail wins over a queued stop.
    p.recorder.diskError = false;
    p.takeStartPending = false;
    // The stop is still queued from the table above, so both rules apply and the order between
    // them is tested.
    p.takeTailRemaining = 4800;
    EXPECT_EQ (e.statusText(), "Recording the selected tail");

    // The line shows and hides with its text, and the viewport gives and takes 20 px.
    e.updateState();
    EXPECT_TRUE (e.statusLabel.isVisible());
    EXPECT_EQ (e.statusLabel.getText(), "Recording the selected tail");
    EXPECT_EQ (e.viewport.getHeight(), 616);
    // Every source of text has to go, or the next rule down would fill the line. The queued stop
    // and the tail count stay set: they have no say once takeRecording is false.
    p.takeRecording = false;
    p.resampling = false;
    p.keepPreview();
    // The hook refers to host, a local that is destroyed before the fixture, so it must not stay
    // in the editor.
    e.hostStatus = nullptr;
    e.surface.statusFlash = 0;
    e.transientMessage.clear();
    e.updateState();
    EXPECT_FALSE (e.statusLabel.isVisible());
    EXPECT_EQ (e.viewport.getHeight(), 636);
}

TEST (EditorShell, RecordMessageLastsNinetyTicks)
{
    EditorFixture f;
    auto& e = *f.editor;
    e.transientMessage = "Recording unavailable. Check the audio device and current take.";
    e.transientCountdown = 90;
    // Each updateState counts as one tick. No messages are dispatched here, so the editor's own
    // timer cannot add any. After 89 calls one tick is left and the message still shows; the 90th
    // clears it, and the label is looked at after one more.
    for (int tick = 0; tick < 89; ++tick)
        e.updateState();
    EXPECT_EQ (e.statusLabel.getText(), e.transientMessage);
    e.updateState();
    EXPECT_TRUE (e.transientMessage.isEmpty());
    e.updateState();
    EXPECT_FALSE (e.statusLabel.isVisible());
}

TEST (EditorShell, TransportButtonsFollowTheTransportAndTheTake)
{
    EditorFixture f;
    auto& p = f.processor;
    auto& e = *f.editor;
    EXPECT_EQ (e.playButton.getButtonText(), "PLAY");
    EXPECT_EQ (e.playButton.kind, OrvelTransportButton::play);
    EXPECT_EQ (e.playButton.getTooltip(), "Play (Space)");
    EXPECT_EQ (e.recordButton.getButtonText(), "RECORD");
    EXPECT_EQ (e.recordButton.kind, OrvelTransportButton::record);

    testing_support::setPlain (p, "playing", 1.0f);
    p.takeRecording = true;
    // No take is really running: the flag and the recorder's two fields are set by hand, and the
    // button's seconds are framesWritten divided by sampleRate.
    p.recorder.sampleRate = 48000.0;
    p.recorder.framesWritten = 0;
    e.updateState();
    EXPECT_EQ (e.playButton.getButtonText(), "PAUSE");
    EXPECT_EQ (e.playButton.kind, OrvelTransportButton::pause);
    EXPECT_TRUE (e.playButton.getToggleState());
    EXPECT_EQ (e.playButton.getTooltip(), "Pause playback (Space)");
    EXPECT_EQ (e.recordButton.getButtonText(), "STOP 0s");
    EXPECT_EQ (e.recordButton.kind, OrvelTransportButton::stop);
    EXPECT_TRUE (e.recordButton.getToggleState());

    // Whole seconds, truncated.
    p.recorder.framesWritten = (uint64_t) (12.99 * 48000.0);
    e.updateState();
    EXPECT_EQ (e.recordButton.getButtonText(), "STOP 12s");
    p.recorder.sampleRate = 44100.0;
    // One frame short of 61 seconds: 2690099 frames at 44100 give 60.99998, which must read 60.
    // The count also shows that the recorder's current rate is used, as 48000 would give 56.
    p.recorder.framesWritten = 44100 * 61 - 1;
    e.updateState();
    EXPECT_EQ (e.recordButton.getButtonText(), "STOP 60s");

    p.takeRecording = false;
    e.updateState();
    EXPECT_EQ (e.recordButton.getButtonText(), "RECORD");
    EXPECT_EQ (e.recordButton.kind, OrvelTransportButton::record);
    EXPECT_FALSE (e.recordButton.getToggleState());
}

TEST (EditorShell, UndoAndRedoFollowTheHistory)
{
    EditorFixture f;
    auto& p = f.processor;
    auto& e = *f.editor;
    e.updateState();
    EXPECT_FALSE (e.undoButton.isEnabled());
    EXPECT_FALSE (e.redoButton.isEnabled());
    auto* tempo = p.parameterTable.parameter ("tempo");
    tempo->beginChangeGesture();
    tempo->setValueNotifyingHost (tempo->convertTo0to1 (100.0f));
    tempo->endChangeGesture();
    e.updateState();
    EXPECT_TRUE (e.undoButton.isEnabled());
    EXPECT_FALSE (e.redoButton.isEnabled());
    // Undo goes straight to the processor, not through the button, so the editor has to pick the
    // change up from the history in updateState.
    p.undo();
    e.updateState();
    EXPECT_FALSE (e.undoButton.isEnabled());
    EXPECT_TRUE (e.redoButton.isEnabled());
}

//==============================================================================
// In a window: clicks on the header and the tabs, keys with the keyboard focus.
namespace
{
struct WindowedEditor : EditorFixture
{
    WindowedEditor() : window (1260, 800)
    {
        window.top.addAndMakeVisible (*editor);
        editor->setTopLeftPosition (0, 0);
    }

    // Takes the editor out while both still exist. The window, a member of the derived type, is
    // destroyed next, and then the base destructor deletes the editor.
    ~WindowedEditor() { window.top.removeChildComponent (editor.get()); }

    void setTempo (float bpm)
    {
        auto* tempo = processor.parameterTable.parameter ("tempo");
        tempo->beginChangeGesture();
        tempo->setValueNotifyingHost (tempo->convertTo0to1 (bpm));
        tempo->endChangeGesture();
    }

    float value (const char* id) { return testing_support::plainValue (processor, id); }

    window_driver::Window window;
};

// JUCE's command modifier is Cmd on macOS and Ctrl elsewhere. The two shortcuts carry no text
// character.
const juce::KeyPress undoKey ('z', juce::ModifierKeys::commandModifier, 0);
const juce::KeyPress redoKey ('Z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0);
// Carries a space as its text character too, which is what a text box inserts; the last test
// relies on it.
const juce::KeyPress spaceKey (juce::KeyPress::spaceKey, {}, ' ');
}

TEST (EditorShellWindow, TabsEditAndPerformSwitchTheViewport)
{
    WindowedEditor w;
    REQUIRE_WINDOW (w);
    auto& e = *w.editor;
    w.window.click (w.tab ("LAYERS"));
    EXPECT_EQ (e.surface.page, OrvelSurface::layers);
    EXPECT_TRUE (w.tab ("LAYERS").getToggleState());
    EXPECT_FALSE (w.tab ("ASTERISM").getToggleState());

    w.window.click (e.performButton);
    EXPECT_FALSE (e.editMode);
    EXPECT_EQ (e.viewport.getViewedComponent(), &e.performView);
    // Without the tab row the viewport starts right under the 60 px header; in EDIT it starts at
    // 100.
    EXPECT_EQ (e.viewport.getY(), 60);
    EXPECT_TRUE (e.performButton.getToggleState());
    EXPECT_FALSE (w.tab ("LAYERS").isVisible());

    // EDIT returns to the page that was open.
    w.window.click (e.editButton);
    EXPECT_TRUE (e.editMode);
    EXPECT_EQ (e.surface.page, OrvelSurface::layers);
    EXPECT_EQ (e.viewport.getViewedComponent(), &e.surface);

    // A row name of the perform view opens its page.
    w.window.click (e.performButton);
    w.window.click (e.performView.rowButtons[0]);  // GRAINS
    EXPECT_TRUE (e.editMode);
    EXPECT_EQ (e.surface.page, OrvelSurface::sound);
}

TEST (EditorShellWindow, CommandZUndoesAndCommandShiftZRedoes)
{
    WindowedEditor w;
    REQUIRE_WINDOW (w);
    auto& e = *w.editor;
    w.setTempo (100.0f);
    w.setTempo (120.0f);
    e.grabKeyboardFocus();
    ASSERT_TRUE (w.window.press (undoKey));
    EXPECT_NEAR (w.value ("tempo"), 100.0f, 0.01f);
    ASSERT_TRUE (w.window.press (undoKey));
    EXPECT_NEAR (w.value ("tempo"), 72.0f, 0.01f);
    ASSERT_TRUE (w.window.press (redoKey));
    EXPECT_NEAR (w.value ("tempo"), 100.0f, 0.01f);
    EXPECT_TRUE (e.undoButton.isEnabled());
    EXPECT_TRUE (e.redoButton.isEnabled());
}

TEST (EditorShellWindow, CommandZDuringAnAuditionRevertsItFirst)
{
    WindowedEditor w;
    REQUIRE_WINDOW (w);
    w.setTempo (90.0f);
    // Counted before the audition begins. The tempo goes from 90 to 150 within it, and the undo
    // key brings 90 back without taking a step off the history; had it also undone the step
    // before, the tempo would read 72.
    const auto steps = w.processor.undoStack.size();
    w.processor.beginPreview();
    w.setTempo (150.0f);
    w.editor->grabKeyboardFocus();
    ASSERT_TRUE (w.window.press (undoKey));
    EXPECT_EQ (w.processor.previewBase, nullptr);
    EXPECT_NEAR (w.value ("tempo"), 90.0f, 0.01f);
    EXPECT_EQ (w.processor.undoStack.size(), steps);
}

TEST (EditorShellWindow, SpaceTogglesPlayingAsOneStepUnlessATextBoxTakesIt)
{
    WindowedEditor w;
    REQUIRE_WINDOW (w);
    auto& e = *w.editor;
    e.grabKeyboardFocus();
    const auto steps = w.processor.undoStack.size();
    ASSERT_TRUE (w.window.press (spaceKey));
    EXPECT_EQ (w.value ("playing"), 1.0f);
    EXPECT_EQ (w.processor.undoStack.size(), steps + 1);
    EXPECT_EQ (e.playButton.getButtonText(), "PAUSE");
    ASSERT_TRUE (w.window.press (spaceKey));
    EXPECT_EQ (w.value ("playing"), 0.0f);
    EXPECT_EQ (w.processor.undoStack.size(), steps + 2);

    // A focused text box consumes its space; the transport stays.
    juce::TextEditor box;
    e.addAndMakeVisible (box);
    box.setBounds (20, 120, 200, 30);
    box.grabKeyboardFocus();
    // Without the focus the space would not reach the box, and the checks below would say nothing
    // about it.
    ASSERT_TRUE (box.hasKeyboardFocus (false));
    w.window.press (spaceKey);
    EXPECT_EQ (w.value ("playing"), 0.0f);
    EXPECT_EQ (box.getText(), " ");
    e.removeChildComponent (&box);
}
