// Interface cost: the theme, look, header buttons and tiles, and the editor as it stands.
#include "Bench.h"
#include "GuiCost.h"

#include "core/OrvelProcessor.h"
#include "editor/InstrumentLook.h"
#include "editor/OrvelEditor.h"
#include "editor/LibraryTile.h"
#include "editor/OrvelDiceButton.h"
#include "editor/OrvelHeaderButton.h"
#include "editor/OrvelTransportButton.h"
#include "editor/Theme.h"

namespace
{
// A sheet of widgets over the background and a few cards, as a page draws them.
struct Sheet : juce::Component
{
    Sheet (int width, int height) { setSize (width, height); }

    // Places a widget, makes it a child and keeps it alive, returning its concrete type so that
    // callers can style it afterwards.
    template <typename Widget>
    Widget& add (std::unique_ptr<Widget> widget, juce::Rectangle<int> bounds)
    {
        // Taken before the pointer is moved away. It stays valid as the vector grows, because
        // growth moves the pointers and not the widgets.
        auto& ref = *widget;
        widget->setBounds (bounds);
        addAndMakeVisible (*widget);
        widgets.push_back (std::move (widget));
        return ref;
    }

    // Cards are drawn here and children after this returns, so the widgets always lie on top of
    // them.
    void paint (juce::Graphics& g) override
    {
        g.fillAll (Theme::bg);
        for (auto& [area, accent] : cards)
            Theme::card (g, area, accent);
    }

    std::vector<std::pair<juce::Rectangle<int>, juce::Colour>> cards;
    // Owns the children, which addAndMakeVisible does not. Members are destroyed before the
    // Component base, so each widget detaches from a parent that still exists.
    std::vector<std::unique_ptr<juce::Component>> widgets;
};

std::unique_ptr<juce::Slider> dial (double value, juce::Colour accent)
{
    auto slider = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    slider->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 84, 21);
    // Angles are radians clockwise from the top: the sweep of 4.76 is about 273 degrees, leaving
    // the gap at the bottom. The last argument stops a drag at the ends instead of wrapping.
    slider->setRotaryParameters (3.9f, 8.66f, true);
    // The range is set before the value, because setValue fits the value to the range in force.
    slider->setRange (0.0, 1.0);
    slider->setValue (value, juce::dontSendNotification);
    slider->setColour (juce::Slider::rotarySliderFillColourId, accent);
    return slider;
}

std::unique_ptr<juce::TextButton> tab (const juce::String& text, juce::Colour accent, bool on)
{
    auto button = std::make_unique<juce::TextButton> (text);
    Theme::buttonAccent (*button, accent, true);
    // A named marker on the button; drawing code can find it only by this exact string.
    button->getProperties().set ("workspaceTab", true);
    button->setToggleState (on, juce::dontSendNotification);
    return button;
}

// The header row at 1260 px, where the editor places it.
void addHeader (Sheet& sheet)
{
    // Positions are fixed, not laid out: neighbours sit 6 px apart, except for 14 px before INIT,
    // and the row ends at 1250. EDIT is switched on, so the row shows a selected button too.
    sheet.add (std::make_unique<OrvelHeaderButton> ("EDIT", juce::Colour (0xff73bddc), false), { 188, 8, 88, 44 }).setToggleState (true, juce::dontSendNotification);
    sheet.add (std::make_unique<OrvelHeaderButton> ("PERFORM", juce::Colour (0xffb1a1e3), false), { 282, 8, 116, 44 });
    sheet.add (std::make_unique<juce::TextButton> ("Night Soundscapes / Harbour Lights"), { 404, 8, 304, 44 });
    sheet.add (std::make_unique<OrvelHeaderButton> ("INIT", juce::Colour (0xff91c9b5), true), { 722, 8, 60, 44 });
    sheet.add (std::make_unique<OrvelDiceButton>(), { 788, 8, 70, 44 });
    sheet.add (std::make_unique<juce::TextButton> ("UNDO"), { 864, 8, 48, 44 });
    sheet.add (std::make_unique<juce::TextButton> ("REDO"), { 918, 8, 48, 44 });
    sheet.add (std::make_unique<OrvelTransportButton> ("PLAY", OrvelTransportButton::play), { 972, 8, 82, 44 });
    sheet.add (std::make_unique<OrvelTransportButton> ("RECORD", OrvelTransportButton::record), { 1060, 8, 96, 44 });
    sheet.add (std::make_unique<OrvelHeaderButton> ("MENU", juce::Colour (0xffe2bc72), true), { 1162, 8, 88, 44 });
}

