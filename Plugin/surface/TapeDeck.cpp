/*
 * Shows the current sample as a tape deck and turns pointer and key gestures into changes of the
 * position and trim parameters, the scrub target and the brake. Hit tests, drags and painting
 * share one Geometry derived from the component's size. A press sets dragMode (1 head, 2 IN, 3
 * OUT, 0 idle) and opens a host gesture, writeDrag() sends the values, and release() must close
 * it. The periodic update() turns the reels, ends drags that can no longer continue and repaints
 * only when the Picture changed. Painting uses paths that resized() built beforehand.
 */
#include "surface/TapeDeck.h"

#include "editor/Theme.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;
// Wrapping shifts reelAngle by four whole turns, which is five whole turns on the right reel at
// ratio 1.25, so neither reel visibly jumps. Another ratio needs a wrap that is a whole number of
// turns for both.
constexpr float angleWrap = 4.0f * twoPi;   // reelAngle stays within +-4 pi
// The right reel turns 1.25 times as far as the left for the same reelAngle.
constexpr float reelRatio[2] { 1.0f, 1.25f };
constexpr float hubFraction = 0.2f;          // no jogging inside this share of R
// Greatest horizontal distance in pixels at which a press grabs a marker instead of the head.
constexpr float markerReach = 15.0f;
constexpr float cueSeconds = 0.1f;
}

TapeDeck::Geometry TapeDeck::Geometry::of (int width, int height)
{
    Geometry g;
    g.w = (float) width;
    g.h = (float) height;
    // The reels shrink with the panel, whose height is h - 294: at height 400 the radius is 0.39 *
    // 106, about 41 pixels. It stops growing at 58 and never turns negative on a deck too short
    // for the panel.
    g.radius = std::max (0.0f, std::min (0.39f * (g.h - 294.0f), 58.0f));
    g.leftX = 18.0f + 0.25f * (g.w - 36.0f);
    g.rightX = 18.0f + 0.75f * (g.w - 36.0f);
    g.centreY = 68.0f + 0.5f * (g.h - 294.0f);
    // The track runs from x = 31 to 31 pixels before the right edge; mouseDrag() and the waveform
    // columns use the same 31.
    g.trackWidth = g.w - 62.0f;
    g.trackTop = g.h - 171.0f;
    return g;
}

// The grab area reaches 6 pixels beyond the rim. Should the two areas overlap, the left reel wins;
// -1 means neither.
int TapeDeck::Geometry::reelAt (juce::Point<float> p) const
{
    for (int reel = 0; reel < 2; ++reel)
        if (std::hypot (p.x - reelX (reel), p.y - centreY) <= radius + 6.0f)
            return reel;
    return -1;
}

bool TapeDeck::Geometry::inTimeline (juce::Point<float> p) const
{
    // The zone extends two pixels above and below the timeline card, so the marker tabs above the
    // track are inside it. On a deck narrower than 40 pixels it is empty.
    return p.x >= 20.0f && p.x < std::max (w - 40.0f, 0.0f) + 20.0f && p.y >= h - 188.0f && p.y < h - 94.0f;
}

//==============================================================================
TapeDeck::TapeDeck (OrvelProcessor& p)
    : processor (p),
      titleFont (Theme::font (17.0f, true)),
      statusFont (Theme::font (11.0f, false)),
      hintFont (Theme::font (13.0f, false)),
      nameFont (Theme::font (12.0f, false)),
      tabFont (Theme::font (10.0f, true)),
      timeFont (Theme::font (12.0f, false)),
      headTimeFont (Theme::font (12.0f, true)),
      speedFont (Theme::font (15.0f, true))
{
    for (auto* button : { &cueBackButton, &cueNextButton, &brakeButton })
    {
        Theme::buttonAccent (*button, Theme::tape, button == &brakeButton);
        addAndMakeVisible (*button);
    }
    cueBackButton.setTooltip ("Move the playhead back 100 milliseconds.");
    cueNextButton.setTooltip ("Move the playhead forward 100 milliseconds.");
    brakeButton.setTooltip ("Hold to slow the grains. Release to return to full speed. Shortcut: B.");
    // While the key is held the button counts as pressed.
    brakeButton.addShortcut (juce::KeyPress ('b'));
    cueBackButton.onClick = [this] { nudge (-cueSeconds); };
    cueNextButton.onClick = [this] { nudge (cueSeconds); };
    // A click callback would come only on release. State changes report both the press and the
    // release, which a hold needs.
    brakeButton.onStateChange = [this] { applyBrake(); };

    setName ("Tape jog reels, playhead and region");
    setTooltip ("Turn either reel to jog forward or backward. Drag the playhead to scrub or IN/OUT to trim.");
    // The arrow keys reach keyPressed() only while the deck has the focus.
    setWantsKeyboardFocus (true);
    // A press that hits nothing leaves the focus where it is; a hit takes it.
    setMouseClickGrabsKeyboardFocus (false);
    // Keeps an enclosing viewport from scrolling when the user drags a reel or marker.
    setViewportIgnoreDragFlag (true);
}

