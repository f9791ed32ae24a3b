// Collision field: the perform drag and the replay, DRAWN editing by mouse, keys and wall menu
// through a real window, the trails, and the picture through pixel probes.
#include "core/EditTestSupport.h"
#include "core/OrvelProcessor.h"
#include "editor/OrvelMenuPanel.h"
#include "editor/PaintProbe.h"
#include "editor/Theme.h"
#include "surface/AsterismCanvas.h"
#include "surface/OutlineFixtures.h"
#include "surface/PointerWindow.h"

#include <cmath>
#include <vector>

namespace
{
using namespace outline_fixtures;

constexpr int hexagon = 3, drawn = 5;

// 500 x 500 with the walls unrotated: the centre is (250, 260) and outline radius 1 is 190 px.
juce::Point<float> screen (float x, float y) { return { 250.0f + 190.0f * x, 260.0f + 190.0f * y }; }

// Counter-clockwise in outline space, so validation keeps the order.
const Points box { { -0.5f, -0.5f }, { 0.5f, -0.5f }, { 0.5f, 0.5f }, { -0.5f, 0.5f } };
const Points triangle { { -0.6f, -0.5f }, { 0.7f, 0.0f }, { -0.6f, 0.5f } };

Points pointsOf (const Outline& outline)
{
    return Points (outline.points.begin(), outline.points.begin() + outline.count);
}

void expectPoints (const Outline& outline, const Points& expected, float tolerance = 1.0e-4f)
{
    ASSERT_EQ (outline.count, (int) expected.size());
    for (int i = 0; i < outline.count; ++i)
    {
        EXPECT_NEAR (outline.points[(size_t) i][0], expected[(size_t) i][0], tolerance) << "x of point " << i;
        EXPECT_NEAR (outline.points[(size_t) i][1], expected[(size_t) i][1], tolerance) << "y of point " << i;
    }
}

juce::AlertWindow* currentAlert()
{
    auto* modal = juce::ModalComponentManager::getInstance();
    for (int i = 0; i < modal->getNumModalComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (modal->getModalComponent (i)))
            return alert;
    return nullptr;
}

void dismissAlerts()
{
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    testing_support::pumpMessages (50);
}

struct FieldFixture
{
    OrvelProcessor processor;
    AsterismCanvas canvas { processor };

    explicit FieldFixture (int shape = drawn)
    {
        canvas.setSize (500, 500);
        processor.wallAngle = 0.0f;
        testing_support::setPlain (processor, "shape", (float) shape);
        processor.undoStack.clear();
    }

    void use (const Points& points)
    {
        ASSERT_TRUE (processor.setCollisionOutline (outlineOf (points)));
        processor.undoStack.clear();
    }

    Outline outline() { return processor.collisionOutline(); }
    float value (const char* id) { return testing_support::plainValue (processor, id); }
};

// The drawn path: press at the first point, move through the others, release at the last.
void drawPath (surface_testing::PointerWindow& window, juce::Component& canvas, const Points& path)
{
    window.press (canvas, screen (path.front()[0], path.front()[1]));
    for (size_t i = 1; i < path.size(); ++i)
        window.dragTo (canvas, screen (path[i][0], path[i][1]));
    window.release (canvas, screen (path.back()[0], path.back()[1]));
}

OrvelMenuPanel* openMenu (juce::Component& top)
{
    for (auto* child : top.getChildren())
        if (auto* panel = dynamic_cast<OrvelMenuPanel*> (child))
            return panel;
    return nullptr;
}
}

