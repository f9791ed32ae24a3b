// Channel strip: layout, the fader's travel and decibel texts, the trim, and the meter's paint.
#include "editor/ChannelStrip.h"
#include "editor/InstrumentLook.h"
#include "editor/Theme.h"
#include "PaintProbe.h"
#include "TestSupport.h"
#include "WindowDriver.h"

#include <memory>

namespace
{
using testing_support::plainValue;
using testing_support::setPlain;
using window_driver::valueBox;

// The strip of channel i as the surface builds it, from the processor's id tables.
std::unique_ptr<ChannelStrip> stripFor (OrvelProcessor& processor, int channel)
{
    // The names follow the same channel order as the processor's id tables, so one index picks
    // matching entries from all of them. It has to stay within 0 to 7: index 5 gives "FX RETURN",
    // and nothing here checks the range.
    const char* names[] { "GRAINS", "ASTERISM", "PAD", "ATMOSPHERE", "INPUT", "FX RETURN", "BASS", "DRUMS" };
    return std::make_unique<ChannelStrip> (processor, channel, names[channel], OrvelProcessor::mixerVolumeIds[channel],
                                           OrvelProcessor::mixerPanIds[channel], OrvelProcessor::mixerSendIds[channel],
                                           OrvelProcessor::mixerMuteIds[channel], OrvelProcessor::mixerSoloIds[channel],
                                           Theme::channelColours[(size_t) channel]);
}

}

TEST (ChannelStrip, BuildsTheChannelsControls)
{
    OrvelProcessor processor;
    auto grains = stripFor (processor, 0);
    EXPECT_EQ (grains->panDial.slider.getComponentID(), "grainPan");
    // Asserted rather than expected because the next lines dereference the pointer, which is null
    // on a strip without a send.
    ASSERT_NE (grains->sendDial, nullptr);
    EXPECT_EQ (grains->sendDial->slider.getComponentID(), "grainSend");
    EXPECT_EQ (grains->sendDial->label.getText(), "FX SEND");
    EXPECT_EQ (grains->muteSwitch.getName(), "GRAINS mute");
    EXPECT_EQ (grains->soloSwitch.getName(), "GRAINS solo");
    EXPECT_EQ (grains->fader.getName(), "GRAINS level");
    EXPECT_EQ (grains->trim.getName(), "GRAINS trim");
    EXPECT_EQ (grains->fader.getTooltip(), "Channel fader. Type a dB value for precise changes.");

    // -4.5 is exact in binary, so the float parameter and the slider's double can be compared
    // without a tolerance.
    setPlain (processor, "grainInputTrim", -4.5f);
    EXPECT_DOUBLE_EQ (grains->trim.getValue(), -4.5) << "the trim is the channel's entry of the trim table";

    EXPECT_EQ (stripFor (processor, 4)->fader.getTooltip(),
               "Direct monitor level. Input trim adjusts the full dry path, including Dry/Wet.");
    auto fxReturn = stripFor (processor, 5);
    EXPECT_EQ (fxReturn->sendDial, nullptr);
    // Without a send the children left are pan, trim, fader, mute and solo; a hidden or empty send
    // dial would raise the count.
    EXPECT_EQ (fxReturn->getNumChildComponents(), 5);
}

// a = (w - 16) / 2, b = (w - 30) / 2; 131 x 364 is the surface's strip at its full size.
TEST (ChannelStrip, LayoutTable)
{
    struct Case { int w, h; juce::Rectangle<int> pan, send, trim, fader, mute, solo; };
    // Worked for 131 x 364: a = 57 puts the send at 8 + 57 = 65, and b = 50 puts solo at 20 + 50 =
    // 70. The fader is w - 62 by h - 236, so 69 x 128. At 20 x 200 those differences go negative
    // and the sizes stop at 0, yet solo still sits at 20 + b = 15 because b is -5 there.
    const Case cases[] {
        { 131, 364, { 8, 40, 57, 86 }, { 65, 40, 57, 86 }, { 10, 143, 111, 24 }, { 20, 172, 69, 128 }, { 10, 326, 50, 26 }, { 70, 326, 50, 26 } },
        { 78, 300, { 8, 40, 31, 86 }, { 39, 40, 31, 86 }, { 10, 143, 58, 24 }, { 20, 172, 16, 64 }, { 10, 262, 24, 26 }, { 44, 262, 24, 26 } },
        { 20, 200, { 8, 40, 2, 86 }, { 10, 40, 2, 86 }, { 10, 143, 0, 24 }, { 20, 172, 0, 0 }, { 10, 162, 0, 26 }, { 15, 162, 0, 26 } },
    };
    OrvelProcessor processor;
    auto strip = stripFor (processor, 1);
    // One strip is resized through all the cases, so bounds left over from the previous size would
    // show up as a failure.
    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h));
        strip->setSize (c.w, c.h);
        EXPECT_EQ (strip->panDial.getBounds(), c.pan);
        EXPECT_EQ (strip->sendDial->getBounds(), c.send);
        EXPECT_EQ (strip->trim.getBounds(), c.trim);
        EXPECT_EQ (strip->fader.getBounds(), c.fader);
        EXPECT_EQ (strip->muteSwitch.getBounds(), c.mute);
        EXPECT_EQ (strip->soloSwitch.getBounds(), c.solo);
    }
}

