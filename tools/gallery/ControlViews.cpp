// Gallery views of the parameter-bound controls, the mixer strips, the master strip and its
// output call-out.
#include "Gallery.h"
#include "GalleryBoard.h"

#include "core/OrvelProcessor.h"
#include "editor/ChannelStrip.h"
#include "editor/Choice.h"
#include "editor/Dial.h"
#include "editor/OrvelMasterStrip.h"
#include "editor/Switch.h"
#include "editor/Theme.h"

namespace
{
// A processor of the view's own, so the values a view sets never reach another view.
struct OwnProcessor
{
    // As a base-class member it is built before a derived view's controls and destroyed after
    // them, so controls bound to its parameters never outlive it.
    OrvelProcessor processor;

    // Takes the value in the parameter's own units, such as 72.5 for the tempo, and converts it to
    // the 0 to 1 range that setValueNotifyingHost() expects. An id with no parameter is ignored,
    // so a misspelt one leaves the view on its default without an error.
    void set (const char* id, float value)
    {
        if (auto* parameter = processor.parameters.getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
};

// Three rows on one board: two of ten dials each, then one of special states. The board is a
// member and the processor a base, so the widgets go first at destruction.
class DialSheet : public juce::Component, private OwnProcessor
{
public:
    DialSheet()
    {
        struct Family { const char* id; float value; const char* caption; juce::Colour accent; };
        // The position in this array decides the row: entries 0 to 9 go under the first heading
        // and 10 to 19 under the second. Inserting an entry shifts the later ones, so the loop
        // bounds and the heading texts must change with it.
        const Family families[] {
            { "grainVolume", 0.5f, "LEVEL", Theme::mixer },     { "padVolume", 0.0f, "SILENT", Theme::mixer },
            { "grainPan", -0.5f, "PAN", Theme::coral },         { "bassPan", 0.003f, "CENTRE", Theme::coral },
            { "kickTune", -3.0f, "TUNE", Theme::drums },        { "kickRing", 0.5f, "RING", Theme::drums },
            { "tempo", 72.5f, "TEMPO", Theme::phrase },         { "size", 999.6f, "GRAIN MS", Theme::mint },
            { "delayTime", 1250.0f, "DELAY S", Theme::fx },     { "orbRelease", 3.0f, "RELEASE", Theme::blue },
            { "highpass", 437.25f, "HIGHPASS", Theme::fx },     { "lowpass", 12500.0f, "LOWPASS", Theme::fx },
            { "lowDb", -3.5f, "LOW", Theme::fx },               { "balls", 4.0f, "BALLS", Theme::blue },
            { "drift", 0.555f, "DRIFT", Theme::mint },          { "feedback", 0.35f, "FEEDBACK", Theme::fx },
            { "pitch", 7.0f, "PITCH", Theme::mint },            { "ratio", 4.0f, "RATIO", Theme::fx },
            { "rotation", 28.0f, "ROTATION", Theme::blue },     { "gravity", 5.5f, "GRAVITY", Theme::blue },
        };
        // All the values are in place before the first dial is built.
        for (auto& family : families)
            set (family.id, family.value);

        board.startRow ("value texts: dB, -inf, pan, centre, semitones, multiples, BPM (72.5), ms (999.6), s, seconds");
        // Ten cells are as many as the sheet's width holds: each takes 100 plus a gap of 14, so
        // the last starts at 16 + 9 * 114 = 1042 and ends at 1142 of 1180.
        for (int i = 0; i < 10; ++i)
            addDial (families[i].id, families[i].caption, families[i].accent);
        board.startRow ("Hz (437.25), kHz, dB, whole numbers, percent (0.555, feedback 0.35 of 0.85), st, ratio, plain");
        for (int i = 10; i < 20; ++i)
            addDial (families[i].id, families[i].caption, families[i].accent);

        board.startRow ("disabled dial; switches off, on and disabled; a choice list closed");
        // The board hands back the concrete widget, which lets the state be changed after it is
        // placed. No value is set for this parameter, so the dial shows its default.
        addDial ("bloom", "DISABLED", Theme::mint).setEnabled (false);
        set ("freeze", 0.0f);
        board.add ("off", std::make_unique<Switch> (processor, "freeze", "FREEZE"), 110, 34);
        set ("grainMute", 1.0f);
        auto& mute = board.add ("on (mute)", std::make_unique<Switch> (processor, "grainMute", "MUTE"), 110, 34);
        Theme::buttonAccent (mute, Theme::alert, false);
        set ("grainSolo", 1.0f);
        auto& solo = board.add ("on (solo, primary)", std::make_unique<Switch> (processor, "grainSolo", "SOLO"), 110, 34);
        Theme::buttonAccent (solo, Theme::channelColours[0], true);
        board.add ("disabled", std::make_unique<Switch> (processor, "tapeOn", "TAPE"), 110, 34).setEnabled (false);
        set ("scale", 3.0f);
        board.add ("choice", std::make_unique<Choice> (processor, "scale", "SCALE"), 200, 62);

        addAndMakeVisible (board);
    }

    void resized() override { board.setBounds (getLocalBounds()); }

private:
    // The parameter id is also the text under the cell, so a reader of the sheet can tell which
    // parameter each dial is bound to.
    Dial& addDial (const char* id, const char* caption, juce::Colour accent)
    {
        return board.add (id, std::make_unique<Dial> (processor, id, caption, "", accent), 100, 130);
    }

    GalleryBoard board { "Dials, switches and lists" };
};

// The editor with a control placed where a page would put it.
class EditorScene : public juce::Component, protected OwnProcessor
{
public:
    // The processor sits in a base class and is therefore ready when createEditor() runs here. The
    // returned pointer is owned by the scene.
    explicit EditorScene (GalleryContext& context) : editor (processor.createEditor())
    {
        // The size comes from the context because derived constructors place controls by
        // getWidth() and getHeight(), while render() sets the bounds only after the builder has
        // returned. This call already runs resized(), which uses the editor, so the editor has to
        // exist by now.
        setBounds (context.bounds);
        addAndMakeVisible (*editor);
        editor->setBounds (getLocalBounds());
    }

    ~EditorScene() override { controls.clear(); }  // before the editor they sit in

    void resized() override { editor->setBounds (getLocalBounds()); }

    // Puts the control in the editor's coordinates and keeps it alive in `controls`; the editor is
    // only its parent. The reference is taken before the pointer is moved and stays valid until
    // the destructor clears the list.
    template <typename Control>
    Control& place (std::unique_ptr<Control> control, juce::Rectangle<int> bounds)
    {
        auto& ref = *control;
        control->setBounds (bounds);
        editor->addAndMakeVisible (ref);
        controls.push_back (std::move (control));
        return ref;
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::vector<std::unique_ptr<juce::Component>> controls;
};

// One closed list near the top right and one opened near the bottom left. Both positions are
// measured from the editor's edges, so they hold at either size: the open list starts at y 600 in
// the 800 high editor and at y 400 in the 600 high one.
class ChoiceScene : public EditorScene
{
public:
    explicit ChoiceScene (GalleryContext& context) : EditorScene (context)
    {
        set ("textureType", 29.0f);
        set ("root", 9.0f);
        place (std::make_unique<Choice> (processor, "root", "KEY"), { getWidth() - 200, 120, 160, 60 });
        auto& texture = place (std::make_unique<Choice> (processor, "textureType", "ATMOSPHERE A"), { 40, getHeight() - 200, 240, 60 });
        // Opened last, when the list already has its value, its bounds and its parent.
        texture.box.showPopup();
    }
};

// The same mix settings serve two views: with `withOutput` false the channel strips stand above
// the master strip, with true the master strip is alone and its output button is pressed.
class StripScene : public EditorScene
{
public:
    explicit StripScene (GalleryContext& context, bool withOutput) : EditorScene (context)
    {
        set ("drift", 0.35f);
        set ("bloom", 0.6f);
        set ("space", 0.8f);
        // These are readings rather than parameters, so they are written straight to the
        // processor's fields instead of through set().
        processor.outputPeakLeft = 0.42f;
        processor.outputPeakRight = 0.99f;
        processor.cpuLoad = 12.34f;

        // Names and levels are indexed by channel number, as the processor's mixer id tables are,
        // and not by position on the page. Keep the arrays in step with each other.
        const char* names[] { "GRAINS", "ASTERISM", "PAD", "ATMOSPHERE", "INPUT", "FX RETURN", "BASS", "DRUMS" };
        // Meters: silence, quiet, mid, loud, a full-scale peak.
        const float rms[] { 0.0f, 0.01f, 0.1f, 0.3f, 0.0f, 0.05f, 0.5f, 0.7f };
        const float peaks[] { 0.0f, 0.03f, 0.25f, 0.6f, 0.0f, 0.2f, 0.9f, 1.0f };
        set ("asterMute", 1.0f);
        set ("bassSolo", 1.0f);
        set ("padPan", -0.4f);
        // Gain is linear here: 10^(-18 / 20) = 0.12589.
        set ("padVolume", 0.12589254f);  // -18 dB at half travel
        set ("textureVolume", 0.5f);
        set ("bassLevel", 0.8f);
        set ("inputVolume", 1.0f);
        set ("drumInputTrim", 3.0f);
        set ("padInputTrim", -4.5f);
        // As the MIXER page places them: 131 x 364 from y 152 of a surface at least 1140 wide
        // (narrower editors scroll it), in the page's channel order.
        const int order[] { 0, 1, 2, 6, 7, 3, 4, 5 };
        const int W = getWidth(), H = getHeight();
        // The second condition skips the whole loop in the output view.
        for (int k = 0; k < 8 && ! withOutput; ++k)
        {
            // `k` is the place from the left and `i` the channel shown there. At k = 3 the channel
            // is 6, BASS, and its strip starts at 16 + 3 * 139 = 433, the step being the width of
            // 131 plus a gap of 8. The bottom edge, 152 + 364 = 516, stays above the master strip,
            // which starts at 536 in the 600 high editor.
            const int i = order[k];
            auto& strip = place (std::make_unique<ChannelStrip> (processor, i, names[i], OrvelProcessor::mixerVolumeIds[i],
                                                                 OrvelProcessor::mixerPanIds[i], OrvelProcessor::mixerSendIds[i],
                                                                 OrvelProcessor::mixerMuteIds[i], OrvelProcessor::mixerSoloIds[i],
                                                                 Theme::channelColours[(size_t) i]),
                                 { 16 + k * 139, 152, 131, 364 });
            strip.rms = rms[i];
            strip.peak = peaks[i];
        }

        auto& master = place (std::make_unique<OrvelMasterStrip> (processor), { 0, H - 64, W, 64 });
        master.refreshSceneControls();
        // triggerClick() posts the click as a message, so it is handled while render() pumps
        // messages, not inside this constructor. Without that pumping the picture would show the
        // button unpressed.
        if (withOutput)
            master.outputButton.triggerClick();
    }
};
}

// The third row's captions end at y 590, so another row needs a taller sheet.
GALLERY_VIEW ("controls-dials", GallerySize::natural (1180, 600)) { return std::make_unique<DialSheet>(); }
GALLERY_VIEW ("controls-choice-open", GallerySize::editor()) { return std::make_unique<ChoiceScene> (context); }
// An editor-sized view is built afresh for each size, so its processor and settings start over
// every time.
GALLERY_VIEW ("mixer-strips", GallerySize::editor()) { return std::make_unique<StripScene> (context, false); }
GALLERY_VIEW ("master-strip-output", GallerySize::editor()) { return std::make_unique<StripScene> (context, true); }
