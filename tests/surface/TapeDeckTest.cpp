// Tape deck: press targets, drag limits, jogging, cueing, the brake and the end of drags through
// real mouse, key and button events, and its picture through pixel probes.
#include "core/EditTestSupport.h"
#include "core/OrvelProcessor.h"
#include "editor/PaintProbe.h"
#include "editor/Theme.h"
#include "surface/PointerWindow.h"
#include "surface/TapeDeck.h"

using paint_probe::near;
using paint_probe::over;

namespace
{
// 662 x 444: reels of radius R = 58 centred at (174.5, 143) and (487.5, 143); the track starts at
// x 31, is 600 px wide (fraction f at x = 31 + 600 f) and its top is trackTop = 273; the marker band
// is y < 283 and the timeline takes 256 <= y < 350.
constexpr float R = 58.0f, cy = 143.0f, leftX = 174.5f, rightX = 487.5f, trackTop = 273.0f;
constexpr float xOf (float f) { return 31.0f + 600.0f * f; }

struct DeckFixture
{
    OrvelProcessor processor;
    TapeDeck deck { processor };

    explicit DeckFixture (double seconds = 4.0)
    {
        deck.setSize (662, 444);
        EditTesting::install (processor, 0.5f, "Test tone", 48000.0, (int) (seconds * 48000.0));
        processor.playhead = 0.5f;
        setTrims (0.25f, 0.75f);
        processor.undoStack.clear();
    }

    void setTrims (float in, float out)
    {
        testing_support::setPlain (processor, "trimStart", in);
        testing_support::setPlain (processor, "trimEnd", out);
    }

    void setLiveInput (bool on) { testing_support::setPlain (processor, "source", on ? 1.0f : 0.0f); }
    float value (const char* id) { return processor.parameterTable.value (id); }
};

juce::Point<float> onCircle (float centreX, float radius, float angle)
{
    return { centreX + radius * std::cos (angle), cy + radius * std::sin (angle) };
}
}

// The pointer shows a hand over a reel (within R + 6 of its centre) and a left-right arrow over
// the timeline (x from 20 to w - 20, y from h - 188 to h - 94); the plain arrow elsewhere, and
// everywhere while the deck is not live.
TEST (TapeDeck, CursorShowsWhatAPressWouldTake)
{
    REQUIRE_DISPLAY();
    using Cursor = juce::MouseCursor;
    struct Row { const char* name; float x, y; Cursor::StandardCursorType live; };
    const Row rows[] {
        { "right reel's rim", rightX + R + 5, cy, Cursor::PointingHandCursor },
        { "past the reel's reach", leftX - R - 7, cy, Cursor::NormalCursor },
        { "timeline's left edge", 20, 300, Cursor::LeftRightResizeCursor },
        { "left of the timeline", 19, 300, Cursor::NormalCursor },
        { "timeline's top edge", 300, 256, Cursor::LeftRightResizeCursor },
        { "just below the timeline", 300, 350, Cursor::NormalCursor },
        { "title", 300, 30, Cursor::NormalCursor },
    };
    for (bool live : { true, false })
        for (auto& row : rows)
        {
            SCOPED_TRACE (juce::String (row.name) + (live ? ", live" : ", live input"));
            DeckFixture f;
            f.setLiveInput (! live);
            surface_testing::PointerWindow window (f.deck);
            window.release (f.deck, { row.x, row.y });  // a move with no button held
            EXPECT_TRUE (f.deck.getMouseCursor() == Cursor (live ? row.live : Cursor::NormalCursor));
        }
}

