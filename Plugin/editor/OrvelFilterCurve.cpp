/*
 * Maps a two-dimensional drag or the arrow keys onto one channel's cutoff and resonance and plots
 * the resulting response. The values live in the processor's parameters; the component keeps the
 * state of the drag and a snapshot of what it last painted. A press opens an edit and two
 * parameter gestures, update() writes the values, and finishGesture() closes all three on release,
 * on a new press or on destruction. paint() stores the snapshot and isStale() compares it with the
 * current values, which tells a caller when a repaint is due.
 */
#include "editor/OrvelFilterCurve.h"

#include "core/OrvelProcessor.h"
#include "editor/BoundParameter.h"
#include "editor/Theme.h"

#include <cmath>

namespace
{
// The values index a channel's row in voiceFilterIds, so their order must match the order of the
// ids there.
enum Field { modeField, cutoffField, resonanceField, driveField, blendField };

constexpr float minHz = 20.0f, maxHz = 20000.0f;
constexpr float minDb = -48.0f, maxDb = 18.0f;
const juce::String editLabel ("Filter curve");
}

OrvelFilterCurve::OrvelFilterCurve (OrvelProcessor& p) : processor (p)
{
    setName ("Filter response: drag cutoff and resonance");
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);  // only a left press takes it (mouseDown)
    setViewportIgnoreDragFlag (true);
}

OrvelFilterCurve::~OrvelFilterCurve() { finishGesture(); }

// Follows channel at the moment of the call; a number outside 0 to 7 is clamped to the nearest
// row.
juce::RangedAudioParameter& OrvelFilterCurve::parameter (int field) const
{
    return boundParameter (processor, OrvelProcessor::voiceFilterIds[juce::jlimit (0, 7, channel)][field]);
}

float OrvelFilterCurve::value (int field) const
{
    return processor.parameters.getRawParameterValue (OrvelProcessor::voiceFilterIds[juce::jlimit (0, 7, channel)][field])->load();
}

void OrvelFilterCurve::set (int field, float plainValue)
{
    auto& p = parameter (field);
    p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
}

// Gives the mode a gesture of its own inside the edit its caller has opened, so touching a filter
// that is off switches it on within the same edit.
void OrvelFilterCurve::enableIfOff()
{
    if ((int) value (modeField) != 0)
        return;
    auto& mode = parameter (modeField);
    mode.beginChangeGesture();
    set (modeField, 1.0f);  // LOW PASS 12
    mode.endChangeGesture();
}

// Leaves 36 at the left and 29 above for text, 18 at the right and 28 below: bounds of 400 x 200
// give a plot of 346 x 143. Too small an area gives a width or height of 0, never a negative one.
juce::Rectangle<float> OrvelFilterCurve::plotWithin (juce::Rectangle<int> bounds)
{
    const float width = (float) juce::jmax (0, juce::jmax (bounds.getWidth() - 36, 0) - 18);
    const float height = (float) juce::jmax (0, juce::jmax (bounds.getHeight() - 29, 0) - 28);
    return { (float) bounds.getX() + 36.0f, (float) bounds.getY() + 29.0f, width, height };
}

bool OrvelFilterCurve::hasPlot() const
{
    const auto plot = plotWithin (getLocalBounds());
    return plot.getWidth() > 0.0f && plot.getHeight() > 0.0f;
}

// Does nothing when no drag is open, so each exit can call it. The gestures end on the parameters
// of the current channel, so channel must not change between the press and this call.
void OrvelFilterCurve::finishGesture()
{
    if (! dragging)
        return;
    dragging = false;
    parameter (cutoffField).endChangeGesture();
    parameter (resonanceField).endChangeGesture();
    processor.endEdit();
}

void OrvelFilterCurve::mouseDown (const juce::MouseEvent& event)
{
    // With no plot a position has no meaning: nothing is opened, so nothing can reach a parameter.
    if (! event.mods.isLeftButtonDown() || ! hasPlot())
        return;
    grabKeyboardFocus();
    finishGesture();  // a press while a drag is still open (a release lost elsewhere) starts afresh
    processor.beginEdit (editLabel);
    dragging = true;
    parameter (cutoffField).beginChangeGesture();
    parameter (resonanceField).beginChangeGesture();
    update (event.position);
}