//==============================================================================
// A drag moves "rotation" by 0.35 per pixel right and "gravity" by 0.30 per pixel down from
// their values at the press, within -100..100 and 0..100; the whole drag is one undo step.
TEST (AsterismCanvas, PerformDragSetsRotationAndGravityAsOneStep)
{
    REQUIRE_DISPLAY();
    struct Row { const char* name; float dx, dy, rotation, gravity, expectedRotation, expectedGravity; };
    const Row rows[] {
        { "right and down", 100, 50, 28, 20, 63, 35 },
        { "left and up", -40, -20, -10, 50, -24, 44 },
        { "rotation stops at +100", 240, 0, 28, 20, 100, 20 },
        { "rotation stops at -100", -240, 0, -30, 20, -100, 20 },
        { "gravity stops at 0", 0, -100, 28, 20, 28, 0 },
        { "gravity just below 100", 0, 240, 28, 20, 28, 92 },
        { "gravity stops at 100", 0, 240, 28, 40, 28, 100 },
    };
    for (auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        FieldFixture f (hexagon);
        testing_support::setPlain (f.processor, "rotation", row.rotation);
        testing_support::setPlain (f.processor, "gravity", row.gravity);
        f.processor.undoStack.clear();
        surface_testing::PointerWindow window (f.canvas);
        const juce::Point<float> from (250, 250);
        window.press (f.canvas, from);
        for (int i = 1; i <= 6; ++i)
            window.dragTo (f.canvas, from + juce::Point<float> (row.dx, row.dy) * ((float) i / 6.0f));
        window.release (f.canvas, from + juce::Point<float> (row.dx, row.dy));

        EXPECT_NEAR (f.value ("rotation"), row.expectedRotation, 1.0e-3f);
        EXPECT_NEAR (f.value ("gravity"), row.expectedGravity, 1.0e-3f);
        ASSERT_EQ (f.processor.undoStack.size(), 1u);
        EXPECT_EQ (f.processor.undoStack.back().label, "Asterism rotation");
        f.processor.undo();
        EXPECT_NEAR (f.value ("rotation"), row.rotation, 1.0e-3f) << "both undone at once";
        EXPECT_NEAR (f.value ("gravity"), row.gravity, 1.0e-3f);
    }
}

// Outside DRAWN a double click replays the seed and empties the trails without an undo step;
// in DRAWN it does neither.
TEST (AsterismCanvas, DoubleClickReplaysOnlyOutsideDrawn)
{
    REQUIRE_DISPLAY();
    for (int shape : { hexagon, drawn })
    {
        SCOPED_TRACE (shape);
        FieldFixture f (shape);
        f.canvas.update();
        f.canvas.update();
        const auto counter = f.processor.replayCounter.load();
        const auto outline = pointsOf (f.outline());
        surface_testing::PointerWindow window (f.canvas);
        window.doubleClick (f.canvas, { 250, 260 });

        const bool replays = shape != drawn;
        EXPECT_EQ (f.processor.replayCounter.load(), counter + (replays ? 1 : 0));
        for (auto& trail : f.canvas.trails)
            EXPECT_EQ (trail.size, replays ? 0 : 2);
        EXPECT_TRUE (f.processor.undoStack.empty());
        EXPECT_EQ (pointsOf (f.outline()), outline);
    }
}

// Each trail keeps the 36 newest positions, oldest first.
TEST (AsterismCanvas, TrailsKeepTheNewestPositionsInOrder)
{
    FieldFixture f;
    for (int t = 0; t < 40; ++t)
    {
        for (int i = 0; i < 8; ++i)
        {
            f.processor.particleX[i] = (float) t;
            f.processor.particleY[i] = (float) i;
        }
        f.canvas.update();
    }
    for (int i = 0; i < 8; ++i)
    {
        const auto& trail = f.canvas.trails[(size_t) i];
        ASSERT_EQ (trail.size, 36);
        for (int j = 0; j < 36; ++j)
            EXPECT_EQ (trail[j], juce::Point<float> ((float) (4 + j), (float) i));
    }
}

//==============================================================================
// Without a custom outline the first edit starts from the eight vertex parameters' octagon.
TEST (AsterismCanvas, FirstDrawnEditStartsFromTheDefaultOctagon)
{
    REQUIRE_DISPLAY();
    FieldFixture f;
    auto expected = regular (8, 1.0f);
    surface_testing::PointerWindow window (f.canvas);
    drawPath (window, f.canvas, { expected[0], { 0.95f, 0.1f }, { 0.9f, 0.2f } });

    expected[0] = { 0.9f, 0.2f };
    expectPoints (f.outline(), expected);
    ASSERT_EQ (f.processor.undoStack.size(), 1u);
    EXPECT_EQ (f.processor.undoStack.back().label, "Edit shape");
    EXPECT_FALSE (f.canvas.dragging);
    EXPECT_EQ (f.canvas.dragIndex, -1);
}

