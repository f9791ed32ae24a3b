/*
 * Draws the collision field and turns mouse and key input into changes of the processor. With a
 * built-in shape a drag performs rotation and gravity through host gestures, which stay open from
 * the press until endPerformance closes them. With the drawn shape, mouse edits work on
 * editOutline, a private copy that commitOutline offers to the processor, which may refuse it; key
 * edits hand over a fresh copy directly. In the other direction, update copies the published
 * particle positions into the trails and asks for a repaint, and paintField draws them over a
 * cached background along with the walls and counters.
 */
#include "surface/AsterismCanvas.h"

#include "core/OrvelProcessor.h"
#include "editor/OrvelMenuPanel.h"
#include "editor/Theme.h"
#include "engine/Xorshift.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
// Outline edits: a press this near a vertex (squared) grabs it, an Alt press this near removes
// it; a drawn path adds a point every `drawStep` and closes onto its start within it.
constexpr float grabDistanceSquared = 0.012f, removeDistanceSquared = 0.025f, drawStep = 0.055f;
// The mouse reaches at most this far out in outline space (the outline itself stops at 1.25).
constexpr float reach = 1.24f;
// Key moves are in outline units, and the limit holds for x and y separately, not for the distance
// from the centre. From 0 to 0.95 takes 38 plain presses or 190 with Shift.
constexpr float keyStep = 0.025f, fineKeyStep = 0.005f, keyLimit = 0.95f;
// The "shape" value that selects the user's own outline; at other values the walls come from
// shapeCorners and the mouse performs.
constexpr int drawnShape = 5;
// Published particle positions put the walls at this radius.
constexpr float engineWallRadius = 0.92f;

const char* const warningTitle = "Collision shape";

float value (const OrvelProcessor& processor, const char* id) { return processor.parameterTable.value (id); }

// One change gesture of its own, as a menu writes a parameter.
void setAsGesture (OrvelProcessor& processor, const char* id, float plainValue)
{
    // An id the table does not know gives null here and changes nothing.
    if (auto* parameter = processor.parameterTable.parameter (id))
    {
        // The begin and end calls must stay paired around the write, so the host sees one complete
        // edit. The host takes a normalised value, hence convertTo0to1.
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
        parameter->endChangeGesture();
    }
}

// Makes room at `at` and writes p there; `at` equal to the count appends. The caller must have
// checked that the count is below maxOutlinePoints, because the slot at index count gets written.
void insertPoint (AsterismEngine::Outline& outline, int at, juce::Point<float> p)
{
    // Runs from the end down so no point is overwritten before it is copied. With 4 points and
    // `at` 2, point 3 goes to slot 4, point 2 to slot 3, then slot 2 takes p.
    for (int i = outline.count; i > at; --i)
        outline.points[(size_t) i] = outline.points[(size_t) i - 1];
    outline.points[(size_t) at] = { p.x, p.y };
    ++outline.count;
}

// Closes the gap by moving the later points down one slot, then zeroes the freed slot. With 4
// points and `at` 1, points 2 and 3 move to slots 1 and 2 and slot 3 is cleared. The outline must
// not be empty; keeping at least three points is left to the callers.
void removePoint (AsterismEngine::Outline& outline, int at)
{
    for (int i = at; i < outline.count - 1; ++i)
        outline.points[(size_t) i] = outline.points[(size_t) i + 1];
    outline.points[(size_t) --outline.count] = {};
}

juce::Point<float> pointOf (const AsterismEngine::Outline& outline, int i)
{
    return { outline.points[(size_t) i][0], outline.points[(size_t) i][1] };
}

// Which walls an evolution wall choice follows: 0 every wall, 1 none, 2 the odd-numbered walls
// (indices 0, 2, ...), 3 the even-numbered ones, 4 + k wall k alone.
bool wallSelected (int selection, int wall)
{
    switch (selection)
    {
        case 0: return true;
        case 1: return false;
        case 2: return wall % 2 == 0;
        case 3: return wall % 2 == 1;
        // Selection 6 gives wall index 2, which the canvas labels 3.
        default: return wall == selection - 4;
    }
}

