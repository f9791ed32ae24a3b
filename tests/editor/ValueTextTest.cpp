// Value texts of the dials and typed values read back, one table per direction; the meters' scale.
#include "editor/ValueText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/OrvelProcessor.h"

namespace
{
ValueText::Format formatOf (OrvelProcessor& processor, const char* id)
{
    auto* parameter = processor.parameters.getParameter (id);
    if (parameter == nullptr)
    {
        ADD_FAILURE() << "no parameter " << id;
        return {};
    }
    return ValueText::formatFor (id, *parameter);
}
}

TEST (ValueText, ValueToTextFirstMatchingRowWins)
{
    struct Case { const char* id; double value; const char* text; };
    const Case cases[] {
        // Levels in dB; "gain" is 0..1 but reads in dB, not percent.
        { "grainVolume", 0.0, "-inf dB" },
        { "padVolume", 0.00001, "-inf dB" },
        { "drumVolume", 0.000011, "-99.2 dB" },
        { "grainVolume", 1.0, "0.0 dB" },
        { "gain", 0.5, "-6.0 dB" },
        { "bassLevel", 0.1, "-20.0 dB" },
        // Pan: centre below 0.005, whole percent halves away from zero.
        { "grainPan", -0.004, "C" },
        { "bassPan", -0.5, "50 L" },
        { "grainPan", 0.125, "13 R" },
        { "kickTune", -3.0, "-3.0 st" },
        { "designGrain1Tune", 3.0, "3.0 st" },  // an integer parameter, but the suffix row comes first
        { "kickRing", 0.5, "0.50 x" },
        { "drumWidth", 1.0, "1.00 x" },
        { "tempo", 72.5, "73 BPM" },
        { "tempo", 72.49, "72 BPM" },
        // Milliseconds, seconds from 1000 on.
        { "size", 999.6, "1000 ms" },
        { "size", 1000.0, "1.00 s" },
        { "compRelease", 250.0, "250 ms" },
        { "bassGlide", 1234.0, "1.23 s" },
        { "orbRelease", 3.0, "3.0 s" },
        // Frequencies: general format in Hz, one decimal in kHz.
        { "highpass", 1000.0, "1.0 kHz" },
        { "highpass", 437.25, "437.25 Hz" },
        { "grainHP", 20.0, "20 Hz" },
        { "padLP", 12500.0, "12.5 kHz" },
        { "cutoff", 999.0, "999 Hz" },
        { "lowDb", -3.5, "-3.5 dB" },
        { "threshold", -24.0, "-24.0 dB" },
        { "outputTrim", 6.0, "6.0 dB" },
        { "balls", 4.0, "4" },
        { "euclidRotate", 17.0, "17" },
        // Percent: the 0..1 range, and the three sends whose range is not 0..1.
        { "drift", 0.555, "56 %" },
        { "drift", 0.125, "13 %" },
        { "textureTrimA", 1.0, "100 %" },
        { "delay", 0.15, "15 %" },
        { "feedback", 0.85, "85 %" },
        { "shimmerFeedback", 0.4, "40 %" },
        { "pitch", 7.0, "7.0 st" },
        { "shimmerShift2", -12.0, "-12.0 st" },
        { "ratio", 4.0, "4.0:1" },
        // Anything else: two decimals under 10, general format from 10 on.
        { "rotation", 5.5, "5.50" },
        { "rotation", -7.25, "-7.25" },
        { "rotation", 28.0, "28" },
        { "rotation", -28.125, "-28.125" },
    };

    OrvelProcessor processor;
    for (const auto& c : cases)
        EXPECT_EQ (ValueText::toText (formatOf (processor, c.id), c.value), c.text) << c.id << " at " << c.value;
}

TEST (ValueText, TypedTextToValue)
{
    struct Case { const char* id; const char* text; double value; };
    const Case cases[] {
        { "grainVolume", "-inf", 0.0 },
        { "gain", "INF", 0.0 },
        { "padVolume", "-6", 0.50118723 },
        { "bassLevel", " -6 dB", 0.50118723 },
        { "grainVolume", "0", 1.0 },
        { "grainPan", "30 r", 0.3 },
        { "grainPan", "c", 0.0 },
        { "grainPan", "  C ", 0.0 },
        { "bassPan", "-50 l", -0.5 },
        { "grainPan", "0.3", 0.3 },  // a bare number is taken as it is
        { "grainPan", "-2", -2.0 },  // and left for the slider to limit
        // A plain number in a 0..1 dial or one of the three sends is a percentage.
        { "drift", "40", 0.4 },
        { "drift", "40%", 0.4 },
        { "delay", "15", 0.15 },
        { "feedback", "35 %", 0.35 },
        { "compRelease", "1.2 s", 1200.0 },
        { "compRelease", "1.2 S", 1.2 },  // only a lower-case s after a space means seconds
        { "compRelease", "250", 250.0 },
        { "orbRelease", "2 s", 2.0 },     // already in seconds
        { "lowpass", "2 kHz", 2000.0 },
        { "lowpass", "2KHZ", 2000.0 },
        { "highpass", "1.5 khz", 1500.0 },
        { "tempo", "  96 bpm", 96.0 },
        { "tempo", "", 0.0 },
        { "tempo", "fast", 0.0 },
        { "rotation", "-12.5", -12.5 },
        { "rotation", "+3", 3.0 },
        { "rotation", ".5", 0.5 },
        { "rotation", "1e2", 100.0 },
        { "rotation", "2e", 2.0 },
        { "rotation", "nan", 0.0 },
    };

    OrvelProcessor processor;
    for (const auto& c : cases)
        EXPECT_NEAR (ValueText::fromText (formatOf (processor, c.id), c.text), c.value, 1.0e-7) << c.id << " \"" << c.text << "\"";
}

TEST (ValueText, NoTypedTextYieldsNaN)
{
    for (auto* text : { "nan", "NaN dB", "inf", "-inf", "1e999", "-1e999", "0x1p3", "--4", "1e-999" })
        EXPECT_FALSE (std::isnan (ValueText::leadingNumber (text))) << text;
    EXPECT_EQ (ValueText::leadingNumber ("1e999"), std::numeric_limits<double>::infinity());
    EXPECT_EQ (ValueText::leadingNumber ("0x1p3"), 0.0);
}

// fraction = clamp ((20 log10 level + 60) / 60, 0, 1); nothing for silence or a broken level.
TEST (ValueText, MeterFractionOnA60DecibelScale)
{
    struct Case { float level, fraction; };
    const Case cases[] { { 0.0f, 0.0f }, { -0.5f, 0.0f }, { 0.00001f, 0.0f }, { 0.001f, 0.0f }, { 0.01f, 1.0f / 3.0f },
                         { 0.1f, 2.0f / 3.0f }, { 1.0f, 1.0f }, { 4.0f, 1.0f },
                         { std::numeric_limits<float>::quiet_NaN(), 0.0f } };
    for (auto& c : cases)
        EXPECT_NEAR (ValueText::meterFraction (c.level), c.fraction, 1.0e-6f) << c.level;
}