void OrvelFilterCurve::mouseDrag (const juce::MouseEvent& event)
{
    if (dragging)
        update (event.position);
}

void OrvelFilterCurve::mouseUp (const juce::MouseEvent&) { finishGesture(); }

void OrvelFilterCurve::update (juce::Point<float> position)
{
    const auto plot = plotWithin (getLocalBounds());
    if (plot.getWidth() <= 0.0f || plot.getHeight() <= 0.0f)
        return;
    enableIfOff();
    const float nx = (position.x - plot.getX()) / plot.getWidth();
    const float ny = (plot.getBottom() - position.y) / plot.getHeight();
    // Equal distances are equal ratios over three decades: halfway across gives 20 * 1000^0.5,
    // about 632 Hz. Positions outside the plot stick to its edge.
    set (cutoffField, nx < 0.0f ? minHz : minHz * std::pow (1000.0f, juce::jmin (nx, 1.0f)));
    set (resonanceField, ny < 0.0f ? 0.0f : juce::jmin (ny, 1.0f));
    repaint();
}

bool OrvelFilterCurve::keyPressed (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    const bool across = code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey;
    const bool upDown = code == juce::KeyPress::upKey || code == juce::KeyPress::downKey;
    if (! across && ! upDown)
        return false;
    if (! hasPlot())
        return false;

    // One edit covers both switching the filter on and the step; the scope ends it on return.
    OrvelProcessor::ScopedEdit edit (processor, editLabel);
    enableIfOff();
    const int field = across ? cutoffField : resonanceField;
    float next = 0.0f;
    if (across)
    {
        // One twelfth of an octave, a semitone: 1000 Hz steps up to about 1059 Hz.
        next = value (cutoffField) * std::pow (2.0f, (code == juce::KeyPress::rightKey ? 1.0f : -1.0f) / 12.0f);
        next = next < minHz ? minHz : juce::jmin (next, maxHz);
    }
    else
    {
        next = juce::jlimit (0.0f, 1.0f, value (resonanceField) + (code == juce::KeyPress::upKey ? 0.02f : -0.02f));
    }
    auto& target = parameter (field);
    target.beginChangeGesture();
    set (field, next);
    target.endChangeGesture();
    repaint();
    return true;
}

// Must cover the values paint() draws from: one left out could change without isStale() noticing.
bool OrvelFilterCurve::Shown::operator== (const Shown& other) const
{
    return channel == other.channel && settings.mode == other.settings.mode && settings.cutoff == other.settings.cutoff
        && settings.resonance == other.settings.resonance && settings.drive == other.settings.drive
        && settings.mix == other.settings.mix && sampleRate == other.sampleRate && focused == other.focused;
}

OrvelFilterCurve::Shown OrvelFilterCurve::current() const
{
    Shown now;
    now.channel = channel;
    now.settings.mode = (int) value (modeField);
    now.settings.cutoff = value (cutoffField);
    now.settings.resonance = value (resonanceField);
    now.settings.drive = value (driveField);
    now.settings.mix = value (blendField);
    // The floor keeps a rate of 0 out of the response calculation.
    now.sampleRate = juce::jmax (8000.0, processor.currentSampleRate.load());
    now.focused = hasKeyboardFocus (true);
    return now;
}

bool OrvelFilterCurve::isStale() const { return ! (current() == shown); }