// A press away from every vertex begins a new outline: points come every 0.055 of travel; a
// path of fewer than 3 changes nothing; a last point back within 0.055 of the first is dropped.
TEST (AsterismCanvas, DrawingANewOutline)
{
    REQUIRE_DISPLAY();
    struct Row { const char* name; Points path; Points expected; };
    const Points unchanged = box;
    const Row rows[] {
        { "two points", { { 0.0f, 0.0f }, { 0.3f, 0.0f } }, unchanged },
        { "moves shorter than 0.055 add nothing", { { 0.0f, 0.0f }, { 0.03f, 0.0f }, { 0.05f, 0.0f } }, unchanged },
        { "three points", { { 0.0f, 0.0f }, { 0.6f, 0.0f }, { 0.0f, 0.6f } }, { { 0.0f, 0.0f }, { 0.6f, 0.0f }, { 0.0f, 0.6f } } },
        { "back to the start", { { -0.6f, -0.6f }, { 0.6f, -0.6f }, { 0.6f, 0.6f }, { -0.6f, 0.6f }, { -0.58f, -0.63f } },
          { { -0.6f, -0.6f }, { 0.6f, -0.6f }, { 0.6f, 0.6f }, { -0.6f, 0.6f } } },
        { "ending 0.06 from the start", { { -0.6f, -0.6f }, { 0.6f, -0.6f }, { 0.6f, 0.6f }, { -0.6f, 0.6f }, { -0.6f, -0.54f } },
          { { -0.6f, -0.6f }, { 0.6f, -0.6f }, { 0.6f, 0.6f }, { -0.6f, 0.6f }, { -0.6f, -0.54f } } },
    };
    for (auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        FieldFixture f;
        f.use (box);
        surface_testing::PointerWindow window (f.canvas);
        window.press (f.canvas, screen (row.path[0][0], row.path[0][1]));
        EXPECT_EQ (f.canvas.dragIndex, -1);
        EXPECT_EQ (f.canvas.editOutline.count, 1);
        for (size_t i = 1; i < row.path.size(); ++i)
            window.dragTo (f.canvas, screen (row.path[i][0], row.path[i][1]));
        expectPoints (f.outline(), box);  // nothing reaches the processor before the release
        window.release (f.canvas, screen (row.path.back()[0], row.path.back()[1]));

        expectPoints (f.outline(), row.expected);
        EXPECT_EQ (f.processor.undoStack.size(), row.expected == unchanged ? 0u : 1u);
    }
}

// Shift inserts a point on the nearest wall and drags it; Alt removes a vertex within reach. At
// 64 points Shift, and at 3 points Alt, do nothing.
TEST (AsterismCanvas, ShiftInsertsAndAltRemoves)
{
    REQUIRE_DISPLAY();
    const auto many = regular (64, 1.0f);
    auto boxWithPoint = box;
    boxWithPoint.insert (boxWithPoint.begin() + 2, { 0.6f, 0.1f });
    auto boxWithout = box;
    boxWithout.erase (boxWithout.begin() + 1);
    struct Row { const char* name; Points outline; juce::ModifierKeys keys; std::array<float, 2> at; Points expected; };
    const Row rows[] {
        { "Shift on the right wall", box, juce::ModifierKeys::shiftModifier, { 0.6f, 0.1f }, boxWithPoint },
        { "Shift at 64 points", many, juce::ModifierKeys::shiftModifier, { 0.9f, 0.05f }, many },
        { "Alt near a vertex", box, juce::ModifierKeys::altModifier, { 0.55f, -0.5f }, boxWithout },
        { "Alt away from the vertices", box, juce::ModifierKeys::altModifier, { 0.0f, -0.5f }, box },
        { "Alt at 3 points", triangle, juce::ModifierKeys::altModifier, { 0.7f, 0.0f }, triangle },
    };
    for (auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        FieldFixture f;
        f.use (row.outline);
        surface_testing::PointerWindow window (f.canvas);
        window.holdKeys (row.keys);
        window.press (f.canvas, screen (row.at[0], row.at[1]));
        window.release (f.canvas, screen (row.at[0], row.at[1]));

        expectPoints (f.outline(), row.expected);
        EXPECT_EQ (f.processor.undoStack.size(), row.expected == row.outline ? 0u : 1u);
        EXPECT_FALSE (f.canvas.dragging);
        testing_support::pumpMessages (30);
        EXPECT_EQ (currentAlert(), nullptr) << "nothing was tried, so nothing was refused";
        dismissAlerts();
    }
}

