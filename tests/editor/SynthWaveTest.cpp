// Synth wave: drag targets by shape, one undo step per drag with the designer switched on
// inside it, and a picture that depends only on the shown oscillator's shape settings.
#include "core/OrvelProcessor.h"
#include "editor/OrvelSynthWave.h"
#include "editor/Theme.h"
#include "engine/SynthDesigner.h"
#include "PaintProbe.h"
#include "TestSupport.h"
#include "WindowDriver.h"

namespace
{
using testing_support::plainValue;
using testing_support::setPlain;

const char* oscId (int layer, int osc, int field) { return SynthDesigner::oscIds[layer][osc][field]; }

float normalised (OrvelProcessor& processor, const char* id) { return processor.parameters.getParameter (id)->getValue(); }

void setNormalised (OrvelProcessor& processor, const char* id, float v)
{
    processor.parameters.getParameter (id)->setValueNotifyingHost (v);
}

// The smallest and largest normalised value one parameter passes through.
struct Sweep : juce::AudioProcessorParameter::Listener
{
    explicit Sweep (juce::RangedAudioParameter& p) : parameter (p) { parameter.addListener (this); }
    ~Sweep() override { parameter.removeListener (this); }
    void parameterValueChanged (int, float v) override
    {
        lowest = std::min (lowest, v);
        highest = std::max (highest, v);
    }
    void parameterGestureChanged (int, bool) override {}
    juce::RangedAudioParameter& parameter;
    float lowest = 2.0f, highest = -1.0f;
};

struct WaveScene
{
    WaveScene()
    {
        wave.setBounds (0, 0, 428, 180);  // drawn span 14 .. 414
        window.top.addAndMakeVisible (wave);
    }
    OrvelProcessor processor;
    window_driver::Window window { 428, 180 };
    OrvelSynthWave wave { processor };
};
}

// Each shape's caption and dragged field; a press at the drawn area's right edge writes the
// field's maximum as one step "Shape oscillator", switching the layer to its designer voice.
TEST (SynthWave, PressSetsTheFieldOfTheShape)
{
    struct Case { int shape; const char* caption; int field; };
    const Case cases[] {
        { SynthDesigner::saw, "WAVEFORM PREVIEW", -1 },
        { SynthDesigner::pulse, "DRAG FOR PULSE WIDTH", SynthDesigner::fieldWidth },
        { SynthDesigner::triangle, "WAVEFORM PREVIEW", -1 },
        { SynthDesigner::sine, "WAVEFORM PREVIEW", -1 },
        { SynthDesigner::wavetable, "DRAG TO SCAN WAVETABLE", SynthDesigner::fieldPosition },
        { SynthDesigner::supersaw, "DRAG FOR SWARM DETUNE", SynthDesigner::fieldDetune },
        { SynthDesigner::ring, "WAVEFORM PREVIEW", -1 },
        { SynthDesigner::organ, "WAVEFORM PREVIEW", -1 },
        { SynthDesigner::wavefold, "DRAG FOR WAVEFOLD", SynthDesigner::fieldWarp },
        { SynthDesigner::fm, "DRAG FOR FM DEPTH", SynthDesigner::fieldWarp },
    };
    WaveScene scene;
    REQUIRE_WINDOW (scene);
    auto& processor = scene.processor;
    scene.wave.layer = 2;  // PAD: "padType" 9 is its designer voice
    scene.wave.oscillator = 1;
    const int fields[] { SynthDesigner::fieldWidth, SynthDesigner::fieldPosition, SynthDesigner::fieldDetune,
                         SynthDesigner::fieldWarp };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.caption);
        setPlain (processor, oscId (2, 1, SynthDesigner::fieldShape), (float) c.shape);
        for (int f : fields)
            setNormalised (processor, oscId (2, 1, f), 0.0f);
        setPlain (processor, "padType", 2.0f);
        processor.undoStack.clear();
        EXPECT_EQ (OrvelSynthWave::caption (c.shape), c.caption);

        scene.window.click (scene.wave, juce::Point<int> (414, 90));
        EXPECT_FALSE (scene.wave.dragging);
        for (int f : fields)
            EXPECT_NEAR (normalised (processor, oscId (2, 1, f)), f == c.field ? 1.0f : 0.0f, 1.0e-6f) << f;
        if (c.field < 0)
        {
            EXPECT_TRUE (processor.undoStack.empty());
            EXPECT_EQ (plainValue (processor, "padType"), 2.0f);
            continue;
        }
        ASSERT_EQ (processor.undoStack.size(), 1u);
        EXPECT_EQ (processor.undoStack.back().label, "Shape oscillator");
        EXPECT_EQ (plainValue (processor, "padType"), 9.0f);
        EXPECT_EQ (plainValue (processor, "designPadPrevious"), 2.0f);
    }
    EXPECT_EQ (OrvelSynthWave::caption (-1), "WAVEFORM PREVIEW");
    EXPECT_EQ (OrvelSynthWave::caption (10), "WAVEFORM PREVIEW");
}

