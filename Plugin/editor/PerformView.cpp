// The perform view's controls, scene and audition buttons, timer and layout.
#include "editor/PerformView.h"

#include <cmath>

#include "core/OrvelProcessor.h"
#include "editor/BoundParameter.h"
#include "editor/Theme.h"
#include "editor/ValueText.h"

// Builds the page's controls, binds them to the processor's parameters and keeps the two in step
// by polling at 15 Hz. The constructor makes the rows, scene buttons and audition buttons, then
// refreshes once before starting the timer. Clicks call the processor or write a parameter through
// setParameter, and the buttons then take their look from the processor's state instead of keeping
// their own. resized computes the card rectangles that the painting code fills, so painted text
// and child controls share one set of coordinates. One index ties a row's button, fader, mute
// switch and card to its entry in this table.
const std::array<PerformView::Row, 8> PerformView::rows { {
    { "GRAINS", "grainVolume", "grainMute", "grainOn", 0, 0 },
    { "ASTERISM", "orbVolume", "asterMute", "orbOn", 1, 1 },
    { "PAD", "padVolume", "padMute", "padOn", 2, 5 },
    { "BASS", "bassLevel", "bassMute", nullptr, 6, 5 },
    { "DRUMS", "drumVolume", "drumMute", "drumsOn", 7, 9 },
    { "ATMOSPHERE", "textureVolume", "textureMute", "textureOn", 3, 5 },
    { "INPUT", "inputVolume", "inputMute", nullptr, 4, 6 },
    { "FX RETURN", "returnVolume", "returnMute", nullptr, 5, 6 },
} };

namespace
{
// Index i labels OrvelProcessor::planPartIds[i], so the order has to follow that array; DRUMS is
// last here but fifth in the row table.
constexpr const char* planWords[6] { "GRAINS", "ASTERISM", "PAD", "BASS", "ATMOSPHERE", "DRUMS" };
// Paired with lockWords by index: lockSound is shown as LOCK SOURCE, so both arrays must be
// reordered together.
constexpr const char* lockIds[4] { "lockSound", "lockHarmony", "lockMix", "lockRhythm" };
constexpr const char* lockWords[4] { "SOURCE", "HARMONY", "MIX", "RHYTHM" };
}

