/*
 * Edits the sound of one section at a time across five pages: oscillators, shaping, motion, filter
 * and note range. The state is `section`, `page` and `oscillator`; a change to one of them goes
 * through rebuild(), which drops the old parameter attachments and dials and creates those of the
 * new page. refresh() is the lighter step, which only brings button states, enabled flags and
 * drawings up to date with the parameters. Layout and painting both branch on `page`, so they must
 * agree with what rebuild() made visible.
 */
#include "editor/OrvelSoundDesignerPanel.h"

#include <cmath>

#include "core/OrvelProcessor.h"
#include "editor/BoundParameter.h"
#include "editor/Theme.h"
#include "editor/OrvelVoiceFilterPanel.h"
#include "engine/SynthDesigner.h"

namespace
{
// Section 0..8 to its voice-filter channel: grains, Asterism, pad, bass, both atmospheres
// (one shared channel), drums, input, FX return.
constexpr int sectionChannels[OrvelSoundDesignerPanel::numSections] = { 0, 1, 2, 6, 3, 3, 7, 4, 5 };

// Indexed by page number, the same number a page button stores in `page`, so the order here must
// follow the page constants.
const char* const pageNames[] = { "OSCILLATORS", "SHAPING", "MOTION", "FILTER", "NOTE RANGE" };

// The position in this list is the voice number loadStarter() passes to the processor, so moving a
// name would load a different voice under it.
const char* const starterNames[] = {
    "EAST / Sub Reactor", "EAST / Ladder Bass", "EAST / Pulse Foundation", "EAST / Dread Ensemble",
    "EAST / Noir Strings", "EAST / Shadow Brass", "EAST / Voltage Pluck", "EAST / Analog Drone",
    "WEST / Folded Sub", "WEST / Complex Current", "WEST / Hollow Gate", "WEST / Iron Pluck",
    "WEST / Black Vowel", "WEST / Unstable Metal", "WEST / Low Circuit", "WEST / Spectral Night",
};
// This and the next two lists fill boxes tied to parameters by attachments, which map an item's
// position to the parameter's range. Order and count therefore have to match the parameter's
// values.
const char* const shapeNames[] = { "SAW", "PULSE", "TRIANGLE", "SINE", "WAVETABLE", "SUPERSAW", "RING", "ORGAN", "WAVEFOLD", "FM" };
const char* const bankNames[] = { "ANALOG SAW", "PULSE WIDTH", "HOLLOW", "IRON", "FORMANT", "SUB BODY" };
const char* const filterModeNames[] = { "OFF", "LOW PASS 12", "LOW PASS 24", "HIGH PASS 12", "HIGH PASS 24", "BAND PASS", "NOTCH" };

const char* const oscillatorTip = "Independent oscillator setting. Choose a shape, then Use Synth.";
const char* const shapingTip = "Active for the matching oscillator shape. Pulse, Ring/FM, Wavefold/FM or Supersaw.";
const char* const motionText =
    "Scan moves each wavetable oscillator around its Position setting. The oscillators have different scan phases. "
    "Use Wavetable shape to hear scanning. Mod offers independent oscillator-position destinations.\n\n"
    "Shape-specific controls live in Shaping: pulse width, ring/FM ratio, wavefold/FM depth and supersaw detune. "
    "The supersaw has three detuned lanes.";

void fill (juce::ComboBox& box, const char* const* names, int count)
{
    // Item ids start at 1 because a combo box uses 0 for no selection. Readers of an id subtract 1
    // to get back to the index.
    for (int i = 0; i < count; ++i)
        box.addItem (names[i], i + 1);
}

// A whole number, halves away from zero.
juce::String whole (double v) { return juce::String ((juce::int64) std::round (v)); }
}