TapeDeck::~TapeDeck()
{
    // The handler goes first so that no button change during teardown calls back into the deck.
    // release() then closes a gesture still open with the host, and the brake is let go because no
    // button remains to do it.
    brakeButton.onStateChange = nullptr;
    release();
    processor.brake.exchange (false);
}

//==============================================================================
bool TapeDeck::isLive() const
{
    // The plug-in has no "source": its table reads 0 there, the sample.
    return value ("source") <= 0.5f && processor.sampleSeconds.load() > 0.0f;
}

std::pair<float, float> TapeDeck::region() const
{
    // While scenes morph, the markers show the trims the audio thread used.
    float a, b;
    if (value ("sceneOn") > 0.5f && processor.hasSceneA.load() && processor.hasSceneB.load())
    {
        a = processor.effectiveTrimStart.load();
        b = processor.effectiveTrimEnd.load();
    }
    else
    {
        a = value ("trimStart");
        b = value ("trimEnd");
    }
    // The marker being dragged shows where it was dragged.
    if (dragMode == 2)
        a = dragValue;
    else if (dragMode == 3)
        b = dragValue;
    // OUT ends up at least 0.001 above IN even when the trims cross: 0.6 and 0.4 give 0.6 and
    // 0.601. writeDrag() and nudge() divide by this distance, so it must not become zero.
    const float in = juce::jlimit (0.0f, 0.999f, a);
    const float out = b < in + 0.001f ? in + 0.001f : std::min (b, 1.0f);
    return { in, out };
}

float TapeDeck::head() const
{
    if (! isLive())
        return 0.0f;
    // During a head drag the dragged value is shown rather than the processor's playhead, so the
    // line stays under the pointer.
    if (dragMode == 1)
        return dragValue;
    const auto [in, out] = region();
    // Like the trims, the head is a fraction of the whole sample. A playhead outside the region is
    // shown at the nearer marker.
    return juce::jlimit (in, out, processor.playhead.load());
}

const char* TapeDeck::dragParameter() const
{
    // The answer depends on dragMode, so the mode must be set before a gesture begins and kept
    // until it has ended; otherwise begin and end would reach different parameters.
    return dragMode == 2 ? "trimStart" : dragMode == 3 ? "trimEnd" : "position";
}

//==============================================================================
void TapeDeck::mouseMove (const juce::MouseEvent& e)
{
    const auto g = geometry();
    auto kind = juce::MouseCursor::NormalCursor;
    if (isLive())
    {
        // Reels are tested before the timeline, as in mouseDown(), so the cursor announces what a
        // press would grab.
        if (g.reelAt (e.position) >= 0)
            kind = juce::MouseCursor::PointingHandCursor;
        else if (g.inTimeline (e.position))
            kind = juce::MouseCursor::LeftRightResizeCursor;
    }
    setMouseCursor (kind);
}