// What a busy page shows at 1260 x 800: header, eleven tabs, four cards with sixteen dials,
// buttons, sliders and six tiles.
std::unique_ptr<Sheet> pageSampler()
{
    // A Component can be neither copied nor moved, so the sheet is built on the heap and handed
    // over by pointer.
    auto sheet = std::make_unique<Sheet> (1260, 800);
    addHeader (*sheet);
    const char* tabs[] { "SOUND", "ASTERISM", "LAYERS", "DRUMS", "MIXER", "SPACE", "TAPE", "MOD", "EVOLVE", "PHRASE", "LIBRARY" };
    // Maps each tab position to its index in pageColours, which is in another order: LAYERS stands
    // third but takes colour 5. Keep both arrays at eleven entries and in step.
    const int pages[] { 0, 1, 5, 9, 6, 2, 3, 7, 10, 8, 4 };
    // Tabs are 106 wide on a pitch of 112; the last runs from 1135 to 1241, inside the sheet.
    for (int i = 0; i < 11; ++i)
        sheet->add (tab (tabs[i], Theme::pageColours[(size_t) pages[i]], i == 0), { 15 + i * 112, 64, 106, 32 });

    sheet->cards = { { { 16, 112, 700, 300 }, Theme::mint }, { { 732, 112, 512, 300 }, Theme::layerB },
                     { { 16, 428, 700, 300 }, Theme::fx }, { { 732, 428, 512, 300 }, Theme::library } };
    // Dividing by 15.0 spreads the values from 0 to 1 with both ends included, so the arcs range
    // from empty to full. Integer division puts dials 0 to 7 in the first row and 8 to 15 in the
    // second.
    for (int i = 0; i < 16; ++i)
        sheet->add (dial (i / 15.0, Theme::soundColours[(size_t) i % 3]), { 32 + (i % 8) * 84, 150 + (i / 8) * 124, 84, 116 });
    for (int i = 0; i < 12; ++i)
    {
        auto& button = sheet->add (std::make_unique<juce::TextButton> ("OPTION " + juce::String (i + 1)),
                                   { 748 + (i % 3) * 164, 150 + (i / 3) * 44, 156, 36 });
        // The accent flag falls on buttons 0, 4 and 8 and the toggle below on 0, 5 and 10, so all
        // four combinations of the two are drawn.
        Theme::buttonAccent (button, Theme::layerB, i % 4 == 0);
        button.setToggleState (i % 5 == 0, juce::dontSendNotification);
    }
    for (int i = 0; i < 4; ++i)
    {
        auto& slider = sheet->add (std::make_unique<juce::Slider> (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox),
                                   { 32, 468 + i * 56, 660, 30 });
        slider.setColour (juce::Slider::thumbColourId, Theme::fx);
    }
    // Two columns of three rows, ending at y 712 inside the library card, which reaches 728. Only
    // the third tile is selected.
    for (int i = 0; i < 6; ++i)
        sheet->add (std::make_unique<LibraryTile> ("Preset " + juce::String (i + 1), "Caption of the preset", Theme::presetColours[(size_t) i]),
                    { 744 + (i % 2) * 244, 460 + (i / 2) * 86, 237, 80 }).setToggleState (i == 2, juce::dontSendNotification);
    return sheet;
}
}

BENCH_GUI_CASE ("gui paint card 400x240")
{
    // Declared first in each case so that it is destroyed last: the widgets must be gone before
    // the look and the JUCE framework go.
    LookScope scope;
    Sheet card (400, 240);
    // One card covers the whole sheet. With no target passed, the default of 0 leaves the target
    // out of the printed line.
    card.cards = { { { 0, 0, 400, 240 }, Theme::coral } };
    benchPaint (caseName, card);
}

BENCH_GUI_CASE ("gui paint 24 text buttons 110x34")
{
    LookScope scope;
    Sheet buttons (700, 180);
    for (int i = 0; i < 24; ++i)
    {
        auto& button = buttons.add (std::make_unique<juce::TextButton> ("BUTTON " + juce::String (i)), { (i % 6) * 116, (i / 6) * 44, 110, 34 });
        Theme::buttonAccent (button, Theme::channelColours[(size_t) i % 8], i % 3 == 0);
        // With the accent on every third button and the toggle on every second, the states repeat
        // every six, so each row shows the same mix.
        button.setToggleState (i % 2 == 0, juce::dontSendNotification);
    }
    benchPaint (caseName, buttons);
}

BENCH_GUI_CASE ("gui paint dial 96x120")
{
    LookScope scope;
    Sheet knob (96, 120);
    knob.add (dial (0.6, Theme::mint), { 0, 0, 96, 120 });
    benchPaint (caseName, knob);
}

BENCH_GUI_CASE ("gui paint header row 1260x60")
{
    LookScope scope;
    Sheet header (1260, 60);
    addHeader (header);
    benchPaint (caseName, header);
}

BENCH_GUI_CASE ("gui paint 18 library tiles 202x100")
{
    LookScope scope;
    Sheet tiles (1260, 440);
    // Six columns by three rows; the seven source colours start over at tile 7.
    for (int i = 0; i < 18; ++i)
        tiles.add (std::make_unique<LibraryTile> ("Factory source " + juce::String (i), "Textures + tones", Theme::sourceColours[(size_t) i % 7]),
                   { (i % 6) * 210, (i / 6) * 108, 202, 100 });
    benchPaint (caseName, tiles);
}

BENCH_GUI_CASE ("gui paint busy page 1260x800")
{
    LookScope scope;
    auto sampler = pageSampler();
    // Held to the same target as a full repaint of the real editor.
    benchPaint (caseName, *sampler, fullRepaintTarget);
}

namespace
{
void benchEditor (const char* caseName, int width, int height, bool tick)
{
    LookScope scope;
    OrvelProcessor processor;
    // The caller owns what createEditor returns. The editor is declared after the processor, so it
    // is deleted first, as JUCE requires.
    std::unique_ptr<OrvelEditor> editor (static_cast<OrvelEditor*> (processor.createEditor()));
    // Sizing lays the editor out before measuring starts, so that work is not in the result.
    editor->setSize (width, height);
    if (tick)  // the timer base is private; a C-style cast reaches it as the framework does
        benchTimer (caseName, (juce::Timer&) *editor, idleTickTarget);
    else
        benchPaint (caseName, *editor, fullRepaintTarget);
}
}

BENCH_GUI_CASE ("gui paint editor 1260x800") { benchEditor (caseName, 1260, 800, false); }
// Has 456000 pixels against 1008000 at full size, about 45 percent, but is printed against the
// same target.
BENCH_GUI_CASE ("gui paint editor 760x600") { benchEditor (caseName, 760, 600, false); }
// The flag selects the timer branch: the callback is called directly, nothing is painted, and the
// idle tick target applies.
BENCH_GUI_CASE ("gui timer editor tick 1260x800") { benchEditor (caseName, 1260, 800, true); }