PerformView::PerformView (OrvelProcessor& p)
    : processor (p),
      asterismCanvas (p),
      keyChoice (p, "root", "KEY"),
      scaleChoice (p, "scale", "SCALE"),
      phrasePlanChoice (p, "phrasePlan", "PHRASE PLAN"),
      themeRepeatsChoice (p, "themeRepeats", "THEME REPEATS"),
      influenceDial (p, "planAmount", "INFLUENCE", "How strongly the shared phrase changes layer density and dynamics.",
                     Theme::evolve),
      tailDial (p, "recordTail", "TAIL SECONDS",
                "How long to capture after stopping at a bar. Includes envelopes and FX decay.", Theme::reverb),
      auditionDial (p, "auditionLevel", "AUDITION LEVEL", "Monitor level while previewing dice or presets.", Theme::library),
      tempoDial (p, "tempo", "TEMPO", "Shared musical tempo.", Theme::mint),
      rotationDial (p, "rotation", "ROTATION / SPEED",
                    "Wall speed and direction. Zero stops wall rotation; particles keep moving. Takes control until Morph moves again.",
                    Theme::coral),
      gravityDial (p, "gravity", "GRAVITY", "Downward particle acceleration. Takes control until Morph moves again.", Theme::coral),
      morphDial (p, "sceneMorph", "SCENE MORPH", "Blend the continuous sound controls captured in A and B.", Theme::mod),
      barAlignSwitch (p, "recordAlign", "BAR ALIGN"),
      reducedMotionSwitch (p, "reducedMotion", "REDUCED MOTION")
{
    addAndMakeVisible (asterismCanvas);
    // The casts give the list one element type; the controls share only base classes, so the
    // compiler could not deduce one.
    for (juce::Component* c : { (juce::Component*) &keyChoice, (juce::Component*) &scaleChoice,
                                (juce::Component*) &phrasePlanChoice, (juce::Component*) &themeRepeatsChoice,
                                (juce::Component*) &influenceDial, (juce::Component*) &tailDial,
                                (juce::Component*) &auditionDial, (juce::Component*) &tempoDial,
                                (juce::Component*) &rotationDial, (juce::Component*) &gravityDial,
                                (juce::Component*) &morphDial, (juce::Component*) &barAlignSwitch,
                                (juce::Component*) &reducedMotionSwitch })
        addAndMakeVisible (*c);

    // The morph reads as the share of B; any gesture on it switches morphing on.
    morphDial.makeHorizontal (78, 30);
    // A stored 0.375 reads as "38% B". The inverse below divides by 100, so typing 38 stores 0.38.
    morphDial.slider.textFromValueFunction = [] (double v) { return juce::String ((int) std::round (v * 100.0)) + "% B"; };
    morphDial.slider.valueFromTextFunction = [] (const juce::String& text) { return ValueText::leadingNumber (text) / 100.0; };
    // The text functions are replaced after the dial was built, so the text already in the box has
    // to be formatted again.
    morphDial.slider.updateText();
    morphDial.slider.sceneControl = true;
    morphDial.slider.onDragStart = [this]
    {
        // With a scene missing there is nothing to blend, so the switch stays as it is. When
        // morphing is already on, no write is made and no extra gesture is recorded.
        if (processor.hasSceneA.load() && processor.hasSceneB.load() && raw ("sceneOn") < 0.5f)
            setParameter ("sceneOn", 1.0f);
        // Updates the MORPH button and hint now instead of at the next timer tick.
        refreshSceneControls();
    };

    rotationDial.makeHorizontal (58, 30);
    gravityDial.makeHorizontal (58, 30);
    influenceDial.makeHorizontal (68, 30);

    // Tempo as a - / + stepper of whole BPM with the typed value on its left.
    auto& tempo = tempoDial.slider;
    tempo.setSliderStyle (juce::Slider::IncDecButtons);
    // Keeps the ends the slider already has and changes only the step, so the buttons move by
    // exactly 1 BPM.
    tempo.setRange (tempo.getMinimum(), tempo.getMaximum(), 1.0);
    tempo.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 88, 34);
    tempo.setIncDecButtonsMode (juce::Slider::incDecButtonsNotDraggable);
    tempo.sceneControl = true;
    tempo.setTooltip ("Tap - / + to change BPM; hold to repeat, or tap the BPM number to type. "
                      "Host Sync follows the DAW tempo when enabled.");

    sceneStatus.setName ("Scene setup status");
    sceneStatus.setFont (Theme::font (12.0f, false));
    sceneStatus.setColour (juce::Label::textColourId, Theme::muted);
    sceneStatus.setJustificationType (juce::Justification::centredLeft);
    // Clicks on the hint fall through to whatever lies behind it.
    sceneStatus.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (sceneStatus);

    buildRows();
    buildSceneButtons();
    buildAuditionButtons();

    // Sets the enabled and lit states before the first tick, so a view opened with scenes already
    // captured starts out right.
    refreshSceneControls();
    startTimerHz (15);
}

PerformView::~PerformView()
{
    // Stopped first, so no tick can run while the controls are being torn down.
    stopTimer();
    // An attachment refers to its fader and must go before it. Member order already gives this;
    // the explicit reset keeps it true if the members are rearranged.
    for (auto& attachment : levelAttachments)
        attachment.reset();
}

