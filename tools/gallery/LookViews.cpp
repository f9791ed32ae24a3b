// Gallery views of the instrument look: text buttons, sliders, the tempo box and the call-out.
#include "Gallery.h"
#include "GalleryBoard.h"

#include "editor/Theme.h"

namespace
{
using ButtonSetUp = std::function<void (juce::TextButton&)>;

// One column of the text button board. The flags are positional: on, highlighted, down, enabled,
// focused.
struct ButtonState { const char* caption; ButtonFlags flags; };
// Every row of the text button board runs through all eight states, so six rows give 48 buttons.
// "disabled on" differs from "disabled" in the first flag alone.
const ButtonState buttonStates[] {
    { "off", { false, false, false, true, false } },
    { "on", { true, false, false, true, false } },
    { "hover", { false, true, false, true, false } },
    { "down", { false, true, true, true, false } },
    { "focused", { false, false, false, true, true } },
    { "on focused", { true, false, false, true, true } },
    { "disabled", { false, false, false, false, false } },
    { "disabled on", { true, false, false, false, false } },
};

// Makes a button, lets setUp give it its colours and properties, then has galleryInState show it
// with the given flags. The painter calls the look's drawing functions directly and passes on the
// flags it receives. setUp has to run first, because the button is moved away afterwards.
std::unique_ptr<juce::Component> textButton (InstrumentLook& look, const juce::String& text,
                                             const ButtonSetUp& setUp, const ButtonFlags& flags)
{
    auto button = std::make_unique<juce::TextButton> (text);
    setUp (*button);
    // The look is captured by reference, so it must outlive the component returned here.
    return galleryInState (std::move (button), flags, [&look] (juce::Graphics& g, juce::Button& b, const ButtonFlags& f)
    {
        // The background goes first, as the text is drawn over it.
        look.drawTextButtonBackground (g, b, f);
        // The cast holds because this painter is only ever attached to the TextButton made above.
        // The text function takes just two of the flags.
        look.drawButtonText (g, static_cast<juce::TextButton&> (b), f.highlighted, f.down);
    });
}

// Makes a rotary slider over 0 to 1, with the value set silently. The text box settings apply only
// when a box position is asked for.
std::unique_ptr<juce::Slider> rotary (double value, juce::Colour fill, juce::Slider::TextEntryBoxPosition box)
{
    auto slider = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, box);
    slider->setRange (0.0, 1.0);
    slider->setValue (value, juce::dontSendNotification);
    // Angles are in radians clockwise from the top. The sweep is 8.66 - 3.9 = 4.76, about 273
    // degrees, and its middle is 6.28, a full turn, so a value of 0.5 points straight up. The end
    // angle is past a full turn on purpose of the sweep: it must be larger than the start for the
    // dial to run clockwise through the top.
    slider->setRotaryParameters (3.9f, 8.66f, true);
    // Fill and thumb take the same colour, so the "transparent fill" cell has neither of them
    // opaque.
    slider->setColour (juce::Slider::rotarySliderFillColourId, fill);
    slider->setColour (juce::Slider::thumbColourId, fill);
    // The false keeps the box editable, here and in tempoBox.
    if (box != juce::Slider::NoTextBox)
        slider->setTextBoxStyle (box, false, 84, 21);
    slider->setNumDecimalPlacesToDisplay (2);
    return slider;
}

// Makes a linear slider over 0 to 1 without a text box. It takes the enabled state as an argument,
// while the disabled rotary is switched off after it has been added to its board.
std::unique_ptr<juce::Slider> linear (juce::Slider::SliderStyle style, double value, juce::Colour accent, bool enabled)
{
    auto slider = std::make_unique<juce::Slider> (style, juce::Slider::NoTextBox);
    slider->setRange (0.0, 1.0);
    slider->setValue (value, juce::dontSendNotification);
    slider->setColour (juce::Slider::thumbColourId, accent);
    slider->setEnabled (enabled);
    return slider;
}

std::unique_ptr<juce::Slider> tempoBox (const juce::String& name)
{
    auto slider = std::make_unique<juce::Slider> (juce::Slider::IncDecButtons, juce::Slider::TextBoxLeft);
    slider->setName (name);  // before the text box style: the look builds the box and buttons from it
    // The interval of 1 keeps the tempo on whole numbers from 40 to 240.
    slider->setRange (40.0, 240.0, 1.0);
    slider->setValue (72.0, juce::dontSendNotification);
    // The side repeats the constructor's; this call brings the 84 by 30 size.
    slider->setTextBoxStyle (juce::Slider::TextBoxLeft, false, 84, 30);
    // A click on a button steps by the interval, from 72 to 73 for example, and dragging on the
    // buttons does nothing.
    slider->setIncDecButtonsMode (juce::Slider::incDecButtonsNotDraggable);
    return slider;
}