// Reels are hit within R + 6 of their centres (no jogging inside the hub, 0.2 R); on the
// timeline the band above trackTop + 10 takes the nearer marker within 15 px (IN on a tie), anything
// lower takes the head, which jumps to the pointer.
TEST (TapeDeck, PressTakesReelMarkerOrHead)
{
    REQUIRE_DISPLAY();
    struct Row { const char* name; float in, out, x, y; int mode, reel; bool jogging; };
    const Row rows[] {
        { "left reel, outside the hub", 0.25f, 0.75f, leftX + 40, cy, 1, 0, true },
        { "right reel's hub", 0.25f, 0.75f, rightX + 5, cy, 1, 1, false },
        { "just inside the reel's reach", 0.25f, 0.75f, leftX - R - 5, cy, 1, 0, true },
        { "just outside the reel's reach", 0.25f, 0.75f, leftX - R - 7, cy, 0, -1, false },
        { "band near IN", 0.25f, 0.75f, xOf (0.25f) + 10, trackTop + 5, 2, -1, false },
        { "band near OUT", 0.25f, 0.75f, xOf (0.75f) - 14, trackTop + 5, 3, -1, false },
        { "band 16 px from IN", 0.25f, 0.75f, xOf (0.25f) - 16, trackTop + 5, 1, -1, false },
        // Morphed trims of whole binary fractions, so the two distances are exactly equal.
        { "band midway between close markers", 0.5f, 0.53125f, -1, trackTop + 5, 2, -1, false },
        { "below the band, over IN", 0.25f, 0.75f, xOf (0.25f), trackTop + 20, 1, -1, false },
        { "title area", 0.25f, 0.75f, 300, 30, 0, -1, false },
    };
    for (auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        DeckFixture f;
        f.setTrims (row.in, row.out);
        auto x = row.x;
        if (x < 0)  // exactly midway between the markers as the deck places them
        {
            testing_support::setPlain (f.processor, "sceneOn", 1.0f);
            f.processor.hasSceneA = f.processor.hasSceneB = true;
            f.processor.effectiveTrimStart = row.in;
            f.processor.effectiveTrimEnd = row.out;
            const auto g = f.deck.geometry();
            const auto [in, out] = f.deck.region();
            x = 0.5f * (g.xOf (in) + g.xOf (out));
            ASSERT_EQ (x - g.xOf (in), g.xOf (out) - x) << "a tie";
        }
        surface_testing::PointerWindow window (f.deck);
        window.press (f.deck, { x, row.y });
        EXPECT_EQ (f.deck.dragMode, row.mode);
        EXPECT_EQ (f.deck.grabbedReel, row.reel);
        if (row.reel >= 0)
        {
            EXPECT_EQ (f.deck.jogging, row.jogging);
            EXPECT_FLOAT_EQ (f.processor.scrubTarget.load(), 0.5f) << "grains frozen at the head";
        }
        if (row.mode == 1 && row.reel < 0)
        {
            EXPECT_NEAR (f.value ("position"), 0.0f, 1.0e-5f) << "head at the pointer";
            EXPECT_NEAR (f.processor.scrubTarget.load(), row.in, 1.0e-5f);
        }
        window.release (f.deck, { x, row.y });
        EXPECT_EQ (f.deck.dragMode, 0);
        EXPECT_EQ (f.processor.scrubTarget.load(), -1.0f);
    }
}