OrvelSoundDesignerPanel::OrvelSoundDesignerPanel (juce::Component& editor, OrvelProcessor& p, int initialSection)
    : OrvelPopoverPanel (editor, "Sound designer panel", { 784, 644, 16, 12 }), processor (p), wave (p), curve (p)
{
    closeButton.onClick = [this] { close(); };
    useSynthButton.onClick = [this] { toggleSynth(); };
    Theme::buttonAccent (useSynthButton, Theme::mint, true);
    addAndMakeVisible (closeButton);
    addAndMakeVisible (useSynthButton);

    sectionChoice.setName ("Designer section");
    fill (sectionChoice, SynthDesigner::layerNames, numSections);
    sectionChoice.onChange = [this] { selectSection (sectionChoice.getSelectedId()); };
    starterChoice.setName ("Voice starter");
    starterChoice.setTextWhenNothingSelected ("VOICE STARTERS...");
    fill (starterChoice, starterNames, 16);
    starterChoice.onChange = [this] { loadStarter(); };
    addAndMakeVisible (sectionChoice);
    addAndMakeVisible (starterChoice);

    for (int i = 0; i < numPages; ++i)
    {
        pageButtons[i].setButtonText (pageNames[i]);
        pageButtons[i].onClick = [this, i] { page = i; rebuild(); };
        addAndMakeVisible (pageButtons[i]);
    }
    for (int i = 0; i < 4; ++i)
    {
        oscillatorButtons[i].setButtonText ("OSC " + juce::String (i + 1));
        oscillatorButtons[i].onClick = [this, i] { oscillator = i; rebuild(); };
        addAndMakeVisible (oscillatorButtons[i]);
    }

    shapeChoice.setName ("Oscillator shape");
    fill (shapeChoice, shapeNames, SynthDesigner::numShapes);
    // The shape decides which other controls have an effect, so their enabled flags are worked out
    // again.
    shapeChoice.onChange = [this] { refresh(); };
    wavetableChoice.setName ("Oscillator wavetable");
    fill (wavetableChoice, bankNames, SynthDesigner::numBanks);
    filterModeChoice.setName ("Designer filter mode");
    fill (filterModeChoice, filterModeNames, 7);
    addAndMakeVisible (shapeChoice);
    addAndMakeVisible (wavetableChoice);
    addAndMakeVisible (filterModeChoice);

    limitNotesButton.onClick = [this] { toggleNoteLimits(); };
    fullRangeButton.onClick = [this] { fullRange(); };
    addAndMakeVisible (limitNotesButton);
    addAndMakeVisible (fullRangeButton);
    addAndMakeVisible (wave);
    addAndMakeVisible (curve);

    // Sections past the designer layers have no oscillator pages: DRUMS opens on its note
    // range, INPUT and FX RETURN on their filter.
    section = juce::jlimit (0, numSections - 1, initialSection);
    // Tests the argument as given, not the limited `section`: 6 opens the note range, and anything
    // above it the filter. For 0 to 5 `page` keeps its initial value.
    if (initialSection > 5)
        page = initialSection == 6 ? noteRange : filter;
    // Set without notification, as onChange would run selectSection() and build the page an extra
    // time.
    sectionChoice.setSelectedId (section + 1, juce::dontSendNotification);
    rebuild();

    // Must stay last: it sizes the panel, which lays out the children created above.
    openOverHost();
}

OrvelSoundDesignerPanel::~OrvelSoundDesignerPanel()
{
    // Attachments refer to both a parameter and a combo box, so they go before the boxes, which
    // are members destroyed after this body.
    shapeAttachment.reset();
    wavetableAttachment.reset();
    filterModeAttachment.reset();
    setLookAndFeel (nullptr);
    while (! dials.empty())
        dials.pop_back();
}

//==============================================================================
juce::Colour OrvelSoundDesignerPanel::sectionColour (int s)
{
    const juce::Colour* colours[numSections] = { &Theme::mint, &Theme::coral, &Theme::blue, &Theme::bass, &Theme::atmosphere,
                                                 &Theme::layerB, &Theme::drums, &Theme::input, &Theme::fx };
    return *colours[juce::jlimit (0, numSections - 1, s)];
}

// An out-of-range section is limited first. Sections 4 and 5 both give channel 3, so editing the
// filter in one changes it in the other.
int OrvelSoundDesignerPanel::filterChannel (int s) { return sectionChannels[juce::jlimit (0, numSections - 1, s)]; }

juce::String OrvelSoundDesignerPanel::noteName (int note)
{
    // Sharps are used and middle C is octave 4, so 60 reads "C4 (60)". parseNote() accepts that
    // text again, since its octave parsing stops at the first character that is not part of the
    // number.
    return juce::MidiMessage::getMidiNoteName (note, true, true, 4) + " (" + juce::String (note) + ")";
}