// The content of the call-out: a caption and a tempo box, as a pop-over editor would hold.
class CallOutContent : public juce::Component
{
public:
    // setSize comes last because it triggers resized(), which places both children. The call-out
    // box takes its size from its content, so the content needs a size before a box is built
    // around it.
    CallOutContent()
    {
        label.setFont (Theme::font (12.0f, true));
        label.setJustificationType (juce::Justification::centredLeft);
        addAndMakeVisible (label);
        addAndMakeVisible (*tempo);
        setSize (240, 84);
    }
    // Fixed layout for the 240 by 84 size: the label is 216 wide, and the tempo box ends at y 70,
    // leaving 14 px below it.
    void resized() override
    {
        label.setBounds (12, 8, getWidth() - 24, 20);
        tempo->setBounds (12, 36, 180, 34);
    }

private:
    juce::Label label { {}, "SET TEMPO" };
    std::unique_ptr<juce::Slider> tempo = tempoBox ("Tempo");
};

// Shows a call-out box pointing at a button, with the sheet itself as the box's parent instead of
// the desktop. The box refers to content without owning it, so the sheet holds both.
class CallOutSheet : public juce::Component
{
public:
    CallOutSheet()
    {
        setSize (520, 300);  // the box places itself inside its parent's bounds as they are now
        target.setBounds (40, 200, 96, 36);
        addAndMakeVisible (target);
        // The target must have its bounds by now, since they are read once here. It spans y 200 to
        // 236, which leaves 64 px below it in the 300 px sheet, less than the content's height of
        // 84, and 200 px above.
        box = std::make_unique<juce::CallOutBox> (content, target.getBounds(), this);
    }
    // The box goes while content is still alive. Declaring box after content gives the same order
    // for the members.
    ~CallOutSheet() override { box.reset(); }

private:
    juce::TextButton target { "TEMPO" };
    CallOutContent content;
    std::unique_ptr<juce::CallOutBox> box;
};

// Framework widgets re-coloured by the look: label, combo box and a tooltip.
class FrameworkSheet : public juce::Component
{
public:
    // Fills the widgets but sets no size, so they get their places in resized() once the sheet is
    // given its bounds. The look is kept because paint() calls it by hand.
    explicit FrameworkSheet (InstrumentLook& l) : look (l)
    {
        label.setFont (Theme::font (12.0f, true));
        addAndMakeVisible (label);
        // Ids count up from 1, because a combo box uses 0 for no selection. Id 3 is therefore "MIN
        // PENTA".
        combo.addItemList ({ "MINOR", "MAJOR", "MIN PENTA", "DORIAN", "LYDIAN" }, 1);
        combo.setSelectedId (3, juce::dontSendNotification);
        addAndMakeVisible (combo);
        disabledCombo.addItem ("LINKED", 1);
        disabledCombo.setSelectedId (1, juce::dontSendNotification);
        disabledCombo.setEnabled (false);
        addAndMakeVisible (disabledCombo);
    }
    // paint() repeats these x positions and widths for its captions, so move both together. The
    // combo boxes end at y 70 and the captions start at 74.
    void resized() override
    {
        label.setBounds (16, 16, 200, 20);
        combo.setBounds (16, 40, 200, 30);
        disabledCombo.setBounds (232, 40, 140, 30);
    }
    void paint (juce::Graphics& g) override
    {
        g.setColour (Theme::muted);
        g.setFont (Theme::font (11.0f, false));
        g.drawText ("combo box", 16, 74, 200, 14, juce::Justification::centredLeft);
        g.drawText ("disabled", 232, 74, 140, 14, juce::Justification::centredLeft);
        g.drawText ("tooltip", 400, 74, 200, 14, juce::Justification::centredLeft);
        juce::Graphics::ScopedSaveState save (g);
        // drawTooltip draws from the origin at the given size, so the origin is moved to place the
        // tooltip at x 400 to 540, y 40 to 68. The saved state undoes the move when paint() ends.
        g.setOrigin (400, 40);
        look.drawTooltip (g, "Undo (Command-Z)", 140, 28);
    }

private:
    InstrumentLook& look;
    juce::Label label { {}, "SCALE" };
    juce::ComboBox combo, disabledCombo;
};
}

GALLERY_VIEW ("look-text-buttons", GallerySize::natural (1010, 590))
{
    auto board = std::make_unique<GalleryBoard> ("Text buttons: every state x the three properties");
    // setUp runs once per state on a new button, so it must give the same result each time it is
    // called.
    struct Row { const char* heading; const char* text; ButtonSetUp setUp; };
    // buttonAccent takes the colour and whether the button is primary; the other properties are
    // set by name on the button itself.
    const Row rows[] {
        { "no colour of its own (mint accent), no properties", "SOURCE", [] (juce::TextButton&) {} },
        { "Theme::buttonAccent coral, not primary", "RANDOM", [] (juce::TextButton& b) { Theme::buttonAccent (b, Theme::coral, false); } },
        { "primaryAccent (buttonAccent fx, primary)", "CAPTURE", [] (juce::TextButton& b) { Theme::buttonAccent (b, Theme::fx, true); } },
        { "workspaceTab, not primary (mixer)", "GRAINS", [] (juce::TextButton& b)
          { Theme::buttonAccent (b, Theme::mixer, false); b.getProperties().set ("workspaceTab", true); } },
        { "workspaceTab + primaryAccent: a section tab (ASTERISM colour)", "ASTERISM", [] (juce::TextButton& b)
          { Theme::buttonAccent (b, Theme::pageColours[1], true); b.getProperties().set ("workspaceTab", true); } },
        { "playhead (drums)", "5", [] (juce::TextButton& b)
          { Theme::buttonAccent (b, Theme::drums, false); b.getProperties().set ("playhead", true); } },
    };
    for (auto& row : rows)
    {
        board->startRow (row.heading);
        for (auto& state : buttonStates)
            board->add (state.caption, textButton (context.look, row.text, row.setUp, state.flags), 106, 34);
    }
    return board;
}