// IN stops 0.005 before OUT and at 0.99, OUT 0.005 after IN and at 0.01, the head inside
// [IN, OUT]; each drag is one undo step named after its parameter.
TEST (TapeDeck, DragsStayInsideTheirLimitsAsOneStep)
{
    REQUIRE_DISPLAY();
    struct Row { const char* name; float in, out, from, y, to; const char* id; float expected, scrub; const char* step; };
    const Row rows[] {
        { "IN past OUT", 0.2f, 0.6f, xOf (0.2f), trackTop + 4, 660, "trimStart", 0.595f, -1, "Sample start" },
        { "IN to the end", 0.2f, 1.0f, xOf (0.2f), trackTop + 4, 660, "trimStart", 0.99f, -1, "Sample start" },
        { "OUT below IN", 0.2f, 0.6f, xOf (0.6f), trackTop + 4, 0, "trimEnd", 0.205f, -1, "Sample end" },
        { "OUT to the start", 0.0f, 0.6f, xOf (0.6f), trackTop + 4, 0, "trimEnd", 0.01f, -1, "Sample end" },
        { "head past OUT", 0.2f, 0.6f, xOf (0.4f), trackTop + 30, 660, "position", 1.0f, 0.6f, "Position / live lookback" },
        { "head before IN", 0.2f, 0.6f, xOf (0.4f), trackTop + 30, 0, "position", 0.0f, 0.2f, "Position / live lookback" },
    };
    for (auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        DeckFixture f;
        f.setTrims (row.in, row.out);
        surface_testing::PointerWindow window (f.deck);
        window.press (f.deck, { row.from, row.y });
        for (int i = 1; i <= 6; ++i)
            window.dragTo (f.deck, { row.from + (row.to - row.from) * (float) i / 6.0f, row.y });
        EXPECT_NEAR (f.value (row.id), row.expected, 1.0e-5f);
        EXPECT_NEAR (f.processor.scrubTarget.load(), row.scrub, 1.0e-5f);
        // The dragged marker is drawn where the drag holds it, not where the parameter's range puts it.
        const auto [in, out] = f.deck.region();
        if (juce::String (row.id) == "trimStart")
            EXPECT_NEAR (in, row.expected, 1.0e-5f);
        if (juce::String (row.id) == "trimEnd")
            EXPECT_NEAR (out, row.expected, 1.0e-5f);
        window.release (f.deck, { row.to, row.y });

        EXPECT_NEAR (f.value (row.id), row.expected, 1.0e-5f);
        ASSERT_EQ (f.processor.undoStack.size(), 1u);
        EXPECT_EQ (f.processor.undoStack.back().label, row.step);
    }
}

// Turning a reel clockwise by a whole turn moves the head by one second of a 4 s sample (0.25),
// whichever reel; a half turn of a 0.5 s sample moves it by half the sample. A path through the
// hub counts only the turning outside it. The region is the whole sample, the head starts at 0.25.
TEST (TapeDeck, OneReelTurnJogsOneSecond)
{
    REQUIRE_DISPLAY();
    using juce::MathConstants;
    struct Row { const char* name; double seconds; int reel; float turns; bool throughHub; float head, reelAngle; };
    const Row rows[] {
        { "left reel, one turn", 4.0, 0, 1.0f, false, 0.5f, MathConstants<float>::twoPi },
        { "right reel, one turn", 4.0, 1, 1.0f, false, 0.5f, MathConstants<float>::twoPi / 1.25f },
        { "right reel, half a turn back", 4.0, 1, -0.5f, false, 0.125f, -MathConstants<float>::pi / 1.25f },
        { "short sample, half a turn", 0.5, 0, 0.5f, false, 0.75f, MathConstants<float>::pi },
        { "a quarter, the hub, then half a turn", 4.0, 0, 1.0f, true, 0.4375f, 1.5f * MathConstants<float>::pi },
    };
    for (auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        DeckFixture f (row.seconds);
        f.setTrims (0.0f, 1.0f);
        f.processor.playhead = 0.25f;
        surface_testing::PointerWindow window (f.deck);
        const float centre = row.reel == 0 ? leftX : rightX;
        window.press (f.deck, onCircle (centre, 0.6f * R, 0.0f));
        constexpr int steps = 32;
        for (int i = 1; i <= steps; ++i)
        {
            const float angle = row.turns * MathConstants<float>::twoPi * (float) i / (float) steps;
            // Through the hub: from a quarter to a half turn the pointer rests near the centre.
            const bool inHub = row.throughHub && i > steps / 4 && i < steps / 2;
            window.dragTo (f.deck, onCircle (centre, inHub ? 0.1f * R : 0.6f * R, angle));
        }
        EXPECT_NEAR (f.value ("position"), row.head, 1.0e-4f);
        EXPECT_NEAR (f.processor.scrubTarget.load(), row.head, 1.0e-4f);
        EXPECT_NEAR (f.deck.reelAngle, row.reelAngle, 1.0e-4f);
        window.release (f.deck, onCircle (centre, 0.6f * R, 0.0f));
        EXPECT_EQ (f.processor.undoStack.size(), 1u);
    }
}

