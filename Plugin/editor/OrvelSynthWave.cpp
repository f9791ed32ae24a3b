/*
 * Draws one cycle of the selected designer oscillator and turns a horizontal drag across it into a
 * value for the one parameter that dragField picks for the current shape. A press opens an edit
 * and a change gesture, moves write through writePosition, and finishDrag closes both, whether on
 * release or on destruction. The parameter id is stored at the press, so the whole drag and its
 * end act on the same parameter even if the shape changes meanwhile. The picture is computed
 * afresh from the processor's settings at each repaint.
 */
#include "editor/OrvelSynthWave.h"

#include "core/OrvelProcessor.h"
#include "editor/BoundParameter.h"
#include "editor/Theme.h"
#include "engine/SynthDesigner.h"

namespace
{
constexpr int inset = 14;        // the drawn cycle and the drag span keep this from both sides
constexpr int points = 256;
// One cycle of 256 samples at the picture's 48 kHz.
constexpr double pictureRate = 48000.0;
// 48000 / 187.5 = 256, the value of points, so the three constants must change together or the
// picture shows more or less than a cycle.
constexpr float pictureFrequency = 187.5f;
}

OrvelSynthWave::OrvelSynthWave (OrvelProcessor& p) : processor (p)
{
    setName ("Synth waveform: drag to shape");
    // Keeps an enclosing viewport from taking a drag here as a scroll.
    setViewportIgnoreDragFlag (true);
    setWantsKeyboardFocus (true);
}

OrvelSynthWave::~OrvelSynthWave()
{
    // A view destroyed in mid-drag would otherwise leave the gesture and the edit open.
    finishDrag();
}

// Wavefold and FM share the warp field. The cases must match those of caption, or the hint
// promises a drag that mouseDown ignores.
int OrvelSynthWave::dragField (int shape)
{
    switch (shape)
    {
        case SynthDesigner::pulse: return SynthDesigner::fieldWidth;
        case SynthDesigner::wavetable: return SynthDesigner::fieldPosition;
        case SynthDesigner::supersaw: return SynthDesigner::fieldDetune;
        case SynthDesigner::wavefold:
        case SynthDesigner::fm: return SynthDesigner::fieldWarp;
        default: return -1;
    }
}

juce::String OrvelSynthWave::caption (int shape)
{
    switch (shape)
    {
        case SynthDesigner::pulse: return "DRAG FOR PULSE WIDTH";
        case SynthDesigner::wavetable: return "DRAG TO SCAN WAVETABLE";
        case SynthDesigner::supersaw: return "DRAG FOR SWARM DETUNE";
        case SynthDesigner::wavefold: return "DRAG FOR WAVEFOLD";
        case SynthDesigner::fm: return "DRAG FOR FM DEPTH";
        default: return "WAVEFORM PREVIEW";
    }
}

int OrvelSynthWave::shape() const
{
    return (int) processor.parameterTable.lastingValue (SynthDesigner::oscIds[layer][oscillator][SynthDesigner::fieldShape]);
}

void OrvelSynthWave::mouseDown (const juce::MouseEvent& e)
{
    // A second press during a drag is ignored, since it would open a second edit and gesture that
    // the single finishDrag could not balance.
    if (! e.mods.isLeftButtonDown() || dragging)
        return;
    const int field = dragField (shape());
    if (field < 0)
        return;

    processor.beginEdit ("Shape oscillator");
    dragParameter = SynthDesigner::oscIds[layer][oscillator][field];
    boundParameter (processor, dragParameter).beginChangeGesture();
    dragging = true;
    // Called between beginEdit and endEdit, so switching the designer on belongs to the same edit
    // as the drag.
    processor.enableDesigner (layer, true);
    // The press itself already sets the value under the pointer; no movement is needed.
    writePosition ((float) e.position.x);
    repaint();
}

void OrvelSynthWave::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;
    writePosition ((float) e.position.x);
    repaint();
}

void OrvelSynthWave::mouseUp (const juce::MouseEvent&)
{
    finishDrag();
}

void OrvelSynthWave::finishDrag()
{
    if (! dragging)
        return;
    // Cleared first, so a nested call finds nothing left to end. The gesture then closes before
    // the edit, the reverse of mouseDown.
    dragging = false;
    boundParameter (processor, dragParameter).endChangeGesture();
    processor.endEdit();
}

void OrvelSynthWave::writePosition (float x)
{
    // The drawn span, 14 px in from either side, covers the whole range.
    const float span = (float) juce::jmax (getWidth() - 2 * inset, 1);
    // The result is the normalised 0..1 value that setValueNotifyingHost expects. In a view 228 px
    // wide the span is 200, so x = 114 gives 0.5, and anything left of 14 or right of 214 sticks
    // at 0 or 1.
    const float v = juce::jlimit (0.0f, 1.0f, (x - (float) inset) / span);
    boundParameter (processor, dragParameter).setValueNotifyingHost (v);
}

void OrvelSynthWave::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    g.setColour (Theme::bg);
    g.fillRoundedRectangle (bounds.toFloat(), 6.0f);

    // The shown oscillator alone, at level 1 and without tuning or pan, so it is drawn even
    // while the layer mutes it.
    auto settings = processor.designerSettings (layer);
    // settings is a local copy, so these overrides affect the picture and not the parameters.
    for (int i = 0; i < SynthDesigner::numOscillators; ++i)
    {
        auto& o = settings.oscillators[i];
        o.octave = 0;
        o.tune = o.fine = o.pan = 0.0f;
        o.level = i == oscillator ? 1.0f : 0.0f;
    }

    // A fresh runtime and voice each time: the same settings always give the same picture.
    SynthDesigner::Runtime runtime;
    runtime.prepare (pictureRate);
    runtime.configure (settings);
    runtime.rest();
    SynthDesigner::Voice voice;
    voice.start();

    const float left = (float) (bounds.getX() + inset);
    const float dw = (float) juce::jmax (bounds.getWidth() - 2 * inset, 0);
    // Leaves 26 px free above and below. A height of 152 gives 100, centred on y = 76, and a
    // sample of 1.0 is drawn 40 px above that, at y = 36.
    const float amplitude = (float) juce::jmax (bounds.getHeight() - 52, 0);
    const float yc = (float) bounds.getY() + 26.0f + amplitude / 2.0f;

    path.clear();
    for (int i = 0; i < points; ++i)
    {
        const float s = voice.tick (pictureFrequency, runtime).left;
        const juce::Point<float> at (left + (float) i * dw / (float) (points - 1), yc - s * amplitude * 0.4f);
        if (i == 0)
            path.startNewSubPath (at);
        else
            path.lineTo (at);
    }

    g.setColour (Theme::line);
    g.drawHorizontalLine ((int) yc, left, left + dw);
    g.setColour (Theme::mint);
    g.strokePath (path, juce::PathStrokeType (1.6f));

    g.setColour (Theme::muted);
    g.setFont (Theme::font (10.0f, false));
    g.drawText (caption (shape()), juce::Rectangle<int> (12, 2, getWidth() - 24, 20), juce::Justification::centredLeft, true);
}