GALLERY_VIEW ("look-sliders", GallerySize::natural (900, 520))
{
    auto board = std::make_unique<GalleryBoard> ("Sliders");
    // Values at both ends and between them show the whole sweep of the dial.
    board->startRow ("rotary 96 x 96 at 0, 0.35 and 1, with a transparent fill (mint), with the dial's value box, disabled");
    board->add ("0", rotary (0.0, Theme::mint, juce::Slider::NoTextBox), 96, 96);
    board->add ("0.35", rotary (0.35, Theme::mint, juce::Slider::NoTextBox), 96, 96);
    board->add ("1", rotary (1.0, Theme::coral, juce::Slider::NoTextBox), 96, 96);
    board->add ("transparent fill", rotary (0.6, juce::Colours::transparentBlack, juce::Slider::NoTextBox), 96, 96);
    // The cell is taller than the others to make room for the box: 120 - 21 leaves 99 px for the
    // dial.
    board->add ("value box", rotary (0.55, Theme::fx, juce::Slider::TextBoxBelow), 96, 120);
    // add returns a reference to what was added, which allows a change after ownership has moved
    // to the board.
    board->add ("disabled", rotary (0.4, Theme::mint, juce::Slider::NoTextBox), 96, 96).setEnabled (false);

    // Value and colour stay the same across this row, so size is the only difference.
    board->startRow ("small rotary: radius floor of 5 below 26 px");
    board->add ("56", rotary (0.5, Theme::drums, juce::Slider::NoTextBox), 56, 56);
    board->add ("40", rotary (0.5, Theme::drums, juce::Slider::NoTextBox), 40, 40);
    board->add ("26", rotary (0.5, Theme::drums, juce::Slider::NoTextBox), 26, 26);
    board->add ("20", rotary (0.5, Theme::drums, juce::Slider::NoTextBox), 20, 20);

    board->startRow ("linear horizontal and vertical");
    board->add ("0.3", linear (juce::Slider::LinearHorizontal, 0.3, Theme::mint, true), 200, 30);
    board->add ("0.8", linear (juce::Slider::LinearHorizontal, 0.8, Theme::coral, true), 200, 30);
    board->add ("disabled", linear (juce::Slider::LinearHorizontal, 0.5, Theme::mint, false), 200, 30);
    // Vertical sliders swap the proportions, narrow and tall, so this row is 120 px high where the
    // horizontal ones need 30.
    board->add ("vertical", linear (juce::Slider::LinearVertical, 0.7, Theme::blue, true), 30, 120);
    board->add ("disabled", linear (juce::Slider::LinearVertical, 0.4, Theme::blue, false), 30, 120);
    return board;
}

GALLERY_VIEW ("look-tempo", GallerySize::natural (760, 200))
{
    auto board = std::make_unique<GalleryBoard> ("Tempo box and +/- buttons");
    board->startRow ("slider named \"Tempo\" (16 pt editable box) and \"tempo\" (13 pt)");
    // The two sliders differ only in the case of the first letter of their name, which shows that
    // the look's match on the name is case-sensitive.
    board->add ("Tempo", tempoBox ("Tempo"), 180, 34);
    board->add ("tempo", tempoBox ("tempo"), 180, 34);
    auto readout = std::make_unique<juce::TextButton> ("72 BPM");
    // The constructor uses its argument as both text and name. setName replaces the name alone, so
    // the button still reads "72 BPM".
    readout->setName ("Tempo readout");
    board->add ("button \"Tempo readout\" (22 pt)", std::move (readout), 150, 44);
    auto plain = std::make_unique<juce::TextButton> ("72 BPM");
    plain->setName ("tempo readout");
    board->add ("button \"tempo readout\"", std::move (plain), 150, 44);
    return board;
}

// The natural size repeats the size the sheet sets for itself; keep the two equal.
GALLERY_VIEW ("look-call-out", GallerySize::natural (520, 300)) { return std::make_unique<CallOutSheet>(); }
GALLERY_VIEW ("look-framework", GallerySize::natural (620, 110)) { return std::make_unique<FrameworkSheet> (context.look); }