// A drag from the left edge to the right sweeps the whole range; beyond the edges it holds.
// One undo takes back the width and the switch to the designer together.
TEST (SynthWave, PulseDragIsOneStep)
{
    WaveScene scene;
    REQUIRE_WINDOW (scene);
    auto& processor = scene.processor;
    const char* width = oscId (0, 0, SynthDesigner::fieldWidth);
    setPlain (processor, oscId (0, 0, SynthDesigner::fieldShape), (float) SynthDesigner::pulse);
    setNormalised (processor, width, 0.5f);
    setPlain (processor, "grainSynthOn", 0.0f);
    processor.undoStack.clear();

    Sweep sweep (*processor.parameters.getParameter (width));
    scene.window.drag (scene.wave, { 2, 90 }, { 426, 90 }, 12);
    EXPECT_NEAR (sweep.lowest, 0.0f, 1.0e-6f);
    EXPECT_NEAR (sweep.highest, 1.0f, 1.0e-6f);
    EXPECT_NEAR (normalised (processor, width), 1.0f, 1.0e-6f);
    EXPECT_EQ (plainValue (processor, "grainSynthOn"), 1.0f);
    ASSERT_EQ (processor.undoStack.size(), 1u);
    EXPECT_EQ (processor.undoStack.back().label, "Shape oscillator");

    processor.undo();
    EXPECT_NEAR (normalised (processor, width), 0.5f, 1.0e-6f);
    EXPECT_EQ (plainValue (processor, "grainSynthOn"), 0.0f);

    // Narrower than the two insets: the span counts as 1 px.
    scene.wave.setBounds (0, 0, 20, 180);
    scene.window.click (scene.wave, juce::Point<int> (14, 90));
    EXPECT_NEAR (normalised (processor, width), 0.0f, 1.0e-6f);
    scene.window.click (scene.wave, juce::Point<int> (15, 90));
    EXPECT_NEAR (normalised (processor, width), 1.0f, 1.0e-6f);
}

// The picture is the shown oscillator's cycle at level 1: its level, tuning and pan, and the
// other oscillators, leave it as it was; its own shape settings change it.
TEST (SynthWave, PictureDependsOnlyOnTheShape)
{
    OrvelProcessor processor;
    OrvelSynthWave wave (processor);
    wave.setSize (300, 160);
    wave.layer = 3;
    wave.oscillator = 2;
    const auto id = [] (int field) { return oscId (3, 2, field); };
    setPlain (processor, id (SynthDesigner::fieldShape), (float) SynthDesigner::pulse);
    setPlain (processor, id (SynthDesigner::fieldWidth), 0.3f);
    const auto picture = [&] { return paint_probe::paintComponent (wave, 1.0f, Theme::panel).image; };

    const auto first = picture();
    EXPECT_TRUE (paint_probe::samePixels (first, picture())) << "two paints of the same settings";

    // The oscillator is set to level 0 in the layer, yet its cycle is drawn at level 1: with
    // A = 108 about the centre line at 80, the pulse's two levels lie well above and below it.
    const auto mintRows = [&] (const juce::Image& image, int yFrom, int yTo)
    {
        int count = 0;
        for (int y = yFrom; y <= yTo; ++y)
            for (int x = 14; x <= 286; ++x)
                count += paint_probe::distance (image.getPixelAt (x, y), Theme::mint) < 60 ? 1 : 0;
        return count;
    };
    EXPECT_EQ (normalised (processor, id (SynthDesigner::fieldLevel)), 0.0f);
    EXPECT_GT (mintRows (first, 20, 55), 40);
    EXPECT_GT (mintRows (first, 88, 140), 40);

    for (auto [field, value] : { std::pair { SynthDesigner::fieldLevel, 0.0f }, { SynthDesigner::fieldOctave, 2.0f },
                                 { SynthDesigner::fieldTune, 7.0f }, { SynthDesigner::fieldFine, 30.0f },
                                 { SynthDesigner::fieldPan, -1.0f } })
        setPlain (processor, id (field), value);
    setPlain (processor, oscId (3, 0, SynthDesigner::fieldLevel), 1.0f);
    setPlain (processor, oscId (3, 0, SynthDesigner::fieldShape), (float) SynthDesigner::saw);
    EXPECT_TRUE (paint_probe::samePixels (first, picture())) << "level 0, tuning, pan and another oscillator";

    setPlain (processor, id (SynthDesigner::fieldWidth), 0.7f);
    EXPECT_FALSE (paint_probe::samePixels (first, picture()));
}