void TapeDeck::mouseDown (const juce::MouseEvent& e)
{
    // A second press during a drag is ignored, which keeps a single host gesture open at a time.
    if (! isLive() || dragMode != 0)
        return;
    const auto g = geometry();
    const int reel = g.reelAt (e.position);
    if (reel < 0 && ! g.inTimeline (e.position))
        return;

    grabKeyboardFocus();
    // Read before dragMode changes: region() and head() would otherwise return dragValue, which
    // still holds the end of the previous drag.
    const auto [in, out] = region();
    float start = head();
    dragMode = 1;
    if (reel >= 0)
    {
        grabbedReel = reel;
        const float dx = e.position.x - g.reelX (reel), dy = e.position.y - g.centreY;
        // A press inside the hub grabs the reel without jogging yet. With a radius of 50 the hub
        // reaches 10 pixels from the centre.
        jogging = std::hypot (dx, dy) > hubFraction * g.radius;
        lastAngle = std::atan2 (dy, dx);
    }
    else if (e.position.y < g.trackTop + 10.0f)
    {
        // Markers can be grabbed only from their tabs down to 10 pixels into the track; a lower
        // press moves the head even right beside a marker. With IN at x = 100 and OUT at 120, a
        // press at 108 is 8 and 12 pixels away and takes IN.
        const float toIn = std::abs (e.position.x - g.xOf (in)), toOut = std::abs (e.position.x - g.xOf (out));
        if (std::min (toIn, toOut) <= markerReach)
        {
            // IN wins a tie.
            dragMode = toIn <= toOut ? 2 : 3;
            start = toIn <= toOut ? in : out;
        }
    }
    // Must be set before the calls below, because mouseDrag() asks region(), which returns
    // dragValue for the marker being dragged.
    dragValue = start;
    if (auto* parameter = processor.parameterTable.parameter (dragParameter()))
        parameter->beginChangeGesture();

    if (reel >= 0)
        writeDrag (start, in, out);   // freezes the grains at the head until the release
    else
        mouseDrag (e);                // the head or marker jumps to the pointer
}

void TapeDeck::mouseDrag (const juce::MouseEvent& e)
{
    if (dragMode == 0)
        return;
    // Read anew on each move, so the limits follow trims that change during the drag.
    const auto [in, out] = region();
    if (grabbedReel >= 0)
    {
        dragReel (e.position, in, out);
        return;
    }
    const auto g = geometry();
    // Pointer x becomes a fraction of the whole sample: on a 400-pixel track, x = 131 gives 0.25.
    // The minimum width of 1 avoids dividing by zero or a negative width on a very narrow deck.
    writeDrag (juce::jlimit (0.0f, 1.0f, (e.position.x - 31.0f) / std::max (g.trackWidth, 1.0f)), in, out);
}

// Clockwise on screen is forward; one full turn of either reel moves the head by one second
// of audio (by the whole sample when it is shorter). Leaving and re-entering the hub resumes
// without a jump.
void TapeDeck::dragReel (juce::Point<float> p, float in, float out)
{
    const auto g = geometry();
    const float dx = p.x - g.reelX (grabbedReel), dy = p.y - g.centreY;
    // Close to the centre a tiny movement swings the angle widely, so the hub pauses the jog.
    if (std::hypot (dx, dy) <= hubFraction * g.radius)
    {
        jogging = false;
        return;
    }
    const float angle = std::atan2 (dy, dx);
    if (jogging)
    {
        // Takes the shorter way round where atan2 jumps between pi and -pi: from 3.0 to -3.0 is
        // about +0.28 rad, not -6. Screen y grows downwards, so clockwise is positive.
        const float turned = std::remainder (angle - lastAngle, twoPi);
        // Painting multiplies by the reel's ratio, so dividing here keeps the grabbed reel under
        // the pointer: 1 rad on the right reel adds 0.8, painted as 1.
        reelAngle = std::remainder (reelAngle + turned / reelRatio[grabbedReel], angleWrap);
        const float seconds = std::max (processor.sampleSeconds.load(), 1.0f);
        // A quarter turn on a 4-second sample moves the head by 0.0625, a quarter of a second. The
        // step starts from the already limited dragValue, so turning past IN or OUT builds up no
        // excess and turning back responds at once.
        writeDrag (dragValue + turned / (twoPi * seconds), in, out);
    }
    // Outside the hub the angle is stored even when no jog took place, giving the next move its
    // starting point.
    lastAngle = angle;
    jogging = true;
}