// The built-in shapes' corners; the stars pull every other corner in.
int shapeCorners (int shape, std::array<juce::Point<float>, AsterismEngine::maxOutlinePoints>& corners)
{
    // Corner count by shape index. The largest, 12, must fit into the caller's maxOutlinePoints
    // array.
    static constexpr int counts[] { 3, 4, 5, 6, 8, 8, 7, 9, 10, 12, 10, 12 };
    shape = juce::jlimit (0, 11, shape);
    const int n = counts[shape];
    // Shape 10 has 10 corners, so pulling in every other one makes a five-pointed star; shape 11
    // makes a six-pointed one from 12. With 1.0 all corners lie on the unit circle.
    const float inner = shape == 10 ? 0.58f : shape == 11 ? 0.70f : 1.0f;
    for (int i = 0; i < n; ++i)
    {
        // Corner 0 points right, and since y grows downward on screen the corners run clockwise.
        const float angle = 2.0f * pi * (float) i / (float) n;
        const float radius = i % 2 == 1 ? inner : 1.0f;
        corners[(size_t) i] = { radius * std::cos (angle), radius * std::sin (angle) };
    }
    return n;
}
}

// A ring buffer whose oldest point sits at `start`. Until it is full, points are added behind the
// last one; after that the new point replaces the oldest and `start` moves on, so reading from
// `start` still goes from oldest to newest.
void AsterismCanvas::Trail::push (juce::Point<float> p)
{
    if (size < maxTrail)
        points[(size_t) ((start + size++) % maxTrail)] = p;
    else
    {
        points[(size_t) start] = p;
        start = (start + 1) % maxTrail;
    }
}

AsterismCanvas::AsterismCanvas (OrvelProcessor& p)
    : processor (p),
      hintFont (Theme::font (10.0f, false)),
      labelFont (Theme::font (11.0f, true)),
      titleFont (Theme::font (16.0f, true)),
      noteFont (Theme::font (20.0f, true))
{
    setName ("Asterism performance field");
    // keyPressed gets the outline keys only if the canvas can hold the keyboard focus.
    setWantsKeyboardFocus (true);
    // Keeps an enclosing viewport from taking a drag on the field as a scroll.
    setViewportIgnoreDragFlag (true);
    setTooltip ("Drag the field to perform rotation and gravity. Double click to replay the current seed.");
}

// A canvas closed in the middle of a perform drag still closes its gestures, or every later edit
// would nest inside them and never become an undo step.
AsterismCanvas::~AsterismCanvas()
{
    endPerformance();
}

bool AsterismCanvas::drawnMode() const
{
    return (int) value (processor, "shape") == drawnShape;
}

// The inverse of screenPoint: takes off the centre, divides by the field radius, limits the length
// and turns back by the wall angle. In a 500 x 400 canvas the radius is 152 and the centre (250,
// 208), so at angle 0 the screen point (402, 208) becomes (1, 0).
juce::Point<float> AsterismCanvas::fieldPoint (juce::Point<float> screen, float angle) const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float r = 0.38f * std::min (w, h);
    // A canvas without area would divide by zero below.
    if (r <= 0.0f)
        return {};
    auto v = (screen - juce::Point<float> (0.5f * w, 0.52f * h)) / r;
    const float length = v.getDistanceFromOrigin();
    // Shortens the vector but keeps its direction, so a mouse far outside still steers a point
    // along the rim.
    if (length > reach)
        v *= reach / length;
    const float c = std::cos (-angle), s = std::sin (-angle);
    return { v.x * c - v.y * s, v.x * s + v.y * c };
}

// Turns, scales and then shifts an outline point. The factors 0.38 and 0.52 must match those in
// fieldPoint, paintField and paintBackground, or the mouse, walls and rings would no longer line
// up.
juce::Point<float> AsterismCanvas::screenPoint (juce::Point<float> field, float angle) const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const float r = 0.38f * std::min (w, h);
    const float c = std::cos (angle), s = std::sin (angle);
    return juce::Point<float> (0.5f * w, 0.52f * h) + juce::Point<float> (field.x * c - field.y * s, field.x * s + field.y * c) * r;
}

