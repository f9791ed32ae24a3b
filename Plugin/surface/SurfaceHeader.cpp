// The surface's compact header: KEY, SCALE and CHORD JOURNEY from the left, HARMONY and the
// tempo stepper from the right, and the HARMONY menu with the harmony and timing options that
// have no room on the row.
#include "surface/OrvelSurface.h"

#include "core/OrvelProcessor.h"
#include "editor/OrvelMenuPanel.h"
#include "surface/SurfaceGeometry.h"

#include <cmath>

using surface_geometry::max0;
using surface_geometry::place;

namespace
{
enum HarmonyItem { scaleQuantised = 1, followHost = 2, editPhrase = 3, barsBase = 10 };

// One gesture, so the change is one undo step named after the parameter.
void setWithGesture (OrvelProcessor& processor, const char* id, float value)
{
    if (auto* parameter = processor.parameterTable.parameter (id))
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        parameter->endChangeGesture();
    }
}

void toggle (OrvelProcessor& processor, const char* id)
{
    setWithGesture (processor, id, processor.parameterTable.value (id) <= 0.5f ? 1.0f : 0.0f);
}
}

void OrvelSurface::useCompactChrome()
{
    compactChrome = true;

    auto& tempo = dials.at ("tempo")->slider;
    // The - / + buttons copy the slider's tooltip when the style creates them.
    tempo.setTooltip ("Tap - / + to change BPM; hold to repeat, or tap the BPM number to type. "
                      "Host Sync follows the DAW tempo when enabled.");
    tempo.setSliderStyle (juce::Slider::IncDecButtons);
    tempo.setIncDecButtonsMode (juce::Slider::incDecButtonsNotDraggable);
    tempo.setRange (tempo.getMinimum(), tempo.getMaximum(), 1.0);
    tempo.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 88, 34);
    // Each arrow key is then one gesture, so one undo step.
    tempo.sceneControl = true;

    harmonyButton.setButtonText ("HARMONY");
    harmonyButton.setTooltip ("Harmony, host sync and bars per chord");
    harmonyButton.onClick = [this] { showHarmonyMenu(); };
    addAndMakeVisible (harmonyButton);

    layout();
}

void OrvelSurface::layoutHeader (int W)
{
    for (auto* hidden : { &presetNameButton, &variationButton, &resampleButton })
        hidden->setVisible (false);

    // Slots are cut from both ends of the row; each takes at most what is left, so a narrow row
    // gives zero-width slots and never negative ones.
    int left = 16, right = 16 + max0 (W - 32);
    const auto fromLeft = [&] (int width)
    {
        width = juce::jmin (width, right - left);
        left += width;
        return juce::Rectangle<int> { left - width, 3, width, 60 };
    };
    const auto fromRight = [&] (int width)
    {
        width = juce::jmin (width, right - left);
        right -= width;
        return juce::Rectangle<int> { right, 3, width, 60 };
    };

    const auto root = fromLeft (76);
    fromLeft (8);
    const auto scale = fromLeft (W < 900 ? 132 : 156);
    fromLeft (8);
    const auto harmony = fromRight (100);
    fromRight (8);
    const auto tempo = fromRight (180);
    fromRight (8);
    progressionArea = { left, 3, right - left, 60 };

    showChoice ("root", root);
    showChoice ("scale", scale);
    showDial ("tempo", tempo);
    place (harmonyButton, harmony.withTrimmedTop (20));
    if (processor.parameterTable.value ("customPhrase") < 0.5f)
        showChoice ("progression", progressionArea);
}

void OrvelSurface::showHarmonyMenu()
{
    const auto& parameters = processor.parameterTable;
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    menu.addItem (scaleQuantised, "Scale-quantized grains", true, parameters.value ("harmonic") > 0.5f);
    menu.addItem (followHost, "Follow host tempo / transport", true, parameters.value ("hostSync") > 0.5f);

    juce::PopupMenu bars;
    const auto wholeBars = (int) std::floor (parameters.value ("bars"));
    for (int n = 1; n <= 8; ++n)
        bars.addItem (barsBase + n, juce::String (n) + (n == 1 ? " bar" : " bars"), true, wholeBars == n);
    menu.addSubMenu ("Bars per chord", bars);
    menu.addSeparator();
    menu.addItem (editPhrase, "Edit chord journey and bass phrase...");

    juce::Component::SafePointer<OrvelSurface> surface (this);
    OrvelMenuPanel::show (menu,
                          juce::PopupMenu::Options()
                              .withTargetComponent (&harmonyButton)
                              .withParentComponent (getTopLevelComponent())
                              .withStandardItemHeight (36),
                          [surface] (int id)
                          {
                              if (auto* self = surface.getComponent())
                                  self->harmonyMenuChosen (id);
                          },
                          {});
}

void OrvelSurface::harmonyMenuChosen (int id)
{
    if (id == scaleQuantised)
        toggle (processor, "harmonic");
    else if (id == followHost)
        toggle (processor, "hostSync");
    else if (id > barsBase && id <= barsBase + 8)
        setWithGesture (processor, "bars", (float) (id - barsBase));
    else if (id == editPhrase)
    {
        page = phrase;
        layout();
        if (onLayoutChanged)
            onLayoutChanged();
    }
}