// Creates the eight level rows, then the plan and lock switches. Within a row the order matters:
// the attachment installs its own range and text functions on the fader, so the custom ones have
// to be set after it.
void PerformView::buildRows()
{
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        auto& name = rowButtons[i];
        name.setButtonText (row.name);
        // Copies just the page number into the handler, so the click does not depend on the loop's
        // variables.
        name.onClick = [this, page = row.page]
        {
            // The owner may leave this callback unset, and calling an empty std::function throws.
            if (onOpenPage)
                onOpenPage (page);
        };
        addAndMakeVisible (name);

        auto& fader = levelSliders[i];
        const auto title = juce::String (row.name) + " level";
        // The title gives screen readers a distinct name for each fader, which has no visible
        // label of its own.
        fader.setName (title);
        fader.setTitle (title);
        fader.setColour (juce::Slider::textBoxOutlineColourId, Theme::line.brighter (0.22f));
        fader.setColour (juce::Slider::textBoxTextColourId, Theme::text);
        fader.setColour (juce::Slider::textBoxBackgroundColourId, Theme::bg);
        // Indexed by row, not by row.page; paint colours the card with the same index, so fader
        // and card match.
        fader.setColour (juce::Slider::trackColourId, Theme::pageColours[i]);
        fader.setColour (juce::Slider::thumbColourId, Theme::pageColours[i]);
        fader.setSliderStyle (juce::Slider::LinearHorizontal);
        fader.setTextBoxStyle (juce::Slider::TextBoxRight, false, 75, 28);
        auto& parameter = boundParameter (processor, row.levelId);
        // The null argument means no undo manager is handed to the attachment.
        levelAttachments[i] = std::make_unique<juce::SliderParameterAttachment> (parameter, fader, nullptr);
        // The attachment gives the slider the parameter's linear range; the fader puts -18 dB
        // at its middle, as a mixer's fader sits.
        const auto range = parameter.getNormalisableRange();
        // Takes over only the ends of the parameter's range; with no interval given, the fader
        // moves without steps.
        juce::NormalisableRange<double> faderRange (range.start, range.end);
        // 0.12589254 is 10^(-18/20). The skew changes where a gain sits on the track, not the
        // value written to the parameter. The centre has to lie strictly between the range's ends.
        faderRange.setSkewForCentre (0.12589254);
        fader.setNormalisableRange (faderRange);
        fader.textFromValueFunction = [] (double v) { return ValueText::levelText (v); };
        fader.valueFromTextFunction = [] (const juce::String& text) { return ValueText::levelFromText (text); };
        fader.updateText();
        addAndMakeVisible (fader);

        muteSwitches[i] = std::make_unique<Switch> (processor, row.muteId, "MUTE");
        // All eight switches read MUTE, so the component name carries the row, as in "GRAINS
        // mute".
        muteSwitches[i]->setName (juce::String (row.name) + " mute");
        addAndMakeVisible (*muteSwitches[i]);
    }

    for (size_t i = 0; i < planSwitches.size(); ++i)
    {
        planSwitches[i] = std::make_unique<Switch> (processor, OrvelProcessor::planPartIds[i], planWords[i]);
        planSwitches[i]->setTooltip ("Include this layer in the shared phrase plan. Its normal on/off state stays unchanged.");
        addAndMakeVisible (*planSwitches[i]);
    }
    for (size_t i = 0; i < lockSwitches.size(); ++i)
    {
        lockSwitches[i] = std::make_unique<Switch> (processor, lockIds[i], juce::String ("LOCK ") + lockWords[i]);
        addAndMakeVisible (*lockSwitches[i]);
    }
}