void AsterismCanvas::update()
{
    // Trails store the engine's own coordinates and are scaled when painted, so a resize does not
    // distort them. One point is added per call, so the time a trail spans depends on how often
    // update runs.
    for (size_t i = 0; i < trails.size(); ++i)
        trails[i].push ({ processor.particleX[i].load(), processor.particleY[i].load() });
    repaint();
}

//==============================================================================
void AsterismCanvas::mouseDown (const juce::MouseEvent& e)
{
    endPerformance();  // a perform drag whose release never came ends here rather than stay open
    if (! drawnMode())
    {
        dragStart = e.position;
        // mouseDrag adds the whole offset since the press to these starting values, so the
        // parameters do not jump on the first move and clamping errors do not build up.
        startRotation = processor.sceneValueForUI ("rotation");
        startGravity = processor.sceneValueForUI ("gravity");
        processor.takeSceneControl ("rotation");
        processor.takeSceneControl ("gravity");
        // Nested gestures: the processor makes the pair one undo step.
        for (auto* id : { "rotation", "gravity" })
            if (auto* parameter = processor.parameterTable.parameter (id))
                parameter->beginChangeGesture();
        // Marks the gestures as open. endPerformance relies on it to close them once, and
        // mouseDrag and mouseUp go by it even if the shape parameter changes during the drag.
        performing = true;
        return;
    }

    grabKeyboardFocus();
    // One angle is kept for the whole drag and paintField draws with it too, so the outline stays
    // under the mouse while the processor's angle moves on.
    dragAngle = processor.wallAngle.load();
    editOutline = processor.collisionOutline();
    const auto p = fieldPoint (e.position, dragAngle);

    // The nearest vertex and the nearest wall in one pass; a later one wins only when strictly nearer.
    const int n = editOutline.count;
    // 100 is beyond any distance possible here, so the first vertex and wall always win. The
    // vertex distance is squared and the wall distance is not; the two must not be compared with
    // each other.
    float vertexDistance = 100.0f, wallDistance = 100.0f;
    int nearestVertex = 0, nearestWall = 0;
    for (int i = 0; i < n; ++i)
    {
        const auto a = pointOf (editOutline, i), b = pointOf (editOutline, (i + 1) % n);
        const float dv = a.getDistanceSquaredFrom (p);
        if (dv < vertexDistance)
        {
            vertexDistance = dv;
            nearestVertex = i;
        }
        const auto edge = b - a;
        // Despite its name this is the squared length of the edge; the root is taken where the
        // distance is worked out.
        const float length = edge.getDistanceSquaredFromOrigin();
        // t is where p projects onto the edge, 0 at a and 1 at b. For a = (0, 0), b = (1, 0) and p
        // = (0.25, 0.1), t is 0.25 and the distance 0.1. Outside 0..1 the nearer end counts. An
        // edge of no length gets -1, which takes that branch and avoids dividing by zero.
        const float t = length > 0.0f ? (p - a).getDotProduct (edge) / length : -1.0f;
        const float dw = t >= 0.0f && t <= 1.0f ? std::abs (edge.x * (p.y - a.y) - edge.y * (p.x - a.x)) / std::sqrt (length)
                                                : std::sqrt (std::min (dv, b.getDistanceSquaredFrom (p)));
        if (dw < wallDistance)
        {
            wallDistance = dw;
            nearestWall = i;
        }
    }

    // JUCE counts only the right button as a popup click outside macOS: Control-click is coded here.
    if (e.mods.isPopupMenu() || e.mods.isCtrlDown())
        showWallMenu (nearestWall, nearestVertex, p);
    else if (e.mods.isAltDown())
    {
        // The squared limit 0.025 is a distance of about 0.16. Requiring four points leaves at
        // least a triangle. This edit is committed at once and does not set `dragging`, so the
        // drag and release that follow do nothing.
        if (vertexDistance < removeDistanceSquared && n >= 4)
        {
            removePoint (editOutline, nearestVertex);
            commitOutline();
        }
    }
    else if (e.mods.isShiftDown())
    {
        if (n < AsterismEngine::maxOutlinePoints)
        {
            // Wall i runs from point i to point i + 1, so the new point goes in at i + 1; on the
            // last wall that is the end of the list. The processor hears of it on release.
            insertPoint (editOutline, nearestWall + 1, p);
            dragIndex = nearestWall + 1;
            dragging = true;
            mouseDrag (e);
        }
    }
    else
    {
        dragging = true;
        if (vertexDistance < grabDistanceSquared)
            dragIndex = nearestVertex;
        else
        {
            // -1 means a new path is being drawn. The working copy restarts with the pressed point
            // alone, while the processor keeps its outline until a release commits the new one.
            dragIndex = -1;
            editOutline.count = 1;
            editOutline.points[0] = { p.x, p.y };
        }
    }
    repaint();
}

