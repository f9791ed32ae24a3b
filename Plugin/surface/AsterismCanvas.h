// The ASTERISM page's collision field: the rotating walls, the particles with their trails, the
// engine's counters and the last note. In the built-in shapes a drag performs "rotation" and
// "gravity" (one undo step) and a double click replays the seed; in DRAWN the user draws and
// edits the custom wall outline with the mouse, the keys and a wall menu, and saves and loads it
// as a shape preset file.
#pragma once

#include <JuceHeader.h>

#include <array>

#include "engine/AsterismEngine.h"

class OrvelProcessor;

class AsterismCanvas : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit AsterismCanvas (OrvelProcessor&);
    ~AsterismCanvas() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;

    // The picture; `keyHint` adds the DRAWN key help that paint shows while the canvas has the keyboard.
    void paintField (juce::Graphics&, bool keyHint);

    // Appends every particle's published position to its trail and repaints; the owners' timers
    // call it while motion is not reduced.
    void update();

    // The menu of wall `wall` (roles, repeats, presets, insert and remove) for a press at `point`
    // of outline space whose nearest outline point is `nearestPoint`.
    void showWallMenu (int wall, int nearestPoint, juce::Point<float> point);

    // Hands editOutline to the processor; a refused outline keeps the old one and says why.
    void commitOutline();

    // Shape presets: opens the save or load chooser in the Shapes folder. Its completion is
    // shapeFileChosen, with the chosen file (none when cancelled).
    void chooseShapeFile (bool save);
    void shapeFileChosen (bool save, const juce::File& chosen);

    // "OrvelGrain/Shapes" in the user's application data, and the reading limit of a preset.
    static juce::File shapeFolder();
    static constexpr juce::int64 maxShapeFileBytes = 65536;

    // Mapping between the screen and outline space for wall angle `angle`.
    juce::Point<float> fieldPoint (juce::Point<float> screen, float angle) const;
    juce::Point<float> screenPoint (juce::Point<float> field, float angle) const;
    bool drawnMode() const;

    static constexpr int maxTrail = 36;
    // Recent positions of one particle in engine coordinates, oldest first, at most maxTrail.
    struct Trail
    {
        std::array<juce::Point<float>, maxTrail> points;
        int start = 0, size = 0;

        void push (juce::Point<float> p);
        void clear() { start = size = 0; }
        juce::Point<float> operator[] (int i) const { return points[(size_t) ((start + i) % maxTrail)]; }
    };

    OrvelProcessor& processor;
    std::unique_ptr<juce::FileChooser> shapeChooser;
    AsterismEngine::Outline editOutline {};
    bool dragging = false;   // a DRAWN-mode drag is under way
    int dragIndex = -1;      // the vertex being dragged; -1 while a new outline is drawn
    int selectedPoint = 0;   // the point the keys edit
    float dragAngle = 0.0f;  // wall angle taken at the DRAWN-mode press
    std::array<Trail, 8> trails;
    juce::Point<float> dragStart;
    float startRotation = 0.0f, startGravity = 0.0f;
    bool performing = false;  // the "rotation" and "gravity" gestures of a perform drag are open

private:
    void endPerformance();
    void writeShapeFile (const juce::File& target);
    void warn (const juce::String& text);
    void paintBackground (juce::Graphics&);

    juce::Path walls;  // reused by every paint
    juce::Image background;  // paintBackground's picture at the current size
    float backgroundScale = 0.0f;
    juce::Font hintFont, labelFont, titleFont, noteFont;
    juce::String countersText, noteText;
    uint64_t shownBounces = ~uint64_t {}, shownNotes = ~uint64_t {};
    int shownVoices = -1, shownNote = -2;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AsterismCanvas)
};