int OrvelSoundDesignerPanel::parseNote (const juce::String& text)
{
    const auto t = text.trim().toUpperCase();
    // Empty text counts as note 0. Text that does not start with A to G is read as a number and
    // limited, so "200" gives 127.
    if (t.isEmpty())
        return 0;
    const auto letter = t[0];
    if (letter < 'A' || letter > 'G')
        return juce::jlimit (0, 127, t.getIntValue());

    // Semitones above C within the octave, starting at A because the table is indexed by letter.
    constexpr int semitones[] = { 9, 11, 0, 2, 4, 5, 7 };  // A .. G
    int note = semitones[letter - 'A'];
    int octaveFrom = 1;
    // The text is already upper case, so a flat sign arrives as 'B'. "Bb2" is 11 - 1 + 24 + 12 =
    // 46.
    if (t.length() >= 2 && (t[1] == '#' || t[1] == 'B'))
    {
        note += t[1] == '#' ? 1 : -1;
        octaveFrom = 2;
    }
    // Octaves far outside MIDI stay finite: the result is limited, never overflowed.
    const int octave = juce::jlimit (-100, 100, t.substring (octaveFrom).getIntValue());
    // The extra 12 puts C-1 at note 0: "F#3" is 6 + 36 + 12 = 54. A letter without an octave is
    // read as octave 0, so "C" gives 12.
    return juce::jlimit (0, 127, note + 12 * octave + 12);
}

float OrvelSoundDesignerPanel::value (const char* id) const { return processor.parameterTable.lastingValue (id); }

void OrvelSoundDesignerPanel::setWithGesture (const char* id, float plainValue)
{
    // Takes a plain value such as 127 and converts it to the 0 to 1 range the host uses. The begin
    // and end calls mark it to the host as one complete user change.
    auto& parameter = boundParameter (processor, id);
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (plainValue));
    parameter.endChangeGesture();
}

//==============================================================================
void OrvelSoundDesignerPanel::selectSection (int id)
{
    section = juce::jlimit (0, numSections - 1, id - 1);
    // Sections above 5 lack the oscillator, shaping and motion pages, and those above 6 lack a
    // note range as well. Going from motion to section 6 lands on the note range, and from the
    // note range to section 7 on the filter.
    if (section > 5)
    {
        // This comparison relies on oscillators, shaping and motion having lower numbers than the
        // other two pages.
        if (page <= motion)
            page = section == 6 ? noteRange : filter;
        if (section > 6 && page == noteRange)
            page = filter;
    }
    rebuild();
}

void OrvelSoundDesignerPanel::loadStarter()
{
    const int id = starterChoice.getSelectedId();
    // Id 0 is the "VOICE STARTERS..." prompt, which stands for no choice.
    if (id <= 0 || ! designerSection())
        return;
    processor.applyDesignerVoice (section, id - 1, 0);
    refresh();
}

void OrvelSoundDesignerPanel::toggleSynth()
{
    if (! designerSection())
        return;
    // The edit object lives until the method returns, so the switch below happens inside it.
    const OrvelProcessor::ScopedEdit edit (processor, "Select synth voice");
    // The synth counts as on when the section's stored choice equals its designer value. refresh()
    // uses the same test for the button text, and the two must stay alike.
    const bool on = (int) value (OrvelProcessor::designPreviousIds[1][section]) == SynthDesigner::designerValues[section];
    processor.enableDesigner (section, ! on);
    refresh();
}

void OrvelSoundDesignerPanel::toggleNoteLimits()
{
    // Range ids exist for sections 0 to 6 only; going on would index past them.
    if (section > 6)
        return;
    const OrvelProcessor::ScopedEdit edit (processor, "Enable note limits");
    const auto* on = SynthDesigner::rangeIds[section][0];
    setWithGesture (on, value (on) <= 0.5f ? 1.0f : 0.0f);
    refresh();
}

void OrvelSoundDesignerPanel::fullRange()
{
    if (section > 6)
        return;
    const OrvelProcessor::ScopedEdit edit (processor, "Full note range");
    const auto* ids = SynthDesigner::rangeIds[section];
    // The ids are ordered as switch, lowest note, highest note. Limits are turned off first and
    // the ends then opened to 0 and 127, with the three gestures inside one edit.
    setWithGesture (ids[0], 0.0f);
    setWithGesture (ids[1], 0.0f);
    setWithGesture (ids[2], 127.0f);
}