// Region 0.25..0.75 of a 4 s sample: 100 ms is 0.025 of the sample, 0.05 of the region.
TEST (TapeDeck, CueButtonsAndArrowKeysMoveTheHead100Ms)
{
    REQUIRE_DISPLAY();
    struct Row { const char* name; float playhead; int direction; bool key; float position; };
    const Row rows[] {
        { "CUE NEXT at OUT", 0.75f, 1, false, 1.0f },
        { "CUE BACK at IN", 0.25f, -1, false, 0.0f },
        { "CUE NEXT from the middle", 0.5f, 1, false, 0.55f },
        { "CUE BACK before IN (head held at IN)", 0.1f, -1, false, 0.0f },
        { "right arrow", 0.5f, 1, true, 0.55f },
        { "left arrow", 0.5f, -1, true, 0.45f },
    };
    for (auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        DeckFixture f;
        f.processor.playhead = row.playhead;
        testing_support::setPlain (f.processor, "position", 0.3f);
        surface_testing::PointerWindow window (f.deck);
        f.deck.update();
        if (row.key)
        {
            ASSERT_TRUE (window.focus());
            f.deck.grabKeyboardFocus();
            ASSERT_TRUE (f.deck.hasKeyboardFocus (false));
            const auto key = row.direction > 0 ? x_key_events::rightArrow : x_key_events::leftArrow;
            window.keyDown (key);
            window.keyUp (key);
            EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return f.processor.undoStack.size() == 1; }));
        }
        else
        {
            window.click (row.direction > 0 ? f.deck.cueNextButton : f.deck.cueBackButton);
        }
        EXPECT_NEAR (f.value ("position"), row.position, 1.0e-5f);
        ASSERT_EQ (f.processor.undoStack.size(), 1u);
        EXPECT_EQ (f.processor.undoStack.back().label, "Position / live lookback");
    }
}

// Live input, or no sample: presses, cue buttons and arrow keys change nothing, the cue buttons
// are disabled and the reels stand still while grains sound.
TEST (TapeDeck, NotLiveIgnoresThePointerAndTheCues)
{
    REQUIRE_DISPLAY();
    for (bool noSample : { false, true })
    {
        SCOPED_TRACE (noSample ? "no sample" : "live input");
        DeckFixture f;
        if (noSample)
            f.processor.sampleSeconds = 0.0f;
        else
            f.setLiveInput (true);
        f.processor.undoStack.clear();
        f.processor.activeGrains = 4;
        surface_testing::PointerWindow window (f.deck);
        f.deck.update();
        EXPECT_FALSE (f.deck.cueBackButton.isEnabled());
        EXPECT_FALSE (f.deck.cueNextButton.isEnabled());
        EXPECT_TRUE (f.deck.brakeButton.isEnabled());
        EXPECT_EQ (f.deck.reelAngle, 0.0f);

        window.click (f.deck, { leftX + 30, cy });
        window.click (f.deck, { xOf (0.5f), trackTop + 30 });
        window.click (f.deck.cueNextButton);
        EXPECT_TRUE (f.deck.keyPressed (juce::KeyPress (juce::KeyPress::rightKey))) << "the key is still taken";
        EXPECT_TRUE (f.processor.undoStack.empty());
        EXPECT_EQ (f.processor.scrubTarget.load(), -1.0f);
    }
}

