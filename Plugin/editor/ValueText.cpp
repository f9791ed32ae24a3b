/*
 * A Format, derived from a parameter's id, range and class, steers both directions of the
 * conversion. toText() picks the unit and the rounding from its kind; fromText() reads the leading
 * number and then scales it by the unit found in the text or implied by the Format. Levels go
 * through functions of their own because decibels are logarithmic. Nothing is kept between calls
 * except what the caller holds in the Format.
 */
#include "editor/ValueText.h"

#include <cmath>
#include <initializer_list>
#include <string>

namespace
{
bool isOneOf (const juce::String& id, std::initializer_list<const char*> ids)
{
    for (auto* candidate : ids)
        if (id == candidate)
            return true;
    return false;
}

// Whole numbers round halves away from zero (72.5 BPM reads 73).
juce::String whole (double value) { return juce::String ((juce::int64) std::round (value)); }
}

ValueText::Format ValueText::formatFor (const juce::String& id, const juce::RangedAudioParameter& parameter)
{
    const auto& range = parameter.getNormalisableRange();
    const bool unitRange = range.start == 0.0f && range.end == 1.0f;
    // The listed ids count as percentages whatever their range: a delay of 1.1 still reads "110
    // %".
    const bool percentLike = unitRange || isOneOf (id, { "delay", "feedback", "shimmerFeedback" });

    Format format;
    format.typedAsPercent = percentLike;
    // The first match wins, so the order matters: an id ending in "Volume" is a level even when
    // its range is 0 to 1, which further down would make it a percentage.
    if (id.endsWith ("Volume") || isOneOf (id, { "bassLevel", "gain" }))
        format.kind = Kind::level;
    else if (id.endsWith ("Pan"))
        format.kind = Kind::pan;
    else if (id.endsWith ("Tune"))
        format.kind = Kind::semitones;
    else if (id.endsWith ("Ring") || id == "drumWidth")
        format.kind = Kind::multiple;
    else if (id == "tempo")
        format.kind = Kind::tempo;
    else if (isOneOf (id, { "size", "orbAttack", "orbDecay", "orbHold", "delayTime", "compAttack", "compRelease", "predelay",
                            "bassAttack", "bassRelease", "bassGlide" }))
        format.kind = Kind::milliseconds;
    else if (isOneOf (id, { "orbRelease", "decay", "padAttack", "padRelease" }))
        format.kind = Kind::seconds;
    else if (isOneOf (id, { "highpass", "lowpass", "cutoff" }) || id.endsWith ("HP") || id.endsWith ("LP"))
        format.kind = Kind::frequency;
    else if (id.endsWith ("Db") || isOneOf (id, { "threshold", "outputTrim" }))
        format.kind = Kind::decibels;
    else if (dynamic_cast<const juce::AudioParameterInt*> (&parameter) != nullptr)
        format.kind = Kind::integer;
    else if (percentLike)
        format.kind = Kind::percent;
    else if (isOneOf (id, { "pitch", "pitchScatter", "shimmerShift", "shimmerShift2" }))
        format.kind = Kind::semitones;
    else if (id == "ratio")
        format.kind = Kind::ratio;
    return format;
}

juce::String ValueText::toText (Format format, double v)
{
    switch (format.kind)
    {
        case Kind::level:        return levelText (v);
        // Nearer the centre than 0.005 the percentage would round to 0, so "C" stands in for a
        // side; -0.5 gives "50 L".
        case Kind::pan:          return std::abs (v) < 0.005 ? juce::String ("C") : whole (std::abs (v) * 100.0) + (v < 0.0 ? " L" : " R");
        case Kind::semitones:    return juce::String (v, 1) + " st";
        case Kind::multiple:     return juce::String (v, 2) + " x";
        case Kind::tempo:        return whole (v) + " BPM";
        // 1500 reads "1.50 s", and fromText() turns it back into 1500 by its ending.
        case Kind::milliseconds: return v >= 1000.0 ? juce::String (v / 1000.0, 2) + " s" : whole (v) + " ms";
        case Kind::seconds:      return juce::String (v, 1) + " s";
        case Kind::frequency:    return v >= 1000.0 ? juce::String (v / 1000.0, 1) + " kHz" : juce::String (v) + " Hz";
        case Kind::decibels:     return juce::String (v, 1) + " dB";
        case Kind::integer:      return juce::String (v);
        case Kind::percent:      return whole (v * 100.0) + " %";
        case Kind::ratio:        return juce::String (v, 1) + ":1";
        case Kind::plain:        break;
    }
    return std::abs (v) < 10.0 ? juce::String (v, 2) : juce::String (v);
}