void TapeDeck::writeDrag (float v, float in, float out)
{
    // The markers stay 0.005 apart: with OUT at 0.5, dragging IN to 0.6 leaves it at 0.495. The
    // head is held between the two.
    if (dragMode == 2)
        v = std::min (0.99f, std::min (v, out - 0.005f));
    else if (dragMode == 3)
        v = std::max (0.01f, std::max (v, in + 0.005f));
    else
        v = juce::jlimit (in, out, v);
    dragValue = v;

    // The head is written as the position inside the region.
    const float plain = dragMode == 2 || dragMode == 3 ? v : (v - in) / (out - in);
    // With IN at 0.2 and OUT at 0.6, a head at 0.3 is written as position 0.25. The trims are
    // written as fractions of the whole sample.
    if (auto* parameter = processor.parameterTable.parameter (dragParameter()))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    // Unlike the position parameter, the scrub target is a fraction of the whole sample. Trimming
    // leaves it alone.
    if (dragMode != 2 && dragMode != 3)
        processor.scrubTarget.exchange (v);
    repaint();
}

void TapeDeck::mouseUp (const juce::MouseEvent&)
{
    release();
}

// Does nothing when no drag is open, so mouse-up, hiding, update() and the destructor can each
// call it without ending a gesture twice.
void TapeDeck::release()
{
    if (dragMode == 0)
        return;
    // A negative target lies outside the range of head positions and ends the scrub.
    if (dragMode == 1)
        processor.scrubTarget.exchange (-1.0f);
    if (auto* parameter = processor.parameterTable.parameter (dragParameter()))
        parameter->endChangeGesture();
    // Cleared only after the gesture has ended, since dragParameter() above still needs the mode.
    dragMode = 0;
    grabbedReel = -1;
    repaint();
}

void TapeDeck::nudge (float seconds)
{
    if (! isLive())
        return;
    const auto [in, out] = region();
    // On a 4-second sample with IN at 0.25, OUT at 0.75 and the head at 0.5, a step of 0.1 s leads
    // to 0.525 and position 0.55. The limits stop a cue at IN or OUT. isLive() above has turned
    // away a sample of zero length.
    const float position = juce::jlimit (0.0f, 1.0f, (head() + seconds / processor.sampleSeconds.load() - in) / (out - in));
    if (auto* parameter = processor.parameterTable.parameter ("position"))
    {
        // Each step is a complete gesture of its own, separate from any drag.
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (position));
        parameter->endChangeGesture();
    }
}

bool TapeDeck::keyPressed (const juce::KeyPress& key)
{
    // Comparing key codes ignores modifiers. Other keys return false and so travel on to the
    // parent component.
    if (key.getKeyCode() == juce::KeyPress::leftKey)
        nudge (-cueSeconds);
    else if (key.getKeyCode() == juce::KeyPress::rightKey)
        nudge (cueSeconds);
    else
        return false;
    return true;
}

// HOLD BRAKE held (by the pointer or the key B) brakes the grains while the deck is showing;
// let go, they return to full speed. The toggle state shows the brake.
void TapeDeck::applyBrake()
{
    if (brakeButton.getState() == juce::Button::buttonDown)
    {
        // onStateChange also fires for hover changes, so exchange() compares with the previous
        // brake value and the toggle state is touched only when the brake really changed.
        const bool wanted = isShowing();
        if (processor.brake.exchange (wanted) != wanted)
            brakeButton.setToggleState (wanted, juce::dontSendNotification);
    }
    else if (processor.brake.exchange (false))
    {
        brakeButton.setToggleState (false, juce::dontSendNotification);
    }
}

// A deck hidden in mid-drag may get no mouse-up, so the gesture and the brake are ended here.
// Hiding a parent does not trigger this callback; update() checks isShowing() for that case.
void TapeDeck::visibilityChanged()
{
    if (isShowing())
        return;
    release();
    processor.brake.exchange (false);
    brakeButton.setToggleState (false, juce::dontSendNotification);
}