void OrvelFilterCurve::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    g.setColour (Theme::bg);
    g.fillRoundedRectangle (bounds.toFloat(), 6.0f);

    // Stored before drawing, so isStale() compares against what is on screen.
    shown = current();
    const auto& settings = shown.settings;
    const double rate = shown.sampleRate;
    const bool off = settings.mode == 0;
    const auto accentColour = Theme::channelColours[(size_t) juce::jlimit (0, 7, channel)];

    const auto plot = plotWithin (bounds);
    const float left = plot.getX(), top = plot.getY(), width = plot.getWidth(), height = plot.getHeight();
    const float bottom = plot.getBottom();
    // levelY() clamps to the shown range: 0 dB lies 48/66, about 73 percent, of the way up.
    // frequencyX() inverts the mapping in update(), so the handle lands where the pointer put it;
    // 1 kHz falls at about 57 percent.
    const auto levelY = [&] (float db) { return bottom - height * (juce::jlimit (minDb, maxDb, db) - minDb) / (maxDb - minDb); };
    const auto frequencyX = [&] (float hz) { return left + width * std::log (hz / minHz) / std::log (1000.0f); };

    g.setColour (Theme::line.withAlpha (0.35f));
    for (float hz : { 100.0f, 1000.0f, 10000.0f })
        g.drawVerticalLine (juce::roundToInt (frequencyX (hz)), top, bottom);
    for (float db : { -36.0f, -24.0f, -12.0f, 0.0f, 12.0f })
        g.drawHorizontalLine (juce::roundToInt (levelY (db)), left, left + width);

    g.setColour (Theme::muted);
    g.setFont (Theme::font (10.0f, false));
    const std::pair<float, const char*> frequencyLabels[] { { 100.0f, "100" }, { 1000.0f, "1k" }, { 10000.0f, "10k" } };
    for (auto& [hz, text] : frequencyLabels)
        g.drawText (text, juce::Rectangle<float> (frequencyX (hz) - 18.0f, bottom + 4.0f, 36.0f, 18.0f),
                    juce::Justification::centredLeft, true);
    for (int db : { -36, -24, -12, 0, 12 })
        g.drawText (juce::String (db), juce::Rectangle<float> (0.0f, levelY ((float) db) - 8.0f, 27.0f, 16.0f),
                    juce::Justification::centredRight, true);

    response.clear();
    const int columns = (int) width;
    for (int i = 0; i <= columns; ++i)
    {
        const double hz = minHz * std::pow (1000.0, (double) i / (double) width);
        // A plot without width still runs the loop once, where 0 / 0 yields no frequency; the
        // magnitude is then taken as 1, which is 0 dB.
        const double magnitude = width > 0.0f ? std::abs (VoiceFilter::response (settings, hz, rate)) : 1.0;
        // The floor of 0.00001 is -100 dB: it keeps the logarithm away from zero, and levelY()
        // then raises it to -48.
        const float y = levelY ((float) (20.0 * std::log10 (juce::jmax (magnitude, 0.00001))));
        if (i == 0)
            response.startNewSubPath (left, y);
        else
            response.lineTo (left + (float) i, y);
    }
    g.setColour (accentColour.withAlpha (off ? 0.4f : 1.0f));
    g.strokePath (response, juce::PathStrokeType (2.0f));

    const float handleX = settings.cutoff < minHz ? left : frequencyX (juce::jmin (settings.cutoff, maxHz));
    // Resonance sets the height here, not the level scale beside it: 0.5 sits halfway up, whatever
    // the curve does there.
    const float handleY = bottom - settings.resonance * height;
    g.setColour (accentColour.withAlpha (0.13f));
    g.fillEllipse (handleX - 17.0f, handleY - 17.0f, 34.0f, 34.0f);
    g.setColour (accentColour);
    g.fillEllipse (handleX - 7.0f, handleY - 7.0f, 14.0f, 14.0f);

    g.setFont (Theme::font (11.0f, false));
    g.drawText (off ? "OFF - drag to enable" : "CUTOFF: LEFT / RIGHT    RESONANCE: UP / DOWN",
                juce::Rectangle<int> (36, 2, juce::jmax (0, getWidth() - 46), 20), juce::Justification::centredLeft, true);

    if (shown.focused)
    {
        g.setColour (Theme::text);
        g.drawRoundedRectangle (bounds.toFloat().reduced (1.0f).withSize (juce::jmax (0.0f, getWidth() - 2.0f),
                                                                          juce::jmax (0.0f, getHeight() - 2.0f)),
                                6.0f, 1.0f);
    }
}