// Scene index 0 is A and 1 is B throughout. Each handler ends with a refresh, because the lit and
// enabled states are derived from the processor and not toggled by the click.
void PerformView::buildSceneButtons()
{
    captureAButton.setTooltip ("Save the current continuous sound settings in scene A.");
    captureBButton.setTooltip ("Change your sound, then save those settings in scene B.");
    editAButton.setTooltip ("Recall scene A and turn morphing off so you can edit and capture it again.");
    editBButton.setTooltip ("Recall scene B and turn morphing off so you can edit and capture it again.");
    morphButton.setTooltip ("Scenes store continuous sound and mix controls. Key, chord steps, source choices and clocks "
                            "stay under direct control.");
    captureAButton.onClick = [this] { processor.captureScene (0); refreshSceneControls(); };
    captureBButton.onClick = [this] { processor.captureScene (1); refreshSceneControls(); };
    editAButton.onClick = [this] { processor.recallScene (0); refreshSceneControls(); };
    editBButton.onClick = [this] { processor.recallScene (1); refreshSceneControls(); };
    morphButton.onClick = [this]
    {
        // Flips the parameter's current value, not the button's toggle state, which is also off
        // when a scene is missing.
        setParameter ("sceneOn", raw ("sceneOn") > 0.5f ? 0.0f : 1.0f);
        refreshSceneControls();
    };
    for (auto* button : { &captureAButton, &captureBButton, &editAButton, &editBButton, &morphButton })
    {
        Theme::buttonAccent (*button, Theme::mod, true);
        addAndMakeVisible (*button);
    }
}

// Wires the audition: PREVIEW PATCH starts it, KEEP and REVERT end it. A non-null previewBase
// marks an audition in progress and decides whether the last two are enabled.
void PerformView::buildAuditionButtons()
{
    previewButton.setTooltip ("Roll a complete dark ambient patch: source, harmony, Euclidean melody, layers, space, six LFOs "
                              "and A/B scenes. Locks are respected. Keep or Revert the audition.");
    previewButton.onClick = [this]
    {
        // Must come before the roll, so that the state REVERT returns to is the one from before
        // the new patch.
        processor.beginPreview();
        processor.rollAmbientPatch (0);
        if (onPatchPreview)
            onPatchPreview();
        // Heard at once, also from a stopped transport.
        setParameter ("playing", 1.0f);
        // Runs one tick by hand so KEEP and REVERT change state with the click, not up to about 67
        // ms later.
        timerCallback();
    };
    keepButton.onClick = [this]
    {
        processor.keepPreview();
        timerCallback();
    };
    revertButton.onClick = [this]
    {
        // The processor's revert restores the snapshot and the modified flag and records no step.
        if (processor.previewBase != nullptr)
            processor.revertPreview();
        timerCallback();
    };
    for (auto* button : { &previewButton, &keepButton, &revertButton })
        addAndMakeVisible (*button);
    // The view can be built while an audition is already running, so the starting state is read
    // and not assumed to be off.
    keepButton.setEnabled (processor.previewBase != nullptr);
    revertButton.setEnabled (processor.previewBase != nullptr);
}

//==============================================================================
float PerformView::raw (const char* id) const { return processor.parameterTable.lastingValue (id); }

// Writes a value given in the parameter's own units, such as BPM, and not as 0 to 1. An id the
// table does not know is ignored.
void PerformView::setParameter (const char* id, float value)
{
    if (auto* parameter = processor.parameterTable.parameter (id))
    {
        // The gesture pair marks the write as one complete user edit for the host; a begin without
        // its end would leave the edit open.
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        parameter->endChangeGesture();
    }
}

// Derives all scene controls from two flags and the sceneOn parameter. It is called from the timer
// as well as from clicks, so it has to be cheap and must not trigger handlers.
void PerformView::refreshSceneControls()
{
    // Each flag is read once, so the buttons and the hint agree even if a scene is captured
    // meanwhile.
    const bool a = processor.hasSceneA.load(), b = processor.hasSceneB.load();
    const bool both = a && b;
    // sceneOn can be set while a scene is missing; that still counts as not morphing.
    const bool morphing = both && raw ("sceneOn") > 0.5f;

    captureAButton.setToggleState (a, juce::dontSendNotification);
    captureBButton.setToggleState (b, juce::dontSendNotification);
    editAButton.setEnabled (a);
    editBButton.setEnabled (b);
    morphButton.setEnabled (both);
    morphDial.setEnabled (both);
    morphButton.setToggleState (morphing, juce::dontSendNotification);
    morphButton.setButtonText (morphing ? "MORPH ON" : "MORPH OFF");

    // Tested in order, so the last two cases can rely on both scenes being present. With A saved
    // and B empty, the second case is chosen.
    const char* hint = ! a && ! b ? "Capture A, change the sound, then capture B."
                     : ! b        ? "A saved. Change the sound, then capture B."
                     : ! a        ? "B saved. Change the sound, then capture A."
                     : morphing   ? "Motion edits take over until Morph moves again."
                                  : "A + B saved. Move the slider to start morphing.";
    sceneStatus.setText (hint, juce::dontSendNotification);
    const juce::String tooltip = both ? "Move from A (0% B) to B (100% B). Moving enables morphing. Capture different "
                                        "Rotation / Gravity values in A and B to morph the motion."
                                      : hint;
    // Compared first because this runs 15 times a second and the text rarely changes.
    if (morphDial.slider.getTooltip() != tooltip)
        morphDial.slider.setTooltip (tooltip);
}

