// Gallery views of the collision field at its ASTERISM page sizes: built-in shapes with particles
// and trails, the evolution wall labels, DRAWN with the key help, an outline being drawn and the
// wall menu open.
#include "Gallery.h"
#include "SurfaceViewStates.h"

#include "surface/AsterismCanvas.h"

#include <cmath>

namespace
{
// The field in the ASTERISM page's left column: 552 x 556 in the 1260 x 800 editor, 248 x 444 in
// the 760 x 600 one.
struct FieldSize { const char* editor; int width, height; };
const FieldSize fieldSizes[] { { "1260x800", 552, 556 }, { "760x600", 248, 444 } };

using FieldView = ViewWithProcessor<AsterismCanvas>;

void set (OrvelProcessor& processor, const char* id, float plainValue)
{
    if (auto* parameter = processor.parameterTable.parameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

// A moment of play: particles on loops inside the walls with a trail's worth of history, a few
// of them just after an impact, and the engine's counters.
void showPlay (FieldView& v, int balls, float wallAngle)
{
    auto& p = v.processor;
    set (p, "balls", (float) balls);
    p.wallAngle = wallAngle;
    for (int t = 0; t < 36; ++t)
    {
        for (int i = 0; i < 8; ++i)
        {
            const float phase = 0.06f * (float) t + 0.8f * (float) i;
            const float radius = 0.25f + 0.07f * (float) i;
            p.particleX[i] = radius * std::cos (phase) + 0.05f * std::sin (3.0f * phase);
            p.particleY[i] = radius * std::sin (1.3f * phase) + 0.08f;
        }
        v.view.update();
    }
    for (int i = 0; i < 8; ++i)
        p.particleEnergy[i] = i % 3 == 0 ? 0.8f : 0.1f;
    p.bounceCount = 1284;
    p.noteCount = 311;
    p.asterismVoices = 6;
    p.lastNote = 66;
}

// A custom outline with a notch, in the DRAWN shape.
void showDrawn (FieldView& v)
{
    AsterismEngine::Outline outline;
    const float corners[][2] { { 0.95f, 0.0f }, { 0.55f, 0.7f }, { -0.1f, 0.85f }, { -0.75f, 0.45f },
                               { -0.35f, 0.0f }, { -0.8f, -0.5f }, { 0.1f, -0.9f }, { 0.6f, -0.55f } };
    outline.count = 8;
    for (int i = 0; i < 8; ++i)
        outline.points[(size_t) i] = { corners[i][0], corners[i][1] };
    v.processor.setCollisionOutline (outline);
    set (v.processor, "shape", 5.0f);
}

// The field as it paints while it holds the keyboard: a window of the gallery never has it.
class KeyHintView : public FieldView
{
public:
    KeyHintView() { removeChildComponent (&view); }
    void resized() override { view.setBounds (getLocalBounds()); }
    void paint (juce::Graphics& g) override { view.paintField (g, true); }
};

struct FieldState
{
    const char* name;
    std::function<void (FieldView&)> setUp;
    bool keyHint = false;
};

const FieldState fieldStates[] {
    { "asterism-field-hexagon", [] (FieldView& v) { showPlay (v, 4, 0.35f); } },
    { "asterism-field-triangle", [] (FieldView& v) { set (v.processor, "shape", 0.0f); showPlay (v, 3, 1.1f); } },
    { "asterism-field-five-point-star", [] (FieldView& v) { set (v.processor, "shape", 10.0f); showPlay (v, 8, 0.2f); } },
    { "asterism-field-six-point-star", [] (FieldView& v) { set (v.processor, "shape", 11.0f); showPlay (v, 5, 0.0f); } },
    { "asterism-field-dodecagon-still", [] (FieldView& v)
        {
            set (v.processor, "shape", 9.0f);
            set (v.processor, "balls", 1.0f);
            v.processor.lastNote = -1;
        } },
    { "asterism-field-wall-labels", [] (FieldView& v)
        {
            showPlay (v, 4, 0.35f);
            set (v.processor, "evolveOn", 1.0f);
            set (v.processor, "evolveGrainWalls", 2.0f);  // ODD WALLS
            set (v.processor, "evolvePadWalls", 5.0f);    // WALL 2
        } },
    { "asterism-field-drawn-keys", [] (FieldView& v)
        {
            showDrawn (v);
            showPlay (v, 4, 0.15f);
            v.view.selectedPoint = 2;
        }, true },
    { "asterism-field-drawing", [] (FieldView& v)
        {
            showDrawn (v);
            showPlay (v, 2, 0.0f);
            // Half-way through drawing a new outline: an open path.
            auto& view = v.view;
            view.dragging = true;
            view.dragIndex = -1;
            view.dragAngle = 0.0f;
            const float path[][2] { { -0.6f, -0.6f }, { 0.1f, -0.75f }, { 0.7f, -0.4f }, { 0.75f, 0.2f }, { 0.35f, 0.6f } };
            view.editOutline.count = 5;
            for (int i = 0; i < 5; ++i)
                view.editOutline.points[(size_t) i] = { path[i][0], path[i][1] };
        } },
    { "asterism-field-wall-menu", [] (FieldView& v)
        {
            showDrawn (v);
            showPlay (v, 4, 0.0f);
            v.view.showWallMenu (1, 1, { 0.7f, 0.4f });
        } },
};

const int registered = []
{
    for (auto& size : fieldSizes)
        for (auto& state : fieldStates)
        {
            const auto setUp = state.setUp;
            const bool keyHint = state.keyHint;
            registerGalleryView ((juce::String (state.name) + "-" + size.editor).toRawUTF8(),
                                 GallerySize::natural (size.width, size.height),
                                 [setUp, size, keyHint] (GalleryContext&) -> std::unique_ptr<juce::Component>
                                 {
                                     std::unique_ptr<FieldView> view;
                                     if (keyHint)
                                         view = std::make_unique<KeyHintView>();
                                     else
                                         view = std::make_unique<FieldView>();
                                     view->setSize (size.width, size.height);
                                     setUp (*view);
                                     return view;
                                 });
        }
    return 0;
}();
}