//==============================================================================
void OrvelSoundDesignerPanel::attach (std::unique_ptr<juce::ComboBoxParameterAttachment>& attachment, juce::ComboBox& box,
                                      const char* id)
{
    attachment = std::make_unique<juce::ComboBoxParameterAttachment> (boundParameter (processor, id), box, nullptr);
}

void OrvelSoundDesignerPanel::rebuild()
{
    // The old attachments go first, so a box is never tied to the previous parameter while it is
    // being given a new one.
    shapeAttachment.reset();
    wavetableAttachment.reset();
    filterModeAttachment.reset();
    while (! dials.empty())
        dials.pop_back();
    // Puts the prompt back, so the same starter can be chosen again. Silent, or loadStarter()
    // would be called.
    starterChoice.setSelectedId (0, juce::dontSendNotification);

    const bool oscillatorPage = page == oscillators || page == shaping;
    for (auto& b : oscillatorButtons)
        b.setVisible (oscillatorPage);
    shapeChoice.setVisible (oscillatorPage);
    wavetableChoice.setVisible (oscillatorPage);
    wave.setVisible (oscillatorPage);
    curve.setVisible (page == filter);
    filterModeChoice.setVisible (page == filter);
    limitNotesButton.setVisible (page == noteRange);
    fullRangeButton.setVisible (page == noteRange);
    useSynthButton.setVisible (designerSection());
    starterChoice.setEnabled (designerSection());

    if (oscillatorPage && designerSection())
    {
        // A drag in progress belongs to the oscillator shown so far: its step ends first.
        wave.finishDrag();
        wave.layer = section;
        wave.oscillator = oscillator;
        wave.repaint();
        const auto* ids = SynthDesigner::oscIds[section][oscillator];
        attach (shapeAttachment, shapeChoice, ids[SynthDesigner::fieldShape]);
        attach (wavetableAttachment, wavetableChoice, ids[SynthDesigner::fieldBank]);
        // The order of the addDial() calls matters: refresh() enables dials by position, with
        // TABLE POSITION at 5 on this page and the shaping dials at 0 to 3.
        if (page == oscillators)
        {
            addDial (ids[SynthDesigner::fieldLevel], "LEVEL", oscillatorTip);
            addDial (ids[SynthDesigner::fieldOctave], "OCTAVE", oscillatorTip);
            addDial (ids[SynthDesigner::fieldTune], "SEMITONES", oscillatorTip);
            addDial (ids[SynthDesigner::fieldFine], "FINE / CENTS", oscillatorTip);
            addDial (ids[SynthDesigner::fieldPan], "PAN", oscillatorTip);
            addDial (ids[SynthDesigner::fieldPosition], "TABLE POSITION", oscillatorTip);
        }
        else
        {
            addDial (ids[SynthDesigner::fieldWidth], "PULSE WIDTH", shapingTip);
            addDial (ids[SynthDesigner::fieldRatio], "RING / FM RATIO", shapingTip);
            addDial (ids[SynthDesigner::fieldWarp], "FOLD / FM DEPTH", shapingTip);
            addDial (ids[SynthDesigner::fieldDetune], "SWARM DETUNE", shapingTip);
        }
    }
    else if (page == filter)
    {
        const auto* ids = OrvelProcessor::voiceFilterIds[filterChannel (section)];
        // A curve drag belongs to the channel shown so far and has to end before the channel
        // changes.
        curve.finishGesture();
        curve.channel = filterChannel (section);
        curve.repaint();
        // The first id is the filter mode; the four after it line up with the labels below.
        attach (filterModeAttachment, filterModeChoice, ids[0]);
        const char* labels[] = { "CUTOFF", "RESONANCE", "DRIVE", "BLEND" };
        for (int i = 0; i < 4; ++i)
        {
            addDial (ids[i + 1], labels[i], "Filter the selected mixer voice before its sends.");
        {
            auto& slider = dials.back()->slider;
            // Replaces the dial's text conversion with one chosen by the control's index, in both
            // directions so typed values match the shown ones. updateText() is needed because the
            // box was already filled when the dial was added.
            slider.textFromValueFunction = [i] (double v) { return OrvelVoiceFilterPanel::filterValueText (i, v); };
            slider.valueFromTextFunction = [i] (const juce::String& t) { return OrvelVoiceFilterPanel::filterValueFromText (i, t); };
            slider.updateText();
        }
        }
    }
    else if (page == motion && designerSection())
    {
        addDial (SynthDesigner::motionIds[section][0], "SCAN RATE / Hz", "Slow independent frame motion for Wavetable oscillators.");
        addDial (SynthDesigner::motionIds[section][1], "SCAN DEPTH", "Depth around each oscillator's base Position.");
    }
    else if (page == noteRange && section <= 6)
    {
        const auto* ids = SynthDesigner::rangeIds[section];
        const char* tip = "Type MIDI 0-127 or a note name. Enable Limit Notes to apply.";
        addDial (ids[1], "LOWEST NOTE", tip);
        addDial (ids[2], "HIGHEST NOTE", tip);
        for (auto& dial : dials)
        {
            auto& slider = dial->slider;
            // The wider box makes room for a name and number together. The conversions set here
            // replace the whole-number text addDial() may have installed.
            slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 115, 38);
            slider.textFromValueFunction = [] (double v) { return noteName ((int) std::round (v)); };
            slider.valueFromTextFunction = [] (const juce::String& t) { return (double) parseNote (t); };
            slider.updateText();
        }
    }

    refresh();
    // A page change leaves the panel's size alone, so layout is run by hand. During construction
    // the width is still 0 and openOverHost() does the first layout instead.
    if (getWidth() > 0)
        resized();
}