//==============================================================================
void TapeDeck::update()
{
    if (! isShowing())
    {
        release();
        // The button must not stay lit over a released brake when the deck shows again.
        if (processor.brake.exchange (false))
            brakeButton.setToggleState (false, juce::dontSendNotification);
        return;
    }

    const bool live = isLive();
    cueBackButton.setEnabled (live);
    cueNextButton.setEnabled (live);
    brakeButton.setEnabled (true);
    // The sample can go away, or the source change, during a drag; the host gesture must still be
    // closed.
    if (! live && dragMode != 0)
        release();

    // While grains sound the reels turn 0.055 rad per tick at full speed, and they follow the
    // head's own movement at 13 rad per whole sample.
    const float h = head();
    // A grabbed reel is left out because dragReel() has already turned it. At full speed a head
    // movement of 0.01 adds 0.13 + 0.055 = 0.185 rad, and a head that jumps back turns the reels
    // backwards.
    if (live && grabbedReel < 0 && (dragMode == 1 || processor.activeGrains.load() > 0))
        reelAngle = std::remainder (reelAngle + 13.0f * (h - lastHead) + 0.055f * processor.playbackSpeed.load(), angleWrap);
    // Stored on ticks when the reels stand still too; otherwise they would catch up on all the
    // missed movement at once.
    lastHead = h;

    auto now = picture();
    // An idle deck costs one comparison per tick instead of a repaint.
    if (! now.same (shown))
    {
        shown = std::move (now);
        repaint();
    }
}

// Gathers the changing values that paint() shows. A newly painted value has to be added here and
// to same(), or its changes will not trigger a repaint from update().
TapeDeck::Picture TapeDeck::picture() const
{
    Picture p;
    p.live = isLive();
    p.tapeOn = value ("tapeOn") > 0.5f;
    p.seconds = processor.sampleSeconds.load();
    p.speed = processor.playbackSpeed.load();
    std::tie (p.in, p.out) = region();
    p.head = head();
    p.reelAngle = reelAngle;
    p.dragMode = dragMode;
    p.grabbedReel = grabbedReel;
    p.sample = processor.currentSample();
    return p;
}

bool TapeDeck::Picture::same (const Picture& o) const
{
    // Owner comparison: a weak pointer keeps its sample's record, so a new sample can never
    // pass for the one shown.
    const bool sameSample = ! sample.owner_before (o.sample) && ! o.sample.owner_before (sample);
    // Floats are compared exactly on purpose: even the smallest movement counts as a change.
    return live == o.live && tapeOn == o.tapeOn && seconds == o.seconds && speed == o.speed && in == o.in
        && out == o.out && head == o.head && reelAngle == o.reelAngle && dragMode == o.dragMode
        && grabbedReel == o.grabbedReel && sameSample;
}

