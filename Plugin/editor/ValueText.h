// How the interface writes a parameter's value as text and reads a typed text back: the value
// boxes of every dial, the faders' decibels and the meters' scale.
#pragma once

#include <JuceHeader.h>

#include <cstdint>

struct ValueText
{
    ValueText() = delete;

    // The text family of a parameter, decided once from its id and its parameter when a control
    // is built; the value boxes then only format.
    enum class Kind : uint8_t
    {
        level,         // linear gain shown in dB, "-inf dB" at silence
        pan,           // "C", "50 L", "30 R"
        semitones,     // 1 decimal + " st"
        multiple,      // 2 decimals + " x"
        tempo,         // whole BPM
        milliseconds,  // whole ms, seconds from 1000 ms on
        seconds,       // 1 decimal + " s"
        frequency,     // Hz in general format, kHz with 1 decimal from 1000 Hz on
        decibels,      // 1 decimal + " dB"
        integer,       // general format
        percent,       // whole percent + " %"
        ratio,         // 1 decimal + ":1"
        plain          // 2 decimals below 10, general format above
    };

    struct Format
    {
        Kind kind = Kind::plain;
        bool typedAsPercent = false;  // a plain number typed into the box is a percentage
    };

    static Format formatFor (const juce::String& parameterId, const juce::RangedAudioParameter& parameter);
    static juce::String toText (Format, double value);
    // The result is in the parameter's own units; the slider limits it to the range.
    static double fromText (Format, const juce::String& text);

    // The number at the start of a text (leading blanks skipped, anything after it ignored), 0
    // without one. Only digits are read, so no text yields NaN; a huge exponent yields infinity,
    // which the slider's range limits.
    static double leadingNumber (const juce::String& text);

    // Levels: 20 log10 of the linear value with 1 decimal and " dB", "-inf dB" up to 0.00001;
    // typed text with "inf" in any case is silence, anything else 10^(number / 20).
    static juce::String levelText (double level);
    static double levelFromText (const juce::String& text);

    // A linear level on the meters' 60 dB scale: 0 for silence, 1 at 0 dBFS and above.
    static float meterFraction (float level);
};