void OrvelSoundDesignerPanel::addDial (const juce::String& parameterId, const juce::String& label, const juce::String& tooltip)
{
    auto dial = std::make_unique<Dial> (processor, parameterId, label, tooltip, sectionColour (section));
    dial->makeHorizontal (82, 34);
    dial->slider.setViewportIgnoreDragFlag (true);
    // Integer parameters are shown without decimals. The text is then refreshed, as the slider
    // already holds a value formatted the earlier way.
    if (dynamic_cast<juce::AudioParameterInt*> (&boundParameter (processor, parameterId)) != nullptr)
        dial->slider.textFromValueFunction = [] (double v) { return whole (v); };
    dial->slider.updateText();
    addAndMakeVisible (*dial);
    dials.push_back (std::move (dial));
}

void OrvelSoundDesignerPanel::refresh()
{
    const auto colour = sectionColour (section);
    for (int i = 0; i < numPages; ++i)
    {
        auto& b = pageButtons[i];
        b.setToggleState (i == page, juce::dontSendNotification);
        // The filter page is open to every section, the note range to 0 to 6, and the rest only to
        // designer sections. With section 7 just FILTER can be pressed.
        b.setEnabled (i == filter || (i == noteRange ? section <= 6 : designerSection()));
        Theme::buttonAccent (b, colour, i == page);
    }
    for (int i = 0; i < 4; ++i)
    {
        oscillatorButtons[i].setToggleState (i == oscillator, juce::dontSendNotification);
        Theme::buttonAccent (oscillatorButtons[i], colour, i == oscillator);
    }

    if (designerSection())
    {
        const bool on = (int) value (OrvelProcessor::designPreviousIds[1][section]) == SynthDesigner::designerValues[section];
        useSynthButton.setButtonText (on ? "SYNTH ON" : "USE SYNTH");

        if (page == oscillators || page == shaping)
        {
            const int shape = (int) value (SynthDesigner::oscIds[section][oscillator][SynthDesigner::fieldShape]);
            wavetableChoice.setEnabled (shape == SynthDesigner::wavetable);
            // The count is checked because refresh() can run while the page is still being built:
            // attaching the shape box may fire its onChange before a dial has been added.
            if (page == oscillators && dials.size() == 6)
                dials[5]->setEnabled (shape == SynthDesigner::wavetable);
            if (page == shaping && dials.size() == 4)
            {
                // Dials follow the order in which rebuild() adds them. FM enables both ratio and
                // depth, while ring uses only the ratio and wavefold only the depth.
                dials[0]->setEnabled (shape == SynthDesigner::pulse);
                dials[1]->setEnabled (shape == SynthDesigner::ring || shape == SynthDesigner::fm);
                dials[2]->setEnabled (shape == SynthDesigner::wavefold || shape == SynthDesigner::fm);
                dials[3]->setEnabled (shape == SynthDesigner::supersaw);
            }
        }
    }
    if (section <= 6)
        limitNotesButton.setToggleState (value (SynthDesigner::rangeIds[section][0]) > 0.5f, juce::dontSendNotification);

    wave.repaint();
    curve.repaint();
    // The dimmed backdrop never changes: only the card is drawn again.
    repaint (cardBounds);
}