// While grains sound the reels turn 0.055 rad per tick at full speed and follow the head's own
// movement at 13 rad per sample length; with no grains and a still head they stand.
TEST (TapeDeck, ReelsTurnWithTheGrainsAndTheHead)
{
    REQUIRE_DISPLAY();
    struct Row { const char* name; int grains; float speed, headMove, turned; };
    const Row rows[] {
        { "no grains", 0, 1.0f, 0.0f, 0.0f },
        { "grains at full speed", 3, 1.0f, 0.0f, 0.055f },
        { "grains under the brake", 3, 0.25f, 0.0f, 0.01375f },
        { "grains and a moving head", 3, 1.0f, 0.01f, 0.185f },
    };
    for (auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        DeckFixture f;
        surface_testing::PointerWindow window (f.deck);
        f.deck.update();
        const float before = f.deck.reelAngle;
        f.processor.activeGrains = row.grains;
        f.processor.playbackSpeed = row.speed;
        f.processor.playhead = 0.5f + row.headMove;
        f.deck.update();
        EXPECT_NEAR (f.deck.reelAngle - before, row.turned, 1.0e-5f);
    }
}

// HOLD BRAKE held by the pointer or the key B sets the brake and lights the button; letting go
// clears both. Hiding the deck while B is held releases the brake at once.
TEST (TapeDeck, HoldingBrakeOrBSlowsTheGrainsUntilReleased)
{
    REQUIRE_DISPLAY();
    DeckFixture f;
    surface_testing::PointerWindow window (f.deck);
    auto& brake = f.processor.brake;
    const auto centre = f.deck.brakeButton.getLocalBounds().getCentre().toFloat();

    window.press (f.deck.brakeButton, centre);
    EXPECT_TRUE (brake.load());
    EXPECT_TRUE (f.deck.brakeButton.getToggleState());
    window.release (f.deck.brakeButton, centre);
    EXPECT_FALSE (brake.load());
    EXPECT_FALSE (f.deck.brakeButton.getToggleState());

    // The window can lose the display's keyboard between taking it and the key arriving (a
    // window of another test process appearing): B is pressed again after focusing anew.
    const auto holdB = [&]
    {
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            if (! window.focus() || ! window.keyDown (x_key_events::keyB))
                continue;
            if (testing_support::pumpMessagesUntil ([&] { return brake.load(); }, 3000))
                return true;
            window.keyUp (x_key_events::keyB);
        }
        return false;
    };
    EXPECT_TRUE (holdB());
    EXPECT_TRUE (f.deck.brakeButton.getToggleState());
    window.keyUp (x_key_events::keyB);
    EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return ! brake.load(); }));
    EXPECT_FALSE (f.deck.brakeButton.getToggleState());

    ASSERT_TRUE (holdB());
    f.deck.setVisible (false);
    EXPECT_FALSE (brake.load());
    EXPECT_FALSE (f.deck.brakeButton.getToggleState());
    f.deck.update();
    EXPECT_FALSE (brake.load()) << "stays released while hidden, B still held";
}

// A running head drag ends when the deck hides or its sample goes away: the grains are let go
// (scrub target -1) and the gesture closes as one step.
TEST (TapeDeck, DragEndsWhenTheDeckHidesOrStopsBeingLive)
{
    REQUIRE_DISPLAY();
    for (const char* how : { "hidden", "hidden with the window", "live input" })
    {
        SCOPED_TRACE (how);
        DeckFixture f;
        surface_testing::PointerWindow window (f.deck);
        window.press (f.deck, { xOf (0.4f), trackTop + 30 });
        ASSERT_EQ (f.deck.dragMode, 1);
        EXPECT_GE (f.processor.scrubTarget.load(), 0.0f);

        if (juce::String (how) == "hidden")
        {
            f.deck.setVisible (false);
        }
        else if (juce::String (how) == "hidden with the window")
        {
            window.top.setVisible (false);
            f.deck.update();
        }
        else
        {
            f.setLiveInput (true);
            f.deck.update();
        }
        EXPECT_EQ (f.deck.dragMode, 0);
        EXPECT_EQ (f.processor.scrubTarget.load(), -1.0f);
        EXPECT_EQ (f.processor.undoStack.size(), 1u) << "the gesture closed";
    }
}