void AsterismCanvas::mouseDrag (const juce::MouseEvent& e)
{
    if (performing)
    {
        const auto offset = e.position - dragStart;
        // 100 pixels to the right add 35 to rotation, and 100 pixels down add 30 to gravity, since
        // y grows downward.
        const float rotation = juce::jlimit (-100.0f, 100.0f, startRotation + 0.35f * offset.x);
        const float gravity = juce::jlimit (0.0f, 100.0f, startGravity + 0.30f * offset.y);
        for (auto [id, plain] : { std::pair { "rotation", rotation }, std::pair { "gravity", gravity } })
            if (auto* parameter = processor.parameterTable.parameter (id))
                parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
        return;
    }
    if (! dragging)
        return;

    const auto p = fieldPoint (e.position, dragAngle);
    // Either the grabbed vertex follows the mouse, or the path grows once the mouse is `drawStep`
    // from its last point. At most one point is added per event, so a fast stroke leaves longer
    // edges, and a full path ignores further movement.
    if (dragIndex >= 0 && dragIndex < editOutline.count)
        editOutline.points[(size_t) dragIndex] = { p.x, p.y };
    else if (dragIndex < 0 && editOutline.count < AsterismEngine::maxOutlinePoints
             && p.getDistanceFrom (pointOf (editOutline, editOutline.count - 1)) >= drawStep)
        insertPoint (editOutline, editOutline.count, p);
    repaint();
}

void AsterismCanvas::mouseUp (const juce::MouseEvent&)
{
    if (performing)
    {
        endPerformance();
        return;
    }
    if (! dragging)
        return;

    // The edge from last to first point is implied, so a last point that came back onto the start
    // would only add a tiny wall; it is dropped. Starting from at least four points, three remain.
    if (dragIndex < 0 && editOutline.count >= 4
        && pointOf (editOutline, editOutline.count - 1).getDistanceFrom (pointOf (editOutline, 0)) < drawStep)
        removePoint (editOutline, editOutline.count - 1);
    // Fewer than three points is a click, not a shape: the old outline stays.
    if (editOutline.count >= 3)
        commitOutline();
    // From here paintField shows the processor's outline again, so a refused edit disappears from
    // the picture.
    dragging = false;
    dragIndex = -1;
    repaint();
}

void AsterismCanvas::endPerformance()
{
    // Lets the destructor, mouseDown and mouseUp all call this freely without ending a gesture
    // twice.
    if (! performing)
        return;
    performing = false;
    for (auto* id : { "rotation", "gravity" })
        if (auto* parameter = processor.parameterTable.parameter (id))
            parameter->endChangeGesture();
}

// Reported after the second release; both presses were plain perform presses without a move.
void AsterismCanvas::mouseDoubleClick (const juce::MouseEvent&)
{
    if (drawnMode())
        return;
    processor.replayCounter.fetch_add (1);
    // Without this a line would join the old path to the first position pushed after the replay.
    for (auto& trail : trails)
        trail.clear();
    repaint();
}

//==============================================================================
void AsterismCanvas::commitOutline()
{
    if (! processor.setCollisionOutline (editOutline))
        warn ("Draw a closed boundary with room to move and no crossed edges.");
}

void AsterismCanvas::warn (const juce::String& text)
{
    // Returns at once, so mouseUp still clears its drag state while the box is open.
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, warningTitle, text, "OK", this);
}