void TapeDeck::resized()
{
    // The cue buttons take the left end of the row and the brake the right; paint() places the
    // speed read-out between them with fixed offsets, so the widths here and there must change
    // together.
    auto row = juce::Rectangle<int> (18, getHeight() - 72, getWidth() - 36, 32);
    cueBackButton.setBounds (row.removeFromLeft (88));
    row.removeFromLeft (8);
    cueNextButton.setBounds (row.removeFromLeft (88));
    brakeButton.setBounds (row.removeFromRight (156));

    const auto g = geometry();
    auto& s = shapes;
    // Path calls append, so without this reset each resize would draw on top of the old shapes.
    s = {};
    // Outlines are turned into fillable paths once per resize, which spares stroking them at each
    // repaint.
    const auto stroke = [] (const juce::Path& path, float width)
    {
        juce::Path out;
        juce::PathStrokeType (width).createStrokedPath (out, path);
        return out;
    };

    // The height matches the h - 294 used in Geometry::of(). The reel centres lie 4 pixels above
    // the panel's middle.
    const juce::Rectangle<float> panel (18.0f, 72.0f, g.w - 36.0f, g.h - 294.0f);
    s.reelPanel.addRoundedRectangle (panel, 8.0f);
    s.reelPanelOutline = stroke (s.reelPanel, 1.0f);

    const float R = g.radius, tapeY = g.h - 237.0f;
    juce::Path tape;
    tape.startNewSubPath (g.leftX, g.centreY + 0.72f * R);
    tape.lineTo (g.leftX + R, tapeY);
    tape.lineTo (g.rightX - R, tapeY);
    tape.lineTo (g.rightX, g.centreY + 0.72f * R);
    s.tape = stroke (tape, 2.3f);

    for (int reel = 0; reel < 2; ++reel)
    {
        const float x = g.reelX (reel);
        juce::Path circle;
        circle.addEllipse (x - R, g.centreY - R, 2.0f * R, 2.0f * R);
        s.disc[reel] = circle;
        s.thinRim[reel] = stroke (circle, 1.0f);
        s.thickRim[reel] = stroke (circle, 2.0f);
        s.hub[reel].addEllipse (x - 9.0f, g.centreY - 9.0f, 18.0f, 18.0f);
        s.hubRing[reel] = stroke (s.hub[reel], 1.2f);
    }
    // The tape pack changes size with the head, so painting scales this circle instead of building
    // a new path.
    s.unitCircle.addEllipse (-1.0f, -1.0f, 2.0f, 2.0f);

    // Three spokes about the origin at angle 0; painting rotates and places them.
    juce::Path spokes;
    for (int k = 0; k < 3; ++k)
    {
        const float a = (float) k * twoPi / 3.0f;
        spokes.startNewSubPath (0.22f * R * std::cos (a), 0.22f * R * std::sin (a));
        spokes.lineTo (0.78f * R * std::cos (a), 0.78f * R * std::sin (a));
    }
    s.spokes = stroke (spokes, 4.0f);

    const juce::Rectangle<float> card (18.0f, g.h - 186.0f, std::max (g.w - 36.0f, 0.0f), 90.0f);
    s.timelineCard.addRoundedRectangle (card, 8.0f);
    s.timelineOutline = stroke (s.timelineCard, 1.0f);

    // Marker and head tabs relative to (marker x, track top).
    s.markerTab.addRoundedRectangle (-14.0f, -12.0f, 28.0f, 15.0f, 3.0f);
    s.smallMarkerTab.addRoundedRectangle (-5.0f, -8.0f, 10.0f, 12.0f, 2.0f);
    s.headTab.addRoundedRectangle (-6.0f, 63.0f, 12.0f, 8.0f, 2.0f);
}

//==============================================================================
void TapeDeck::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const bool live = isLive();
    Theme::card (g, getLocalBounds(), Theme::tape);

    // Static, so repaints do not build these strings again.
    static const juce::String title ("TAPE DECK"), characterOn ("CHARACTER ON"), characterBypassed ("CHARACTER BYPASSED"),
        hint ("Turn either reel to jog. Drag the playhead or IN/OUT markers."), sampleRegion ("SAMPLE REGION"),
        cueStep ("CUE STEP: 100 ms"), brakeHint ("HOLD B TO BRAKE");

    g.setColour (Theme::text);
    g.setFont (titleFont);
    g.drawText (title, juce::Rectangle<int> (18, 13, w - 180, 25), juce::Justification::centredLeft, true);
    const bool tapeOn = value ("tapeOn") > 0.5f;
    g.setColour (tapeOn ? Theme::tape : Theme::muted);
    g.setFont (statusFont);
    g.drawText (tapeOn ? characterOn : characterBypassed, juce::Rectangle<int> (w - 167, 15, 149, 22),
                juce::Justification::centredRight, true);
    g.setColour (Theme::muted);
    g.setFont (hintFont);
    g.drawText (hint, juce::Rectangle<int> (18, 40, w - 36, 24), juce::Justification::centredLeft, true);

    // With no live sample head() is 0, which draws a full left reel and an empty right one.
    paintReels (g, head());

    if (live)
    {
        g.setColour (Theme::text);
        g.setFont (nameFont);
        g.drawText (processor.sampleName(), juce::Rectangle<int> (18, h - 213, w - 170, 22), juce::Justification::centredLeft, true);
        g.setColour (Theme::muted);
        g.setFont (statusFont);
        g.drawText (sampleRegion, juce::Rectangle<int> (w - 148, h - 213, 130, 22), juce::Justification::centredRight, true);
    }

    paintTimeline (g);

    g.setColour (Theme::text);
    g.setFont (speedFont);
    // The cue buttons end at x = 202 and the brake starts at w - 174; this box runs from 210 to w
    // - 186.
    g.drawText (speedText.show ("", processor.playbackSpeed.load(), 2, "x"), juce::Rectangle<int> (210, h - 72, w - 396, 32),
                juce::Justification::centred, true);

    g.setColour (Theme::muted);
    g.setFont (statusFont);
    g.drawText (cueStep, juce::Rectangle<int> (18, h - 36, 180, 22), juce::Justification::centredLeft, true);
    g.drawText (brakeHint, juce::Rectangle<int> (w - 184, h - 36, 166, 22), juce::Justification::centredRight, true);
}