// Pulls processor state that can change without a click here, such as automation or an audition
// ended elsewhere.
void PerformView::timerCallback()
{
    // Reduced motion skips only the canvas update; dials, buttons and read-outs below stay live.
    if (raw ("reducedMotion") < 0.5f)
        asterismCanvas.update();

    // Show the motion the morph makes heard, unless the user holds or types into the control.
    for (auto [dial, id] : { std::pair { &rotationDial, "rotation" }, std::pair { &gravityDial, "gravity" } })
        if (! dial->slider.touching && ! dial->slider.isValueBoxBeingEdited())
            dial->slider.setValue (processor.sceneValueForUI (id), juce::dontSendNotification);

    const bool auditioning = processor.previewBase != nullptr;
    keepButton.setEnabled (auditioning);
    revertButton.setEnabled (auditioning);

    refreshSceneControls();
    // The painted clocks, chord line and row states have no change messages of their own, so the
    // whole view is redrawn.
    repaint();
}

//==============================================================================
void PerformView::resized()
{
    const int W = getWidth();
    // The left column takes 32% of the width within limits: 1000 gives 320, 600 gives 220 and 1400
    // gives 420.
    const int b = juce::jlimit (220, 420, (int) (0.32 * W));

    asterismCanvas.setBounds (14, 14, b, 226);
    motionCard = { 14, 248, b, 148 };
    rotationDial.setBounds (24, 276, b - 20, 50);
    gravityDial.setBounds (24, 326, b - 20, 50);

    // A 14 px margin, the left column and a 12 px gap. At W = 1000 the right cards start at 346,
    // are 640 wide and end 14 px from the edge.
    const int x0 = b + 26;
    harmonyCard = { x0, 14, W - b - 40, 210 };
    sceneCard = { x0, 234, W - b - 40, 162 };
    const int c = x0 + 10, m = juce::jmax (0, W - b - 60);
    // Key and scale are capped and the phrase plan takes the rest: m = 620 gives 76, 150 and 394.
    // The clamps keep widths from going negative in a very narrow view.
    const int k = juce::jmin (m, 76);
    const int r = m - k, s = juce::jmin (r / 2, 150);
    keyChoice.setBounds (c, 44, juce::jmax (0, k - 6), 56);
    scaleChoice.setBounds (c + k, 44, juce::jmax (0, s - 6), 56);
    phrasePlanChoice.setBounds (c + k + s, 44, r - s, 56);
    tempoDial.setBounds (c, 100, juce::jmax (0, m / 2 - 8), 56);
    influenceDial.setBounds (c + m / 2, 100, m - m / 2, 56);
    // Three columns in two rows. Multiplying before dividing stops rounding from adding up: m =
    // 620 puts the columns at 0, 206 and 413.
    for (int i = 0; i < 6; ++i)
        planSwitches[(size_t) i]->setBounds (c + (i % 3) * m / 3, i < 3 ? 156 : 188, juce::jmax (0, m / 3 - 4), 28);

    const int ix = x0 + 10, iw = juce::jmax (0, sceneCard.getWidth() - 20);
    const int morphWidth = juce::jmin (iw, 110);
    morphButton.setBounds (ix + iw - morphWidth, 242, morphWidth, 32);
    // Two halves with a 10 px gap; an odd pixel goes to the right one. iw = 620 gives 305 each,
    // split into a 64 px EDIT button, a 4 px gap and 237 px for CAPTURE.
    const int F = juce::jmax (0, iw / 2 - 5), K = juce::jmax (0, iw - iw / 2 - 5);
    const int ea = juce::jmin (F, 64), eb = juce::jmin (K, 64);
    editAButton.setBounds (ix + F - ea, 274, ea, 32);
    captureAButton.setBounds (ix, 274, juce::jmax (0, F - ea - 4), 32);
    const int xr = ix + iw / 2 + 5;
    editBButton.setBounds (xr + K - eb, 274, eb, 32);
    captureBButton.setBounds (xr, 274, juce::jmax (0, K - eb - 4), 32);
    morphDial.setBounds (ix, 306, iw, 54);
    sceneStatus.setBounds (ix, 360, iw, 28);

    planCard = { 14, 408, W - 28, 60 };
    chordCard = { 14, 480, W - 28, 80 };

    // Below 1000 px the eight rows form two columns of four instead of four columns of two.
    const bool narrow = W < 1000;
    const int n = narrow ? 2 : 4;
    const int P = (W - 36) / n;
    for (int i = 0; i < 8; ++i)
    {
        // Row 5 at W = 1000 has P = 241, so it lands in column 1 of the second line with Q = 241
        // and y = 674.
        const int Q = P * (i % n), y = 572 + 102 * (i / n);
        rowCards[(size_t) i] = { Q + 18, y, P - 10, 94 };
        rowButtons[(size_t) i].setBounds (Q + 26, y + 7, juce::jmax (0, P - 89), 26);
        muteSwitches[(size_t) i]->setBounds (Q + P - 57, y + 7, 57, 26);
        levelSliders[(size_t) i].setBounds (Q + 26, y + 35, juce::jmax (0, P - 26), 32);
    }

    // 18 px below the last row card, which ends at 972 in the narrow layout and 768 in the wide
    // one. Changing the card height or the 102 px pitch means changing these too.
    const int y0 = narrow ? 990 : 786;
    juce::Rectangle<int> strip (18, y0, juce::jmax (0, W - 36), 34);
    auto inset = [] (juce::Rectangle<int> slot, int by)
    {
        // Limited to half the slot, so an inset cannot turn a squeezed slot's width negative.
        const int side = juce::jmin (by, slot.getWidth() / 2);
        return slot.withTrimmedLeft (side).withTrimmedRight (side);
    };
    previewButton.setBounds (strip.removeFromLeft (145));
    keepButton.setBounds (inset (strip.removeFromLeft (76), 3));
    revertButton.setBounds (inset (strip.removeFromLeft (80), 3));
    // Dividing what is left by the switches still to place lets later ones absorb the rounding:
    // 663 px becomes 165, 166, 166 and 166.
    for (int i = 0; i < 4; ++i)
        lockSwitches[(size_t) i]->setBounds (inset (strip.removeFromLeft (strip.getWidth() / (4 - i)), 2));

    barAlignSwitch.setBounds (18, y0 + 79, 120, 32);
    tailDial.setBounds (150, y0 + 52, 130, 108);
    auditionDial.setBounds (300, y0 + 52, 140, 108);
    reducedMotionSwitch.setBounds (470, y0 + 79, 180, 32);
    // The wide layout puts this beside the reduced-motion switch; the narrow one puts it
    // underneath, so nothing reaches past x = 650.
    themeRepeatsChoice.setBounds (narrow ? juce::Rectangle<int> (470, y0 + 122, 180, 60)
                                         : juce::Rectangle<int> (670, y0 + 60, 180, 60));
}