bool AsterismCanvas::keyPressed (const juce::KeyPress& key)
{
    // Returning false leaves the key to other components.
    if (! drawnMode())
        return false;

    auto outline = processor.collisionOutline();
    const int n = outline.count;
    if (n <= 0)
        return false;
    // The outline may have shrunk since the last key. After deleting point 4 of 0..4, the
    // selection moves to 3 here.
    selectedPoint = juce::jlimit (0, n - 1, selectedPoint);
    const int code = key.getKeyCode();
    const auto character = key.getTextCharacter();

    if (character == ']' || character == '[' || code == ']' || code == '[')
    {
        // The typed character decides; the key code counts for "next" only when there is no
        // character. Stepping back adds n - 1 to stay non-negative: with 5 points, 0 goes to (0 +
        // 4) % 5 = 4.
        const bool next = character == ']' || (character == 0 && code == ']');
        selectedPoint = (selectedPoint + (next ? 1 : n - 1)) % n;
        repaint();
        return true;
    }

    if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
    {
        if (n >= 4)
            removePoint (outline, selectedPoint);
    }
    else if (code == 'I' || code == 'i')
    {
        if (n < AsterismEngine::maxOutlinePoints)
        {
            // The modulo lets the last point pair with the first, so the closing wall can be split
            // as well.
            const auto midpoint = (pointOf (outline, selectedPoint) + pointOf (outline, (selectedPoint + 1) % n)) * 0.5f;
            insertPoint (outline, selectedPoint + 1, midpoint);
            ++selectedPoint;
        }
    }
    else
    {
        // The moves follow the outline's own axes, without the wall angle: once the walls have
        // turned by a quarter, the left and right keys move the point vertically on screen.
        const float step = key.getModifiers().isShiftDown() ? fineKeyStep : keyStep;
        juce::Point<float> move;
        if (code == juce::KeyPress::leftKey)
            move = { -step, 0.0f };
        else if (code == juce::KeyPress::rightKey)
            move = { step, 0.0f };
        else if (code == juce::KeyPress::upKey)
            move = { 0.0f, -step };
        else if (code == juce::KeyPress::downKey)
            move = { 0.0f, step };
        else
            return false;
        auto& point = outline.points[(size_t) selectedPoint];
        point[0] = juce::jlimit (-keyLimit, keyLimit, point[0] + move.x);
        point[1] = juce::jlimit (-keyLimit, keyLimit, point[1] + move.y);
    }

    // A refused outline simply stays as it was; a key edit shows no warning.
    processor.setCollisionOutline (outline);
    repaint();
    return true;
}

//==============================================================================
void AsterismCanvas::showWallMenu (int wall, int nearestPoint, juce::Point<float> point)
{
    // Used to grey out the items that do not fit the count now; the callback checks again, because
    // the outline can change while the menu is open.
    const auto outlineCount = processor.collisionOutline().count;
    juce::PopupMenu menu;
    const char* const ids[] { OrvelProcessor::indexedId ("wall", wall, 0), OrvelProcessor::indexedId ("wall", wall, 1) };
    const juce::String headings[] { "Wall " + juce::String (wall + 1), "Wall repeat" };
    // Choice k of a submenu gets id 10 + k or 30 + k, and the callback subtracts the base again.
    // The first list must therefore stay within 20 entries, and ids below 10 are left for the
    // plain items.
    const int firstIds[] { 10, 30 };
    for (int kind = 0; kind < 2; ++kind)
    {
        juce::PopupMenu choices;
        // If the parameter is absent or not a choice, the submenu stays empty.
        if (auto* parameter = dynamic_cast<juce::AudioParameterChoice*> (processor.parameterTable.parameter (ids[kind])))
        {
            const int current = parameter->getIndex();
            for (int k = 0; k < parameter->choices.size(); ++k)
                choices.addItem (firstIds[kind] + k, parameter->choices[k], true, k == current);
        }
        menu.addSubMenu (headings[kind], choices);
    }
    menu.addItem (1, "Save shape preset...");
    menu.addItem (2, "Load shape preset...");
    menu.addItem (3, "Insert point on this wall", outlineCount < AsterismEngine::maxOutlinePoints);
    menu.addItem (4, "Remove nearest point", outlineCount > 3);

    // The callback runs after this method has returned, when the canvas may be gone; the safe
    // pointer then reads null.
    juce::Component::SafePointer<AsterismCanvas> canvas (this);
    OrvelMenuPanel::show (menu, juce::PopupMenu::Options().withTargetComponent (this), [canvas, wall, nearestPoint, point] (int id)
    {
        if (canvas == nullptr || id == 0)
            return;
        auto& self = *canvas;
        if (id >= 10 && id < 30)
            setAsGesture (self.processor, OrvelProcessor::indexedId ("wall", wall, 0), (float) (id - 10));
        else if (id >= 30)
            setAsGesture (self.processor, OrvelProcessor::indexedId ("wall", wall, 1), (float) (id - 30));
        else if (id == 1 || id == 2)
            self.chooseShapeFile (id == 1);
        else if (id == 3 || id == 4)
        {
            // Starts from the current outline rather than the copy made at the press.
            self.editOutline = self.processor.collisionOutline();
            auto& outline = self.editOutline;
            // Both indices date from the click, so they are checked against the outline as it is
            // now.
            if (wall < outline.count && nearestPoint < outline.count)
            {
                // `point` is the clicked position in outline space, so the new corner appears
                // there and not at the wall's middle.
                if (id == 3 && outline.count < AsterismEngine::maxOutlinePoints)
                    insertPoint (outline, wall + 1, point);
                else if (id == 4 && outline.count > 3)
                    removePoint (outline, nearestPoint);
            }
            self.commitOutline();
            self.repaint();
        }
    }, {});
}