// An editor closed while the head is dragged and the brake held lets the grains go: the scrub
// target returns to -1, the brake is released and the gesture closes, so later edits are steps.
TEST (TapeDeck, ClosingMidDragLetsTheGrainsGo)
{
    DeckFixture f;
    auto deck = std::make_unique<TapeDeck> (f.processor);
    deck->setSize (662, 444);
    const juce::Point<float> at { xOf (0.4f), trackTop + 30 };
    deck->mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0, 0, 0, 0,
                                       deck.get(), deck.get(), juce::Time(), at, juce::Time(), 1, false));
    ASSERT_EQ (deck->dragMode, 1);
    ASSERT_NEAR (f.processor.scrubTarget.load(), 0.4f, 1.0e-5f);
    f.processor.brake = true;

    deck.reset();
    EXPECT_EQ (f.processor.scrubTarget.load(), -1.0f);
    EXPECT_FALSE (f.processor.brake.load());
    f.processor.undoStack.clear();
    EditTesting::drag (f.processor, "size", 0.2f);
    EXPECT_EQ (f.processor.undoStack.size(), 1u);
}

// With both scenes and the morph on, the markers follow the trims the audio thread used, except
// the one being dragged.
TEST (TapeDeck, RegionFollowsTheMorphedTrimsExceptTheDraggedMarker)
{
    REQUIRE_DISPLAY();
    DeckFixture f;
    f.setTrims (0.2f, 0.6f);
    f.processor.effectiveTrimStart = 0.3f;
    f.processor.effectiveTrimEnd = 0.7f;
    const auto expectRegion = [&] (float in, float out)
    {
        EXPECT_NEAR (f.deck.region().first, in, 1.0e-6f);
        EXPECT_NEAR (f.deck.region().second, out, 1.0e-6f);
    };
    expectRegion (0.2f, 0.6f);

    testing_support::setPlain (f.processor, "sceneOn", 1.0f);
    f.processor.hasSceneA = true;
    expectRegion (0.2f, 0.6f);  // one scene only
    f.processor.hasSceneB = true;
    expectRegion (0.3f, 0.7f);

    surface_testing::PointerWindow window (f.deck);
    window.press (f.deck, { xOf (0.3f), trackTop + 4 });
    window.dragTo (f.deck, { xOf (0.45f), trackTop + 4 });
    EXPECT_NEAR (f.deck.region().first, 0.45f, 1.0e-5f);
    EXPECT_NEAR (f.deck.region().second, 0.7f, 1.0e-6f);
    window.release (f.deck, { xOf (0.45f), trackTop + 4 });
}

//==============================================================================
namespace
{
// Functions, not constants: the theme's colours are not there yet during static initialisation.
juce::Colour reelPack() { return over (Theme::panel, Theme::tape.withAlpha (0.14f)); }
juce::Colour timelineTab() { return over (Theme::bg, Theme::tape.withAlpha (0.65f)); }

paint_probe::Canvas paintDeck (TapeDeck& deck) { return paint_probe::paintComponent (deck, 4.0f, Theme::bg); }

// True when the pack ends between `inner` and `outer` times R from the centre (probed leftwards,
// clear of the spokes at reelAngle 0).
bool packEndsBetween (const paint_probe::Canvas& canvas, float centreX, float inner, float outer)
{
    return near (canvas.at (centreX - inner * R, cy), reelPack()) && near (canvas.at (centreX - outer * R, cy), Theme::panel);
}
}