// The attachment's own range ignores skew; the fader's must put -18 dB at half travel.
TEST (ChannelStrip, FaderHasMinus18DecibelsAtHalfTravel)
{
    InstrumentLook look;
    OrvelProcessor processor;
    auto strip = stripFor (processor, 2);
    strip->setLookAndFeel (&look);
    strip->setSize (131, 364);
    auto& fader = strip->fader;

    // -18 dB as a gain is 10^(-18/20) = 0.12589254. On an unskewed 0 to 1 range it would sit at
    // about an eighth of the travel instead of half.
    setPlain (processor, "padVolume", 0.12589254f);
    EXPECT_NEAR (fader.getValue(), 0.12589254, 1.0e-7);
    EXPECT_NEAR (fader.valueToProportionOfLength (fader.getValue()), 0.5, 1.0e-6);
    // The pixel positions of both ends are measured rather than assumed, so the midpoint check
    // holds whatever margin the look leaves around the thumb.
    const double top = fader.getPositionOfValue (1.0), bottom = fader.getPositionOfValue (0.0);
    EXPECT_NEAR (fader.getPositionOfValue (0.12589254), (top + bottom) / 2.0, 0.5);
    EXPECT_EQ (valueBox (fader).getText(), "-18.0 dB");

    // A gain of zero has no finite decibel value, so the text needs a case of its own.
    setPlain (processor, "padVolume", 0.0f);
    EXPECT_EQ (valueBox (fader).getText(), "-inf dB");
    strip->setLookAndFeel (nullptr);
}

TEST (ChannelStrip, TypedDecibelsAndResets)
{
    if (! window_driver::hasDisplay())
        GTEST_SKIP() << "needs a display (run under xvfb-run)";
    window_driver::Window window (300, 420);
    // Typed keys go to whatever holds the keyboard focus, so the rest of the test means nothing if
    // the window can't get it.
    ASSERT_TRUE (window.focus());
    InstrumentLook look;
    OrvelProcessor processor;
    auto strip = stripFor (processor, 6);  // BASS: level "bassLevel", trim "bassInputTrim"
    // Set on the window rather than on the strip, which takes over its parent's look once it is
    // added.
    window.top.setLookAndFeel (&look);
    strip->setBounds (10, 10, 131, 364);
    window.top.addAndMakeVisible (*strip);

    const auto type = [&] (juce::Slider& slider, const juce::String& text) { window.typeInto (slider, text); };

    // A bare number is read as decibels: 10^(-6/20) = 0.50118723 reaches the parameter.
    type (strip->fader, "-6");
    EXPECT_NEAR (plainValue (processor, "bassLevel"), 0.50118723f, 1.0e-6f);
    EXPECT_EQ (valueBox (strip->fader).getText(), "-6.0 dB");
    ASSERT_EQ (processor.undoStack.size(), 1u);
    EXPECT_EQ (processor.undoStack.back().label, "Bass level");
    // Capitals are accepted too, and the result is a gain of exactly 0. The fader rests at the
    // bottom from here until the double click at the end.
    type (strip->fader, "-INF");
    EXPECT_FLOAT_EQ (plainValue (processor, "bassLevel"), 0.0f);

    type (strip->trim, "3");
    EXPECT_FLOAT_EQ (plainValue (processor, "bassInputTrim"), 3.0f);
    EXPECT_EQ (valueBox (strip->trim).getText(), "+3.0 dB");
    // The three steps are "-6" and "-INF" on the fader and "3" on the trim.
    EXPECT_EQ (processor.undoStack.size(), 3u) << "each typed value is one step";
    // On the thumb, so the press that starts the double click leaves the value where it is.
    const juce::Point<int> thumb { (int) strip->trim.getPositionOfValue (3.0), strip->trim.getHeight() / 2 };
    window.doubleClick (strip->trim, thumb);
    EXPECT_FLOAT_EQ (plainValue (processor, "bassInputTrim"), 0.0f);
    // Only values above zero carry a sign: 3 reads "+3.0 dB", while the reset value has no plus.
    EXPECT_EQ (valueBox (strip->trim).getText(), "0.0 dB");
    type (strip->trim, "-4.5");
    EXPECT_EQ (valueBox (strip->trim).getText(), "-4.5 dB");

    // The press lands on the thumb again, now at the bottom where "-INF" left it. The expected
    // value goes through convertFrom0to1 because JUCE reports a parameter's default in normalised
    // form.
    window.doubleClick (strip->fader, juce::Point<int> { strip->fader.getWidth() / 2, (int) strip->fader.getPositionOfValue (0.0) });
    EXPECT_FLOAT_EQ (plainValue (processor, "bassLevel"), processor.parameters.getParameter ("bassLevel")->convertFrom0to1 (
                                                              processor.parameters.getParameter ("bassLevel")->getDefaultValue()));
    window.top.removeChildComponent (strip.get());
    // The window is declared before the look and so outlives it; it has to let go of the look
    // while that still exists.
    window.top.setLookAndFeel (nullptr);
}