// A press near a vertex grabs it (squared distance under 0.012) and the release commits it where
// the drag left it; the walls keep the angle taken at the press.
TEST (AsterismCanvas, DraggingAVertexUsesTheAngleAtThePress)
{
    REQUIRE_DISPLAY();
    FieldFixture f;
    f.use (box);
    f.processor.wallAngle = juce::MathConstants<float>::halfPi;
    surface_testing::PointerWindow window (f.canvas);
    // Rotated a quarter turn, corner (0.5, 0.5) shows at screen (-0.5, 0.5).
    window.press (f.canvas, screen (-0.5f + 0.1f, 0.5f));
    EXPECT_EQ (f.canvas.dragIndex, 2);
    f.processor.wallAngle = 0.0f;
    window.dragTo (f.canvas, screen (-0.7f, 0.6f));
    window.release (f.canvas, screen (-0.7f, 0.6f));

    auto expected = box;
    expected[2] = { 0.6f, 0.7f };
    expectPoints (f.outline(), expected);
}

// An outline the processor refuses stays out; a mouse edit says why, a key edit does not.
TEST (AsterismCanvas, RefusedOutlineWarnsOnlyForMouseEdits)
{
    REQUIRE_DISPLAY();
    FieldFixture f;
    f.use (box);
    {
        surface_testing::PointerWindow window (f.canvas);
        // The corner dragged across the opposite walls.
        drawPath (window, f.canvas, { box[1], { -0.9f, 0.0f } });
        expectPoints (f.outline(), box);
        EXPECT_TRUE (f.processor.undoStack.empty());
        ASSERT_TRUE (testing_support::pumpMessagesUntil ([] { return currentAlert() != nullptr; }));
        EXPECT_EQ (currentAlert()->getName(), "Collision shape");
        EXPECT_EQ (currentAlert()->getDescription(), "Collision shape. Draw a closed boundary with room to move and no crossed edges.");
        dismissAlerts();

        // A wall of 0.02 that one step right shortens below 0.008.
        const Points sliver { { -0.5f, -0.5f }, { 0.5f, -0.5f }, { 0.5f, 0.5f }, { 0.48f, 0.5f } };
        f.use (sliver);
        ASSERT_TRUE (window.focus());
        f.canvas.grabKeyboardFocus();
        f.canvas.selectedPoint = 3;
        EXPECT_TRUE (window.top.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::rightKey)));
        testing_support::pumpMessages (100);
        EXPECT_EQ (currentAlert(), nullptr);
        expectPoints (f.outline(), sliver);
        EXPECT_TRUE (f.processor.undoStack.empty());
    }
    dismissAlerts();
}