// Not live, the reels show the head at 0: the left pack full (0.87 R), the right at its core
// (0.42 R); the timeline shows only the hint. Live with the head at the end, the packs swap.
TEST (TapeDeckPainting, PacksFollowTheHeadAndTheHintShowsWhenNotLive)
{
    DeckFixture f;
    f.setTrims (0.0f, 1.0f);
    f.processor.playhead = 1.0f;
    auto canvas = paintDeck (f.deck);
    EXPECT_TRUE (packEndsBetween (canvas, leftX, 0.40f, 0.44f));
    EXPECT_TRUE (packEndsBetween (canvas, rightX, 0.85f, 0.89f));
    EXPECT_TRUE (near (canvas.at (xOf (0.5f), trackTop + 30), over (over (Theme::bg, Theme::tape.withAlpha (0.08f)), Theme::tape.withAlpha (0.7f))))
        << "overview inside the region";

    f.setLiveInput (true);
    canvas = paintDeck (f.deck);
    EXPECT_TRUE (packEndsBetween (canvas, leftX, 0.85f, 0.89f));
    EXPECT_TRUE (packEndsBetween (canvas, rightX, 0.40f, 0.44f));
    EXPECT_TRUE (near (canvas.at (xOf (0.9f), trackTop + 30), Theme::bg)) << "no overview";

    // The hint, centred in the track: ink in its middle, none at the track's ends.
    int hintInk = 0;
    for (float x = xOf (0.3f); x < xOf (0.7f); x += 0.25f)
        hintInk += paint_probe::distance (canvas.at (x, trackTop + 30), Theme::bg) > 40 ? 1 : 0;
    EXPECT_GT (hintInk, 20);
}

// Markers carry named tabs while the region is at least 32 px wide, small plain tabs below.
TEST (TapeDeckPainting, MarkerTabsNeedARegionOf32Px)
{
    struct Row { float width; bool titled; };
    for (auto row : { Row { 33.0f, true }, Row { 31.0f, false } })
    {
        SCOPED_TRACE (row.width);
        DeckFixture f;
        f.setTrims (0.5f, 0.5f + row.width / 600.0f);
        const auto canvas = paintDeck (f.deck);
        const float x = xOf (0.5f);
        EXPECT_TRUE (near (canvas.at (x - 12, trackTop - 4), row.titled ? timelineTab() : Theme::bg)) << "wide tab's edge";
        EXPECT_TRUE (near (canvas.at (x - 4, trackTop + 2), timelineTab())) << "inside either tab";
        EXPECT_TRUE (near (canvas.at (x - 4, trackTop - 10), row.titled ? timelineTab() : Theme::bg)) << "above the small tab";
    }
}

// The head line is 2 px wide while it is dragged (on the timeline or by a reel), 1.4 px
// otherwise; a held reel's rim is 2 px at full alpha, the other's 1 px.
TEST (TapeDeckPainting, DraggedHeadAndHeldReelAreDrawnBolder)
{
    REQUIRE_DISPLAY();
    struct Row { const char* name; juce::Point<float> press; bool headDragged; int heldReel; };
    const Row rows[] {
        { "idle", {}, false, -1 },
        { "head dragged", { xOf (0.5f), trackTop + 40 }, true, -1 },
        { "left reel held", { leftX + 30, cy + 20 }, true, 0 },
    };
    for (auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        DeckFixture f;
        surface_testing::PointerWindow window (f.deck);
        if (! row.press.isOrigin())
            window.press (f.deck, row.press);
        const auto canvas = paintDeck (f.deck);
        const float headX = xOf (0.5f);
        EXPECT_TRUE (near (canvas.at (headX, trackTop + 40), Theme::mint));
        EXPECT_EQ (near (canvas.at (headX + 0.85f, trackTop + 40), Theme::mint), row.headDragged) << "right edge of the head";
        EXPECT_EQ (near (canvas.at (headX - 0.85f, trackTop + 40), Theme::mint), row.headDragged) << "left edge of the head";
        for (int reel = 0; reel < 2; ++reel)
        {
            const float x = reel == 0 ? leftX : rightX;
            EXPECT_TRUE (near (canvas.at (x - R - 0.75f, cy), row.heldReel == reel ? Theme::tape : Theme::bg)) << "rim " << reel;
        }
        if (! row.press.isOrigin())
            window.release (f.deck, row.press);
    }
}