//==============================================================================
void OrvelSoundDesignerPanel::layOutDials (juce::Rectangle<int> block, int columns, int cx, int cw)
{
    const int k = (int) dials.size();
    // Rounds up, so a partly filled last row still gets its height: 4 dials in 3 columns need 2
    // rows.
    const int rows = juce::jmax (1, (k + columns - 1) / columns);
    // Multiplying before dividing keeps rounding from adding up across columns. For 6 dials, 3
    // columns, cw 728 and a 128 px block, the columns start at offsets 0, 242 and 485, and a dial
    // is 234 by 60 px.
    for (int i = 0; i < k; ++i)
        dials[(size_t) i]->setBounds (cx + (i % columns) * cw / columns, block.getY() + (i / columns) * block.getHeight() / rows,
                                      cw / columns - 8, block.getHeight() / rows - 4);
}

void OrvelSoundDesignerPanel::layoutContent (juce::Rectangle<int> content)
{
    // Saved before the area is cut up, because the dial grids and half-width splits need the full
    // width later. Each removeFrom call shrinks `content`, so the order of these steps is the
    // layout itself.
    const int cx = content.getX(), cw = content.getWidth();

    auto header = content.removeFromTop (44);
    closeButton.setBounds (header.removeFromRight (76));
    header.removeFromRight (8);
    useSynthButton.setBounds (header.removeFromRight (132));

    content.removeFromTop (6);
    auto choices = content.removeFromTop (44);
    sectionChoice.setBounds (choices.removeFromLeft ((cw - 10) / 2));
    choices.removeFromLeft (10);
    starterChoice.setBounds (choices);

    // Slots of the remaining width over the slots left, so the rounding spreads evenly.
    const auto slots = [] (juce::Rectangle<int> row, juce::TextButton* buttons, int count)
    {
        // Five buttons over 728 px get 145, 145, 146, 146 and 146, less 2 px on either side as a
        // gap.
        for (int i = 0; i < count; ++i)
            buttons[i].setBounds (row.removeFromLeft (row.getWidth() / (count - i)).reduced (2, 0));
    };
    content.removeFromTop (6);
    slots (content.removeFromTop (44), pageButtons, numPages);

    content.removeFromTop (8);
    // Reserved before the page gets its space, so the hint line stays at the same place on every
    // page.
    hintBounds = content.removeFromBottom (32);

    switch (page)
    {
        case oscillators:
        case shaping:
        {
            slots (content.removeFromTop (44), oscillatorButtons, 4);
            content.removeFromTop (6);
            auto row = content.removeFromTop (44);
            // Takes its horizontal position from the section and starter boxes above, which must
            // already be placed.
            shapeChoice.setBounds (sectionChoice.getX(), row.getY(), sectionChoice.getWidth(), 44);
            wavetableChoice.setBounds (starterChoice.getX(), row.getY(), starterChoice.getWidth(), 44);
            content.removeFromTop (8);
            // The dials are cut from the bottom first and the wave display takes what is left. At
            // the full card size that is 302 - 128 - 6 = 168 px.
            layOutDials (content.removeFromBottom (128), 3, cx, cw);
            wave.setBounds (content.withHeight (juce::jmax (0, content.getHeight() - 6)));
            break;
        }
        case motion:
            layOutDials (content.removeFromTop (80), 2, cx, cw);
            // Only the motion and note range layouts set these bounds; paintContent() draws into
            // them on those pages alone.
            infoBounds = content;
            break;
        case filter:
            filterModeChoice.setBounds (content.removeFromTop (44));
            content.removeFromTop (8);
            layOutDials (content.removeFromBottom (140), 2, cx, cw);
            curve.setBounds (content.withHeight (juce::jmax (0, content.getHeight() - 8)));
            break;
        default:
        {
            auto row = content.removeFromTop (44);
            limitNotesButton.setBounds (row.removeFromLeft (cw / 2).reduced (6, 0));
            fullRangeButton.setBounds (row.reduced (6, 0));
            content.removeFromTop (16);
            layOutDials (content.removeFromTop (80), 2, cx, cw);
            infoBounds = content;
            break;
        }
    }
}