//==============================================================================
void AsterismCanvas::paint (juce::Graphics& g)
{
    paintField (g, drawnMode() && hasKeyboardFocus (false));
}

void AsterismCanvas::paintField (juce::Graphics& g, bool keyHint)
{
    const int w = getWidth(), h = getHeight();
    const float fw = (float) w, fh = (float) h;
    const juce::Point<float> centre (0.5f * fw, 0.52f * fh);
    const float r = 0.38f * std::min (fw, fh);
    const bool drawn = drawnMode();

    // The card, the glow, the dots, the rings and the cross never change with the state: they
    // are drawn once per size (and pixel scale) into an image.
    const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int imageWidth = juce::roundToInt ((float) w * pixelScale), imageHeight = juce::roundToInt ((float) h * pixelScale);
    if (imageWidth > 0 && imageHeight > 0)
    {
        // The scale is compared as well as the size, since two scales can round to the same number
        // of pixels.
        if (background.getWidth() != imageWidth || background.getHeight() != imageHeight || backgroundScale != pixelScale)
        {
            background = juce::Image (juce::Image::ARGB, imageWidth, imageHeight, true);
            backgroundScale = pixelScale;
            juce::Graphics image (background);
            // Lets paintBackground work in component coordinates while filling an image of
            // physical pixels; the draw below scales it back by the inverse.
            image.addTransform (juce::AffineTransform::scale (pixelScale));
            paintBackground (image);
        }
        g.drawImageTransformed (background, juce::AffineTransform::scale (1.0f / pixelScale));
    }

    if (keyHint)
    {
        g.setColour (Theme::muted);
        g.setFont (hintFont);
        g.drawText ("POINT " + juce::String (selectedPoint + 1) + "  [ ] select / arrows move / I insert / delete",
                    juce::Rectangle<int> (12, h - 25, w - 24, 20), juce::Justification::centredLeft, true);
    }

    // Walls: the outline being edited while a drag runs, else the processor's.
    const float angle = dragging ? dragAngle : processor.wallAngle.load();
    std::array<juce::Point<float>, AsterismEngine::maxOutlinePoints> corners;
    int n = 0;
    if (drawn)
    {
        const auto outline = dragging ? editOutline : processor.collisionOutline();
        n = juce::jlimit (0, AsterismEngine::maxOutlinePoints, outline.count);
        for (int i = 0; i < n; ++i)
            corners[(size_t) i] = pointOf (outline, i);
    }
    else
        n = shapeCorners ((int) value (processor, "shape"), corners);
    for (int i = 0; i < n; ++i)
        corners[(size_t) i] = screenPoint (corners[(size_t) i], angle);

    walls.clear();
    g.setColour (Theme::coral.withAlpha (0.5f));
    for (int i = 0; i < n; ++i)
    {
        const auto s = corners[(size_t) i];
        if (i == 0)
            walls.startNewSubPath (s);
        else
            walls.lineTo (s);
        g.fillEllipse (s.x - 2.0f, s.y - 2.0f, 4.0f, 4.0f);
    }
    // A path still being drawn stays open; a dragged vertex keeps its outline closed.
    if (n > 0 && ! (dragging && dragIndex < 0))
        walls.closeSubPath();
    g.setColour (Theme::coral.withAlpha (0.75f));
    g.strokePath (walls, juce::PathStrokeType (1.6f));

    const int grainWalls = (int) value (processor, "evolveGrainWalls"), padWalls = (int) value (processor, "evolvePadWalls");
    // Wall numbers appear only if at least one of the two choices is other than "every wall", and
    // they are hidden during an edit.
    if (! dragging && value (processor, "evolveOn") > 0.5f && n > 0 && (grainWalls != 0 || padWalls != 0))
    {
        g.setFont (labelFont);
        for (int i = 0; i < n; ++i)
        {
            const auto mid = (corners[(size_t) i] + corners[(size_t) ((i + 1) % n)]) * 0.5f;
            const juce::Rectangle<int> box ((int) mid.x - 11, (int) mid.y - 9, 22, 18);
            g.setColour (Theme::bg);
            g.fillRoundedRectangle (box.toFloat(), 4.0f);
            const bool grain = wallSelected (grainWalls, i), pad = wallSelected (padWalls, i);
            // Text colour marks a wall followed by both, blue by the pad alone, mint by the grains
            // alone, and muted by neither.
            g.setColour (grain && pad ? Theme::text : pad ? Theme::blue : grain ? Theme::mint : Theme::muted);
            g.drawText (juce::String (i + 1), box, juce::Justification::centred, true);
        }
    }

    static const std::array<juce::Colour, 8> particleColours { Theme::coral, Theme::bass, Theme::mint, Theme::layerB,
                                                               Theme::mod, Theme::evolve, Theme::fx, Theme::drums };
    const int balls = juce::jlimit (0, 8, (int) value (processor, "balls"));
    // Maps the engine's wall radius onto the outer ring: a particle at 0.92 is drawn at r, one at
    // 0.46 halfway out.
    const float scale = r / engineWallRadius;
    for (int i = 0; i < balls; ++i)
    {
        const auto colour = particleColours[(size_t) i];
        const auto& trail = trails[(size_t) i];
        // Starts at 1 because a segment needs two points. Opacity rises toward the newest end:
        // with 10 points it goes from 0.038 to 0.342.
        for (int j = 1; j < trail.size; ++j)
        {
            g.setColour (colour.withAlpha (0.38f * (float) j / (float) trail.size));
            g.drawLine (juce::Line<float> (centre + trail[j - 1] * scale, centre + trail[j] * scale), 1.4f);
        }
        const auto at = centre + juce::Point<float> (processor.particleX[i].load(), processor.particleY[i].load()) * scale;
        const float energy = processor.particleEnergy[i].load();
        // Energy 0.5 gives an opacity of 0.10 and a glow 32 pixels wide. Both are bounded, as
        // energy is taken here without a range check.
        g.setColour (colour.withAlpha (juce::jlimit (0.0f, 1.0f, 0.04f + 0.12f * energy)));
        const float glow = std::max (0.0f, 20.0f + 24.0f * energy);
        g.fillEllipse (juce::Rectangle<float> (glow, glow).withCentre (at));
        g.setColour (colour);
        g.fillEllipse (juce::Rectangle<float> (8.0f, 8.0f).withCentre (at));
    }

    static const juce::String title ("ASTERISM"), subtitle ("COLLISION INSTRUMENT");
    g.setColour (Theme::text);
    g.setFont (titleFont);
    g.drawText (title, juce::Rectangle<int> (20, 15, 230, 26), juce::Justification::centredLeft, true);
    g.setColour (Theme::muted);
    g.setFont (hintFont);
    g.drawText (subtitle, juce::Rectangle<int> (20, 42, 250, 18), juce::Justification::centredLeft, true);

    const int note = processor.lastNote.load();
    // The text is rebuilt only when the note changes, not on every frame. A negative note shows
    // dashes, and note 60 reads C4.
    if (note != shownNote)
    {
        shownNote = note;
        noteText = note < 0 ? juce::String ("--") : juce::MidiMessage::getMidiNoteName (note, true, true, 4);
    }
    g.setColour (Theme::coral);
    g.setFont (noteFont);
    g.drawText (noteText, juce::Rectangle<int> (w - 100, 16, 80, 25), juce::Justification::centredRight, true);

    const uint64_t bounces = processor.bounceCount.load(), notes = processor.noteCount.load();
    const int voices = processor.asterismVoices.load();
    // As with the note, the string is put together again only when one of its three numbers has
    // moved.
    if (bounces != shownBounces || notes != shownNotes || voices != shownVoices)
    {
        shownBounces = bounces;
        shownNotes = notes;
        shownVoices = voices;
        countersText = juce::String ((juce::uint64) bounces) + " BOUNCES / " + juce::String ((juce::uint64) notes) + " NOTES / "
                     + juce::String (voices) + " VOICES";
    }
    g.setColour (Theme::muted);
    g.setFont (hintFont);
    g.drawText (countersText, juce::Rectangle<int> (20, h - 35, 300, 20), juce::Justification::centredLeft, true);

    static const juce::String drawnHint ("DRAW / SHIFT ADD / OPTION REMOVE / RIGHT CLICK PRESETS"), performHint ("DRAG TO PERFORM");
    g.drawText (drawn ? drawnHint : performHint, juce::Rectangle<int> (20, h - 58, w - 40, 20), juce::Justification::centredRight, true);
}