//==============================================================================
// Keys in DRAWN: [ ] select with wrapping, arrows move by 0.025 (0.005 with Shift) within
// +-0.95, I inserts a midpoint, Delete and Backspace remove; each edit is applied at once.
TEST (AsterismCanvas, KeysEditTheSelectedPoint)
{
    REQUIRE_DISPLAY();
    const Points nearEdge { { -0.5f, -0.5f }, { 0.94f, -0.5f }, { 0.5f, 0.94f }, { -0.5f, 0.5f } };
    const auto many = regular (64, 1.0f);
    auto withMidpoint = box;
    withMidpoint.insert (withMidpoint.begin() + 2, { 0.5f, 0.0f });
    auto moved = [] (Points points, int i, float x, float y) { points[(size_t) i] = { x, y }; return points; };
    auto without = [] (Points points, int i) { points.erase (points.begin() + i); return points; };
    const auto shift = juce::ModifierKeys::shiftModifier;

    struct Row { const char* name; Points outline; int selected; juce::KeyPress key; int expectedSelected; Points expected; };
    const Row rows[] {
        { "] selects the next point", box, 1, juce::KeyPress (']', {}, ']'), 2, box },
        { "] wraps to the first", box, 3, juce::KeyPress (']', {}, ']'), 0, box },
        { "[ wraps to the last", box, 0, juce::KeyPress ('[', {}, '['), 3, box },
        { "a selection past the end is clamped first", box, 9, juce::KeyPress ('[', {}, '['), 2, box },
        { "Right", box, 1, juce::KeyPress (juce::KeyPress::rightKey), 1, moved (box, 1, 0.525f, -0.5f) },
        { "Shift Left", box, 1, juce::KeyPress (juce::KeyPress::leftKey, shift, 0), 1, moved (box, 1, 0.495f, -0.5f) },
        { "Up", box, 2, juce::KeyPress (juce::KeyPress::upKey), 2, moved (box, 2, 0.5f, 0.475f) },
        { "Shift Down", box, 2, juce::KeyPress (juce::KeyPress::downKey, shift, 0), 2, moved (box, 2, 0.5f, 0.505f) },
        { "Right stops at 0.95", nearEdge, 1, juce::KeyPress (juce::KeyPress::rightKey), 1, moved (nearEdge, 1, 0.95f, -0.5f) },
        { "Down stops at 0.95", nearEdge, 2, juce::KeyPress (juce::KeyPress::downKey), 2, moved (nearEdge, 2, 0.5f, 0.95f) },
        { "I inserts the midpoint after the selection", box, 1, juce::KeyPress ('I', {}, 'i'), 2, withMidpoint },
        { "I at 64 points", many, 5, juce::KeyPress ('I', {}, 'i'), 5, many },
        { "Delete", box, 3, juce::KeyPress (juce::KeyPress::deleteKey), 3, without (box, 3) },
        { "Backspace", box, 0, juce::KeyPress (juce::KeyPress::backspaceKey), 0, without (box, 0) },
        { "Delete at 3 points", triangle, 1, juce::KeyPress (juce::KeyPress::deleteKey), 1, triangle },
    };
    for (auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        FieldFixture f;
        f.use (row.outline);
        surface_testing::PointerWindow window (f.canvas);
        ASSERT_TRUE (window.focus());
        f.canvas.grabKeyboardFocus();
        ASSERT_TRUE (f.canvas.hasKeyboardFocus (false));
        f.canvas.selectedPoint = row.selected;
        EXPECT_TRUE (window.top.getPeer()->handleKeyPress (row.key));

        EXPECT_EQ (f.canvas.selectedPoint, row.expectedSelected);
        expectPoints (f.outline(), row.expected, 1.0e-6f);
        EXPECT_EQ (f.processor.undoStack.size(), row.expected == row.outline ? 0u : 1u);
    }
}