juce::String OrvelSoundDesignerPanel::hintText() const
{
    if (page == filter)
        return section == 4 || section == 5
                   ? "Atmosphere A and B share this filter. Their oscillators and note limits are independent."
                   : "Drag cutoff / resonance. More modulation destinations are available on Mod.";
    if (page == noteRange)
        return "Octave folding preserves pitch class. A range with no matching note leaves a rest.";
    return "Four independent oscillators. Existing layer envelopes, rhythms and harmony still apply.";
}

juce::String OrvelSoundDesignerPanel::statusText() const
{
    // Limiting the index to 6 keeps the lookup inside the table for the two sections that have no
    // range of their own.
    const auto* ids = SynthDesigner::rangeIds[juce::jmin (section, 6)];
    if (value (ids[0]) <= 0.5f)
        return "NOTE LIMITS OFF";
    const int low = (int) value (ids[1]), high = (int) value (ids[2]);
    // The two limits may be set crossed, so they are shown sorted: a lowest of 72 and a highest of
    // 48 read "C3 (48)  TO  C5 (72)".
    return noteName (juce::jmin (low, high)) + "  TO  " + noteName (juce::jmax (low, high));
}

void OrvelSoundDesignerPanel::paintContent (juce::Graphics& g)
{
    const auto colour = sectionColour (section);
    g.setColour (Theme::text);
    g.setFont (Theme::font (17.0f, true));
    g.drawText ("SOUND DESIGNER", juce::Rectangle<int> (cardBounds.getX() + 20, cardBounds.getY() + 16, cardBounds.getWidth() - 250, 44),
                juce::Justification::centredLeft, true);

    g.setColour (Theme::muted);
    g.setFont (Theme::font (10.0f, false));
    g.drawText (hintText(), hintBounds, juce::Justification::centredLeft, true);

    auto inner = infoBounds.reduced (8);
    inner.setSize (juce::jmax (0, inner.getWidth()), juce::jmax (0, inner.getHeight()));
    if (page == motion)
    {
        g.setColour (colour);
        g.setFont (Theme::font (16.0f, true));
        // The heading is cut off the top of `inner` here, so the body text drawn next starts below
        // it. The jmin keeps the strip within a very low area.
        g.drawText ("Slow wavetable motion", inner.removeFromTop (juce::jmin (inner.getHeight(), 32)), juce::Justification::centredLeft, true);
        g.setColour (Theme::muted);
        g.setFont (Theme::font (13.0f, false));
        g.drawFittedText (motionText, inner, juce::Justification::topLeft, 9);
    }
    else if (page == noteRange && section <= 6)
    {
        g.setColour (colour);
        g.setFont (Theme::font (20.0f, true));
        g.drawText (statusText(), inner.removeFromTop (juce::jmin (inner.getHeight(), 40)), juce::Justification::centred, true);
        g.setColour (Theme::muted);
        g.setFont (Theme::font (13.0f, false));
        g.drawFittedText (section == 6
                              ? "Limits the tuned fundamental of new kick/tom hits; drum pitch envelopes and overtones remain. "
                                "Type a MIDI number or note name, such as C1 or F#3."
                              : "Limits the played fundamental after harmony and octave controls. Oscillator tuning and harmonic "
                                "overtones remain available for sound design. Type a MIDI number or note name, such as C1 or F#3.\n\n"
                                "This section keeps its independent range when you switch oscillator shapes or voice starters.",
                          inner, juce::Justification::centredTop, 7);
    }
}

//==============================================================================
void OrvelSoundDesignerPanel::closing()
{
    // An open drag would otherwise hold its undo step open past the panel.
    wave.finishDrag();
    // close() calls this hook before it stops the timer and detaches the panel, so both displays
    // still sit in the editor when their drags end.
    curve.finishGesture();
}