void TapeDeck::paintReels (juce::Graphics& g, float headFraction) const
{
    const auto geo = geometry();
    const auto& s = shapes;
    g.setColour (Theme::bg);
    g.fillPath (s.reelPanel);
    g.setColour (Theme::line);
    g.fillPath (s.reelPanelOutline);

    g.setColour (Theme::tape.withAlpha (0.62f));
    g.fillPath (s.tape);

    for (int reel = 0; reel < 2; ++reel)
    {
        const float x = geo.reelX (reel), R = geo.radius;
        // The left reel holds what is still to play, the right what has played.
        const float pack = reel == 0 ? 1.0f - headFraction : headFraction;
        g.setColour (Theme::panel);
        g.fillPath (s.disc[reel]);
        // The pack grows from 0.42 R when empty to 0.87 R when full; a quarter gives 0.645 R. The
        // square root makes it grow quickly at first and slowly near the end, as wound tape does.
        const float packRadius = R * (0.42f + 0.45f * std::sqrt (juce::jlimit (0.0f, 1.0f, pack)));
        g.setColour (Theme::tape.withAlpha (0.14f));
        g.fillPath (s.unitCircle, juce::AffineTransform::scale (packRadius).translated (x, geo.centreY));

        const bool held = grabbedReel == reel;
        g.setColour (Theme::tape.withAlpha (held ? 1.0f : 0.65f));
        g.fillPath (held ? s.thickRim[reel] : s.thinRim[reel]);

        g.setColour (Theme::tape.withAlpha (0.42f));
        // Rotation has to come before translation, because the spokes are built around the origin;
        // the other order would swing them round the component's corner.
        g.fillPath (s.spokes, juce::AffineTransform::rotation (reelAngle * reelRatio[reel]).translated (x, geo.centreY));

        g.setColour (Theme::bg);
        g.fillPath (s.hub[reel]);
        g.setColour (Theme::tape);
        g.fillPath (s.hubRing[reel]);
    }
}