// Runs only when the cached image is renewed, so anything that depends on parameters or particles
// would go stale if drawn here.
void AsterismCanvas::paintBackground (juce::Graphics& g)
{
    const float fw = (float) getWidth(), fh = (float) getHeight();
    const juce::Point<float> centre (0.5f * fw, 0.52f * fh);
    const float r = 0.38f * std::min (fw, fh);

    Theme::card (g, getLocalBounds(), Theme::coral);
    // The glow fades to nothing at 1.3 r and the ellipse reaches 1.4 r, so its edge cannot be
    // seen.
    g.setGradientFill (juce::ColourGradient (Theme::coral.withAlpha (0.075f), centre, juce::Colours::transparentBlack,
                                             centre.translated (1.3f * r, 0.0f), true));
    g.fillEllipse (juce::Rectangle<float> (2.8f * r, 2.8f * r).withCentre (centre));

    // The same 75 dots whenever the picture is drawn again: the generator starts from one seed.
    uint32_t state = 912;
    for (int i = 0; i < 75; ++i)
    {
        // The three draws per dot must keep their order of x, y, opacity, or the whole pattern
        // changes. The dots keep 20 pixels from the sides, 35 from the top and 40 from the bottom.
        const float x = 20.0f + (fw - 40.0f) * Xorshift::uniform (state);
        const float y = 35.0f + (fh - 75.0f) * Xorshift::uniform (state);
        g.setColour (Theme::muted.withAlpha (0.12f + 0.2f * Xorshift::uniform (state)));
        g.fillEllipse (x, y, 1.0f, 1.0f);
    }

    g.setColour (Theme::line.withAlpha (0.45f));
    // The outer ring is the unit circle of outline space, on which the corners of the regular
    // shapes lie.
    for (float ring : { r / 3.0f, 2.0f * r / 3.0f, r })
        g.drawEllipse (juce::Rectangle<float> (2.0f * ring, 2.0f * ring).withCentre (centre), 1.0f);
    g.setColour (Theme::line.withAlpha (0.4f));
    g.drawLine (centre.x - 1.15f * r, centre.y, centre.x + 1.15f * r, centre.y, 1.0f);
    g.drawLine (centre.x, centre.y - 1.15f * r, centre.x, centre.y + 1.15f * r, 1.0f);
}