double ValueText::fromText (Format format, const juce::String& text)
{
    // Levels leave before the percent step, so a typed -6 means decibels even for a 0 to 1 range.
    if (format.kind == Kind::level)
        return levelFromText (text);

    const double number = leadingNumber (text);
    if (format.kind == Kind::pan)
    {
        if (text.trim().equalsIgnoreCase ("C"))
            return 0.0;
        // The letter alone sets the side and a typed sign is dropped: "30 L" and "-30 L" both give
        // -0.3.
        if (text.containsIgnoreCase ("L"))
            return -std::abs (number) / 100.0;
        if (text.containsIgnoreCase ("R"))
            return std::abs (number) / 100.0;
        return number;
    }

    double value = number;
    // One division serves both conditions, so "50" and "50 %" each give 0.5 where typedAsPercent
    // is set.
    if (text.containsChar ('%') || format.typedAsPercent)
        value /= 100.0;
    if (text.containsIgnoreCase ("kHz"))
        value *= 1000.0;
    // The blank in " s" keeps "250 ms" from matching. Parameters held in seconds are not scaled:
    // "1.5 s" is 1500 here and 1.5 there.
    if (format.kind == Kind::milliseconds && text.endsWith (" s"))
        value *= 1000.0;
    return value;
}

double ValueText::leadingNumber (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (p.isWhitespace())
        ++p;

    // Collects the characters that form the number, so "-12.5 dB" leaves "-12.5" to convert.
    std::string number;
    // The cast loses nothing, as this runs just on signs, points, exponent letters and the digits
    // 0 to 9.
    const auto take = [&] { number.push_back ((char) *p); ++p; };
    const auto takeDigits = [&]
    {
        size_t count = 0;
        for (; p.isDigit(); ++count)
            take();
        return count;
    };

    if (*p == '+' || *p == '-')
        take();
    size_t digits = takeDigits();
    if (*p == '.')
    {
        take();
        digits += takeDigits();
    }
    // Digits on either side of the point are enough: ".5" and "5." are numbers, a lone sign or
    // point is not.
    if (digits == 0)
        return 0.0;

    // An exponent counts only when digits follow it ("2e" is 2, "2e3" is 2000).
    if (*p == 'e' || *p == 'E')
    {
        // Looks ahead on a copy, so `p` has taken nothing if no digits follow.
        auto q = p + 1;
        if (*q == '+' || *q == '-')
            ++q;
        if (q.isDigit())
        {
            take();
            if (*p == '+' || *p == '-')
                take();
            takeDigits();
        }
    }
    return juce::String (number).getDoubleValue();
}

juce::String ValueText::levelText (double level)
{
    // Keeps zero and negative values away from the logarithm; 0.5 gives "-6.0 dB".
    if (level > 0.00001)
        return juce::String (20.0 * std::log10 (level), 1) + " dB";
    return "-inf dB";
}

double ValueText::levelFromText (const juce::String& text)
{
    if (text.containsIgnoreCase ("inf"))
        return 0.0;
    // Text without a number counts as 0 dB, which is a gain of 1.
    return std::pow (10.0, leadingNumber (text) / 20.0);
}

float ValueText::meterFraction (float level)
{
    // Written as a negation so that NaN also gives 0.
    if (! (level > 0.0f))
        return 0.0f;
    const float decibels = 20.0f * std::log10 (juce::jmax (level, 0.00001f));
    // -60 dB and below gives 0; a level of 0.1 is -20 dB, so 40 / 60, about 0.67.
    return juce::jlimit (0.0f, 1.0f, (decibels + 60.0f) / 60.0f);
}