void TapeDeck::paintTimeline (juce::Graphics& g) const
{
    const auto geo = geometry();
    const auto& s = shapes;
    const float y0 = geo.trackTop, tw = geo.trackWidth;
    g.setColour (Theme::bg);
    g.fillPath (s.timelineCard);
    g.setColour (Theme::line);
    g.fillPath (s.timelineOutline);

    if (! isLive())
    {
        static const juce::String hint ("Select a loaded sample in Sound to use the tape timeline.");
        g.setColour (Theme::muted);
        g.setFont (hintFont);
        g.drawText (hint, juce::Rectangle<int> (31, (int) y0, (int) tw, 60), juce::Justification::centred, true);
        return;
    }

    const auto [in, out] = region();
    const float headFraction = head();
    const float inX = geo.xOf (in), outX = geo.xOf (out);

    g.setColour (Theme::tape.withAlpha (0.08f));
    g.fillRect (juce::Rectangle<float> (inX, y0, std::max (0.0f, (out - in) * tw), 60.0f));

    g.setColour (Theme::line);
    for (int k = 0; k <= 10; ++k)
        g.drawVerticalLine ((int) geo.xOf ((float) k * 0.1f), y0, y0 + 6.0f);

    // The overview, copied from one load of the current sample.
    std::array<float, 1024> peaks {};
    if (const auto asset = processor.currentSample())
        peaks = asset->peaks;
    // The highest peak is drawn 25.8 pixels each way from the middle of the 60-pixel track. The
    // floor of 0.1 keeps a nearly silent sample small: a peak of 0.02 gets about 5 pixels.
    const float scale = 25.8f / std::max (*std::max_element (peaks.begin(), peaks.end()), 0.1f);
    // A deck too narrow for the track gives zero or fewer columns, so the loop and its division
    // are skipped.
    const int columns = (int) tw;
    const auto inside = Theme::tape.withAlpha (0.7f), outside = Theme::muted.withAlpha (0.26f);
    bool wasInside = false;
    g.setColour (outside);
    for (int i = 0; i < columns; ++i)
    {
        const float t = (float) i / (float) columns;
        // t stays below 1, so the index ends at 1023. With fewer than 1024 columns some peaks are
        // skipped: at 512, column 100 reads entry 200.
        const float a = peaks[(size_t) (t * 1024.0f)] * scale;
        const bool isInside = in <= t && t <= out;
        // The colour is set only where the region begins or ends, which relies on wasInside
        // starting in step with the colour set before the loop.
        if (isInside != wasInside)
            g.setColour (isInside ? inside : outside);
        wasInside = isInside;
        g.drawVerticalLine (31 + i, y0 + 30.0f - a, y0 + 30.0f + a);
    }

    // Markers: a tab with its name while the region is wide enough, else a small plain tab.
    const bool titled = (out - in) * tw >= 32.0f;
    static const juce::String inLabel ("IN"), outLabel ("OUT");
    for (int marker = 0; marker < 2; ++marker)
    {
        const float x = marker == 0 ? inX : outX;
        // Markers 0 and 1 correspond to drag modes 2 and 3, so the dragged one is drawn opaque.
        g.setColour (Theme::tape.withAlpha (dragMode == 2 + marker ? 1.0f : 0.65f));
        g.fillRect (juce::Rectangle<float> (x - 0.5f, y0, 1.0f, 60.0f));
        const auto place = juce::AffineTransform::translation (x, y0);
        // Name tabs are 28 pixels wide and centred on their markers, so the 32-pixel minimum
        // leaves at least 4 pixels between them.
        g.fillPath (titled ? s.markerTab : s.smallMarkerTab, place);
        if (titled)
        {
            g.setColour (Theme::bg);
            g.setFont (tabFont);
            g.drawText (marker == 0 ? inLabel : outLabel, juce::Rectangle<int> ((int) (x - 14.0f), (int) (y0 - 12.0f), 28, 15),
                        juce::Justification::centred, false);
        }
    }

    const float headX = geo.xOf (headFraction);
    const float lineWidth = dragMode == 1 ? 2.0f : 1.4f;
    g.setColour (Theme::mint);
    // Drawn after the markers, so the head stays visible when it rests on IN or OUT.
    g.fillRect (juce::Rectangle<float> (headX - 0.5f * lineWidth, y0 + 5.0f, lineWidth, 61.0f));
    g.fillPath (s.headTab, juce::AffineTransform::translation (headX, y0));

    // Turns the fractions into times from the start of the sample, not of the region: IN at 0.25
    // of 8 seconds is 2 seconds.
    const float seconds = processor.sampleSeconds.load();
    auto row = juce::Rectangle<int> (18, getHeight() - 102, getWidth() - 36, 24);
    // OUT gets what the two equal columns leave, including the rounding remainder: 400 pixels
    // split into 133, 133 and 134.
    const int column = (getWidth() - 36) / 3;
    g.setColour (Theme::muted);
    g.setFont (timeFont);
    g.drawText (inText.show ("IN  ", in * seconds, 2, " s"), row.removeFromLeft (column), juce::Justification::centredLeft, true);
    g.setColour (Theme::mint);
    g.setFont (headTimeFont);
    g.drawText (headText.show ("HEAD  ", headFraction * seconds, 2, " s"), row.removeFromLeft (column), juce::Justification::centred, true);
    g.setColour (Theme::muted);
    g.setFont (timeFont);
    g.drawText (outText.show ("OUT  ", out * seconds, 2, " s"), row, juce::Justification::centredRight, true);
}