// The strip's controls keep their pictures between meter repaints; what the parameters move
// must still show at once, as a freshly built strip draws it.
TEST (ChannelStrip, KeptPicturesFollowTheParameters)
{
    InstrumentLook look;
    OrvelProcessor processor;
    // Builds a new strip at the current parameter values and paints it. With a callback, the same
    // strip is painted, changed and painted again, and the second image is returned, so anything
    // kept from the first paint has its chance to show.
    const auto picture = [&] (std::function<void()> between = {})
    {
        auto strip = stripFor (processor, 2);
        strip->setLookAndFeel (&look);
        strip->setSize (131, 364);
        auto image = paint_probe::paintComponent (*strip, 1.0f, Theme::bg).image;
        if (between)
        {
            between();
            image = paint_probe::paintComponent (*strip, 1.0f, Theme::bg).image;
        }
        strip->setLookAndFeel (nullptr);
        return image;
    };

    const auto before = picture();
    const auto after = picture ([&]
    {
        for (auto [id, value] : { std::pair { "padVolume", 0.5f }, { "padInputTrim", 3.0f }, { "padMute", 1.0f },
                                  { "padSolo", 1.0f }, { "padPan", -0.5f } })
            setPlain (processor, id, value);
    });
    // Guards the next check: if the changes drew nothing new, a stale picture would pass as a
    // fresh one.
    EXPECT_FALSE (paint_probe::samePixels (before, after));
    // The processor still holds the changed values, so this picture() call draws them on a strip
    // that has never kept anything.
    EXPECT_TRUE (paint_probe::samePixels (after, picture())) << "a kept picture went stale";
}

TEST (ChannelStrip, WholeDecibelReadOut)
{
    struct Case { float level; const char* text; };
    // Gains up to 0.00001 (-100 dB), negative ones included, read "-inf". Just above it, 0.0000101
    // is -99.9 dB and rounds to "-100"; 0.5 is -6.02 dB and rounds to "-6".
    const Case cases[] { { 0.0f, "-inf" }, { 0.00001f, "-inf" }, { -1.0f, "-inf" }, { 0.0000101f, "-100" },
                         { 1.0f, "0" }, { 0.5f, "-6" }, { 0.1f, "-20" }, { 2.0f, "6" } };
    for (auto& c : cases)
        EXPECT_EQ (ChannelStrip::wholeDecibels (c.level), c.text) << c.level;
}