// Other keys, and every key outside DRAWN, are left to the owner.
TEST (AsterismCanvas, KeysOutsideTheTableOrOutsideDrawnAreNotHandled)
{
    FieldFixture f;
    f.use (box);
    EXPECT_FALSE (f.canvas.keyPressed (juce::KeyPress ('x', {}, 'x')));
    testing_support::setPlain (f.processor, "shape", (float) hexagon);
    EXPECT_FALSE (f.canvas.keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_FALSE (f.canvas.keyPressed (juce::KeyPress (']', {}, ']')));
    expectPoints (f.outline(), box);
    EXPECT_TRUE (f.processor.undoStack.empty());
}

//==============================================================================
// The right button and Control-click both open the wall menu of the nearest wall; insert and
// remove are offered only where the outline has room.
TEST (AsterismCanvas, WallMenuOpensOnRightAndControlClick)
{
    REQUIRE_DISPLAY();
    struct Row { const char* name; Points outline; bool rightButton; bool insertable, removable; };
    const Row rows[] {
        { "right click, 3 points", triangle, true, true, false },
        { "Control-click, 3 points", triangle, false, true, false },
        { "right click, 64 points", regular (64, 1.0f), true, false, true },
        { "Control-click, 4 points", box, false, true, true },
    };
    for (auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        FieldFixture f;
        f.use (row.outline);
        surface_testing::PointerWindow window (f.canvas);
        if (row.rightButton)
            window.useButton (juce::ModifierKeys::rightButtonModifier);
        else
            window.holdKeys (juce::ModifierKeys::ctrlModifier);
        // Just inside the first wall, near its start.
        const auto a = row.outline[0], b = row.outline[1];
        const auto at = screen (0.8f * (0.9f * a[0] + 0.1f * b[0]), 0.8f * (0.9f * a[1] + 0.1f * b[1]));
        window.click (f.canvas, at);

        auto* panel = openMenu (window.top);
        ASSERT_NE (panel, nullptr);
        ASSERT_EQ (panel->root.size(), 6u);
        EXPECT_EQ (panel->root[0].text, "Wall 1");
        EXPECT_EQ (panel->root[0].sub.size(), 11u);
        EXPECT_EQ (panel->root[1].text, "Wall repeat");
        EXPECT_EQ (panel->root[1].sub.size(), 6u);
        EXPECT_EQ (panel->root[2].text, "Save shape preset...");
        EXPECT_EQ (panel->root[3].text, "Load shape preset...");
        EXPECT_EQ (panel->root[4].text, "Insert point on this wall");
        EXPECT_EQ (panel->root[4].enabled, row.insertable);
        EXPECT_EQ (panel->root[5].text, "Remove nearest point");
        EXPECT_EQ (panel->root[5].enabled, row.removable);
        EXPECT_FALSE (f.canvas.dragging);
        panel->finish (0, {}, true);
        testing_support::pumpMessages (20);
        EXPECT_TRUE (f.processor.undoStack.empty());
    }
}

// Choosing from the wall menu: a role or repeat is one gesture on that wall's parameter; insert
// puts the pressed point after the wall; remove takes the nearest point.
TEST (AsterismCanvas, WallMenuChoices)
{
    REQUIRE_DISPLAY();
    auto inserted = box;
    inserted.insert (inserted.begin() + 2, { 0.55f, 0.1f });
    auto removed = box;
    removed.erase (removed.begin() + 2);
    struct Row { const char* name; std::array<float, 2> at; std::vector<int> rows; const char* id; float expectedValue; Points expected; };
    const Row rows[] {
        { "role of wall 2", { 0.55f, 0.1f }, { 0, 5 }, "wall1_0", 5.0f, box },
        { "repeat of wall 3", { 0.0f, 0.55f }, { 1, 3 }, "wall2_1", 3.0f, box },
        { "insert on the right wall", { 0.55f, 0.1f }, { 4 }, nullptr, 0.0f, inserted },
        { "remove the nearest point", { 0.45f, 0.4f }, { 5 }, nullptr, 0.0f, removed },
    };
    for (auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        FieldFixture f;
        f.use (box);
        surface_testing::PointerWindow window (f.canvas);
        window.useButton (juce::ModifierKeys::rightButtonModifier);
        window.click (f.canvas, screen (row.at[0], row.at[1]));
        window.useButton (juce::ModifierKeys::leftButtonModifier);
        auto* panel = openMenu (window.top);
        ASSERT_NE (panel, nullptr);
        for (int index : row.rows)
            panel->activate (index);
        testing_support::pumpMessages (20);
        EXPECT_EQ (openMenu (window.top), nullptr);

        if (row.id != nullptr)
            EXPECT_EQ (f.value (row.id), row.expectedValue);
        expectPoints (f.outline(), row.expected);
        ASSERT_EQ (f.processor.undoStack.size(), 1u);
    }
}

// A menu edit the processor refuses says why: removing the point that holds a thin outline open
// leaves too little area.
TEST (AsterismCanvas, RefusedMenuEditWarns)
{
    REQUIRE_DISPLAY();
    const Points arrow { { -0.6f, -0.6f }, { 0.6f, 0.0f }, { -0.6f, 0.6f }, { -0.57f, 0.0f } };
    FieldFixture f;
    f.use (arrow);
    {
        surface_testing::PointerWindow window (f.canvas);
        window.useButton (juce::ModifierKeys::rightButtonModifier);
        window.click (f.canvas, screen (0.55f, 0.0f));
        window.useButton (juce::ModifierKeys::leftButtonModifier);
        auto* panel = openMenu (window.top);
        ASSERT_NE (panel, nullptr);
        panel->activate (5);
        ASSERT_TRUE (testing_support::pumpMessagesUntil ([] { return currentAlert() != nullptr; }));
        EXPECT_EQ (currentAlert()->getName(), "Collision shape");
        expectPoints (f.outline(), arrow);
        EXPECT_TRUE (f.processor.undoStack.empty());
    }
    dismissAlerts();
}

//==============================================================================
namespace
{
struct PictureFixture : FieldFixture
{
    explicit PictureFixture (int shape) : FieldFixture (shape)
    {
        for (int i = 0; i < 8; ++i)
        {
            // Particles in a row at y 0.3 of engine space, 0.2 apart, clear of the walls and labels.
            processor.particleX[i] = -0.7f + 0.2f * (float) i;
            processor.particleY[i] = 0.3f;
            processor.particleEnergy[i] = 0.0f;
        }
    }

    paint_probe::Canvas picture (float scale = 1.0f) { return paint_probe::paintComponent (canvas, scale, Theme::bg); }

    // Screen position of particle i: engine coordinates put the walls at 0.92.
    static juce::Point<float> particle (int i) { return screen ((-0.7f + 0.2f * (float) i) / 0.92f, 0.3f / 0.92f); }
};
}

// The SQUARE shape's walls run between (1, 0), (0, 1), (-1, 0), (0, -1) in coral at 0.75; one solid dot
// per "balls" in the particle's colour, none for the others.
TEST (AsterismCanvas, PaintsWallsInCoralAndOneDotPerBall)
{
    PictureFixture f (1);
    testing_support::setPlain (f.processor, "balls", 3.0f);
    const auto picture = f.picture (2.0f);

    // The middle of wall 1, (0.5, 0.5), against a point 5.7 px inside it.
    const auto wall = screen (0.5f, 0.5f);
    const auto inside = picture.at (wall.x - 4.0f, wall.y - 4.0f);
    EXPECT_TRUE (paint_probe::near (picture.at (wall.x, wall.y), paint_probe::over (inside, Theme::coral.withAlpha (0.75f)), 12));

    const juce::Colour colours[] { Theme::coral, Theme::bass, Theme::mint, Theme::layerB };
    for (int i = 0; i < 4; ++i)
    {
        const auto at = PictureFixture::particle (i);
        EXPECT_EQ (paint_probe::near (picture.at (at.x, at.y), colours[i]), i < 3) << "particle " << i;
    }
}

// Wall numbers sit on the walls' midpoints only while evolution follows some walls: in mint for
// the grains' walls, blue for the pad's, text colour for both.
TEST (AsterismCanvas, WallLabelsFollowTheEvolutionWalls)
{
    struct Row { const char* name; bool evolveOn; int grainWalls, padWalls; bool labels; juce::Colour ink; };
    const Row rows[] {
        { "evolution off", false, 2, 3, false, {} },
        { "ALL WALLS twice", true, 0, 0, false, {} },
        { "grains follow every wall", true, 0, 1, true, Theme::mint },
        { "pad follows every wall", true, 1, 0, true, Theme::blue },
        { "both follow the odd walls", true, 2, 2, true, Theme::text },
        { "WALL 1 for the grains, the pad clock only", true, 4, 1, true, Theme::mint },
    };
    for (auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        PictureFixture f (1);
        testing_support::setPlain (f.processor, "balls", 1.0f);
        testing_support::setPlain (f.processor, "evolveOn", row.evolveOn ? 1.0f : 0.0f);
        testing_support::setPlain (f.processor, "evolveGrainWalls", (float) row.grainWalls);
        testing_support::setPlain (f.processor, "evolvePadWalls", (float) row.padWalls);
        const auto picture = f.picture();

        // Wall 1's label box is 22 x 18 on (345, 355); a corner of it is clear of the wall and the digit.
        const auto mid = screen (0.5f, 0.5f);
        EXPECT_EQ (paint_probe::near (picture.at (mid.x + 8.0f, mid.y + 6.0f), Theme::bg), row.labels);
        if (row.labels)
            EXPECT_GE (paint_probe::inkCentreY (picture, { (int) mid.x - 6, (int) mid.y - 7, 12, 14 }, row.ink, 30), 0.0f);
    }
}

// The background dots come from a fixed seed: two paints of one state are identical pixel for
// pixel, and the dots stay where they were when the particles move.
TEST (AsterismCanvas, BackgroundDotsNeverMove)
{
    PictureFixture f (hexagon);
    testing_support::setPlain (f.processor, "balls", 1.0f);
    const auto first = f.picture();
    const auto second = f.picture();
    int differing = 0;
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 500; ++x)
            differing += first.image.getPixelAt (x, y) != second.image.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0);

    // The first dot, from seed 912: x = 20 + 460 u1, y = 35 + 425 u2.
    uint32_t state = 912;
    auto draw = [&state]
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (float) (state >> 8) / 16777216.0f;
    };
    const float x = 20.0f + 460.0f * draw(), y = 35.0f + 425.0f * draw();
    const auto dot = first.at (x + 0.5f, y + 0.5f);
    EXPECT_FALSE (paint_probe::near (dot, first.at (x + 4.0f, y + 4.0f), 0)) << "a dot at (" << x << ", " << y << ")";
}