// At 131 x 364 the meter track is (99, 174, 8, 99); the peak marker (98, y, 10, 2) with
// y = 174 + (1 - p) x 97.
TEST (ChannelStrip, MeterPaint)
{
    OrvelProcessor processor;
    auto strip = stripFor (processor, 0);
    strip->setSize (131, 364);
    const auto colour = Theme::channelColours[0];
    // Levels are written straight into the strip and only its own paint runs, so no child control
    // covers the meter. Drawing at twice the size lets the half-pixel positions below fall cleanly
    // inside one edge or the other.
    const auto paintStrip = [&] (float rms, float peak)
    {
        strip->rms = rms;
        strip->peak = peak;
        return paint_probe::paint (131, 364, 2.0f, Theme::bg, [&] (juce::Graphics& g) { strip->paint (g); });
    };
    const auto track = Theme::line;

    {
        SCOPED_TRACE ("silence: an empty track, no marker");
        const auto canvas = paintStrip (0.0f, 0.0f);
        for (float y : { 176.0f, 220.0f, 270.0f })
            EXPECT_TRUE (paint_probe::near (canvas.at (103.0f, y), track)) << y;
        EXPECT_FALSE (paint_probe::near (canvas.at (98.5f, 174.5f), track)) << "left of the track is the card";
    }
    {
        SCOPED_TRACE ("full-scale peak: a coral marker at the top");
        const auto canvas = paintStrip (0.0f, 1.0f);
        // x 98.5 and 107.5 lie outside the track, which spans 99 to 107, so only the wider marker
        // can colour them. It covers y 174 to 176, and 176.5 is track again.
        EXPECT_TRUE (paint_probe::near (canvas.at (98.5f, 174.5f), Theme::coral));
        EXPECT_TRUE (paint_probe::near (canvas.at (107.5f, 175.5f), Theme::coral));
        EXPECT_TRUE (paint_probe::near (canvas.at (103.0f, 176.5f), track));
    }
    {
        SCOPED_TRACE ("peak 0.5 (-6 dB): a text-coloured marker at y 183.7");
        // The meter spans 60 dB: -6.02 dB gives p = 1 - 6.02 / 60 = 0.90, so y = 174 + 0.10 x 97 =
        // 183.7 and the marker covers 184.5.
        const auto canvas = paintStrip (0.0f, 0.5f);
        EXPECT_TRUE (paint_probe::near (canvas.at (103.0f, 184.5f), Theme::text));
        EXPECT_TRUE (paint_probe::near (canvas.at (103.0f, 174.5f), track));
    }
    {
        SCOPED_TRACE ("rms 0.1 (-20 dB): two thirds filled from y 207 with the channel's gradient");
        // -20 dB on the 60 dB scale fills 2/3 of 99 = 66 pixels, leaving 33 empty: 174 + 33 = 207.
        const auto canvas = paintStrip (0.1f, 0.0f);
        EXPECT_TRUE (paint_probe::near (canvas.at (103.0f, 200.0f), track));
        // The gradient is fixed to the whole track, not to the filled part, so a given height
        // keeps its colour at any level: y 210 is 36 / 99 of the way down.
        const auto top = colour.brighter (0.16f), bottom = colour.darker (0.47f);
        for (float y : { 210.0f, 240.0f, 270.0f })
            EXPECT_TRUE (paint_probe::near (canvas.at (103.0f, y), top.interpolatedWith (bottom, (y - 174.0f) / 99.0f), 6)) << y;
    }
}

TEST (ChannelStrip, EffectsReturnShowsWetBusWhereTheSendWouldBe)
{
    OrvelProcessor processor;
    const auto inkIn = [&] (int channel)
    {
        auto strip = stripFor (processor, channel);
        strip->setSize (131, 364);
        const auto canvas = paint_probe::paint (131, 364, 1.0f, Theme::bg, [&] (juce::Graphics& g) { strip->paint (g); });
        // The area lies inside the send dial's bounds. Child components are not painted here, so
        // ink can come only from the strip itself; its centre is 65 + 32 / 2 = 81, and a negative
        // result means no ink was found.
        return paint_probe::inkCentreY (canvas, { 65, 65, 57, 32 }, Theme::muted, 60);
    };
    EXPECT_NEAR (inkIn (5), 81.0f, 3.0f) << "\"WET BUS\" centred in (65, 65, 57, 32)";
    EXPECT_LT (inkIn (0), 0.0f) << "a strip with a send paints nothing there";
}
