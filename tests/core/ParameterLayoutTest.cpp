// The parameter layout as a host sees it: order, ids, names, kinds, ranges, defaults and texts.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/ExpectedParameterLayout.h"
#include "engine/SynthDesigner.h"

#include <cmath>
#include <map>
#include <set>
#include <stdexcept>

namespace
{
// Checks the processor's parameter list against a table of expected rows, then from other sides:
// totals per JUCE class, texts in both directions, the cutoff skew, unique ids and the index
// arithmetic of id families. mismatches compares one parameter with its row and gathers the
// differences into one string, using sameFloat for rounding. parameterAt and parameterOf reach a
// parameter by host index or by id. The tests build their own processor and leave its values
// alone, which the checks of fresh values depend on.
const char* kindName (ExpectedParameter::Kind kind)
{
    switch (kind)
    {
        case ExpectedParameter::Kind::real: return "float";
        case ExpectedParameter::Kind::cutoff: return "cutoff";
        case ExpectedParameter::Kind::toggle: return "bool";
        case ExpectedParameter::Kind::choice: return "choice";
        case ExpectedParameter::Kind::integer: return "int";
    }
    return "?";
}

// Floats compare in single precision: the ranges and defaults are stored as float.
bool sameFloat (double expected, float actual)
{
    // The tolerance is absolute up to 1 and relative above it: 1e-6 for a value of 0.5, but 0.02
    // for 20000, where neighbouring floats lie much further apart.
    return std::abs ((float) expected - actual) <= 1.0e-6f * juce::jmax (1.0f, std::abs (actual));
}

juce::RangedAudioParameter* parameterAt (OrvelProcessor& processor, int index)
{
    // Gives null for an index outside the list, because JUCE's Array returns a default element
    // there, and for a parameter that has no range.
    return dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
}

juce::RangedAudioParameter& parameterOf (OrvelProcessor& processor, const char* id)
{
    auto* parameter = processor.parameters.getParameter (id);
    // Throwing makes GoogleTest fail the test with the id in the message, where a null reference
    // would crash the whole run.
    if (parameter == nullptr)
        throw std::runtime_error (std::string ("no parameter ") + id);
    return *parameter;
}

// Describes every mismatch of one parameter against its expected row; empty when it matches.
std::string mismatches (const ExpectedParameter& row, juce::RangedAudioParameter& parameter)
{
    std::string problems;
    // Appends rather than returns, so one run shows all differences of a parameter, for example "
    // version 2; default 0.500000;".
    auto report = [&] (const std::string& what) { problems += " " + what + ";"; };

    if (parameter.paramID != row.id)
        report ("id " + parameter.paramID.toStdString());
    if (parameter.getName (1024) != row.name)
        report ("name \"" + parameter.getName (1024).toStdString() + "\"");
    if (parameter.getVersionHint() != 1)
        report ("version " + std::to_string (parameter.getVersionHint()));

    using Kind = ExpectedParameter::Kind;
    const auto& range = parameter.getNormalisableRange();
    // JUCE hands out defaults and values normalised to 0 to 1, while the rows hold plain units, so
    // both are converted through the parameter's range before comparing.
    const float defaultValue = parameter.convertFrom0to1 (parameter.getDefaultValue());
    const float currentValue = parameter.convertFrom0to1 (parameter.getValue());

    switch (row.kind)
    {
        case Kind::real:
        case Kind::cutoff:
        {
            if (dynamic_cast<juce::AudioParameterFloat*> (&parameter) == nullptr)
                report ("not a float");
            // The skew that puts 1000 at the middle of 20 to 20000: log (0.5) / log (980 / 19980),
            // about 0.2299. It is compared exactly below, so the float literal has to match the
            // stored one.
            const float skew = row.kind == Kind::cutoff ? 0.22990455f : 1.0f;
            if (! sameFloat (row.minimum, range.start) || ! sameFloat (row.maximum, range.end))
                report ("range " + std::to_string (range.start) + " to " + std::to_string (range.end));
            // An interval of 0 means the range does not snap to steps.
            if (range.interval != 0.0f || range.skew != skew || range.symmetricSkew)
                report ("not continuous with skew " + std::to_string (skew));
            break;
        }
        case Kind::toggle:
            if (dynamic_cast<juce::AudioParameterBool*> (&parameter) == nullptr)
                report ("not a bool");
            break;
        case Kind::choice:
        {
            auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter);
            if (choice == nullptr)
            {
                report ("not a choice");
                // Leaves the switch before the null pointer is used; the default and fresh value
                // are still checked after it.
                break;
            }
            juce::StringArray expectedItems;
            for (auto* item : *row.items)
                expectedItems.add (item);
            // Order matters as well as content, since the value of a choice is an index into this
            // list: swapping two items would change what a stored value means.
            if (choice->choices != expectedItems)
                report ("items [" + choice->choices.joinIntoString ("|").toStdString() + "]");
            break;
        }
        case Kind::integer:
        {
            auto* integer = dynamic_cast<juce::AudioParameterInt*> (&parameter);
            if (integer == nullptr)
                report ("not an int");
            else if (integer->getRange().getStart() != (int) row.minimum || integer->getRange().getEnd() != (int) row.maximum)
                report ("range " + std::to_string (integer->getRange().getStart()) + " to " + std::to_string (integer->getRange().getEnd()));
            // Read from the normalisable range, so it is checked even when the cast above failed.
            if (range.interval != 1.0f)
                report ("step " + std::to_string (range.interval));
            break;
        }
    }

    // Shared by all kinds: in plain units a toggle is 0 or 1 and a choice is its item index.
    if (! sameFloat (row.defaultValue, defaultValue))
        report ("default " + std::to_string (defaultValue));
    if (! sameFloat (row.defaultValue, currentValue))
        report ("fresh value " + std::to_string (currentValue));
    return problems;
}
}

TEST (ParameterLayout, ApplicationListsEveryParameterInOrderWithItsIdentity)
{
    OrvelProcessor processor;
    const auto& expected = expectedApplicationLayout();
    // Both sizes must hold before the loop, which indexes the two lists together; ASSERT stops the
    // test here instead of reporting a shifted layout row by row.
    ASSERT_EQ (expected.size(), 989u);
    ASSERT_EQ (processor.getParameters().size(), 989);

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& row = expected[i];
        // Separates a slip in the expected table from a fault in the processor's layout.
        ASSERT_EQ (row.index, (int) i) << "expected table out of order";
        auto* parameter = parameterAt (processor, row.index);
        ASSERT_NE (parameter, nullptr) << row.index;
        EXPECT_EQ (parameter->getParameterIndex(), row.index);
        const auto problems = mismatches (row, *parameter);
        EXPECT_TRUE (problems.empty()) << "index " << row.index << " " << row.id << " (" << kindName (row.kind) << "):" << problems;
    }
}

TEST (ParameterLayout, CountsPerKind)
{
    OrvelProcessor processor;
    std::map<std::string, int> counts;
    for (auto* parameter : processor.getParameters())
    {
        if (dynamic_cast<juce::AudioParameterFloat*> (parameter) != nullptr) ++counts["float"];
        else if (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr) ++counts["bool"];
        else if (dynamic_cast<juce::AudioParameterChoice*> (parameter) != nullptr) ++counts["choice"];
        else if (dynamic_cast<juce::AudioParameterInt*> (parameter) != nullptr) ++counts["int"];
        else ++counts["other"];
    }
    // The four totals add up to the full layout: 482 + 136 + 296 + 75 = 989. Adding a parameter
    // means changing one of them as well as the size checks.
    EXPECT_EQ (counts["float"], 482);
    EXPECT_EQ (counts["bool"], 136);
    EXPECT_EQ (counts["choice"], 296);
    EXPECT_EQ (counts["int"], 75);
    EXPECT_EQ (counts["other"], 0);
}

TEST (ParameterLayout, ValueTexts)
{
    OrvelProcessor processor;
    struct Case { const char* id; float value; int maximumLength; const char* text; };
    // Values are in plain units and converted to 0 to 1 before the call. Floats show two rounded
    // decimals, so -12.346 reads -12.35, and a choice value is a zero-based item index.
    const Case cases[] = {
        { "size", 350.0f, 0, "350.00" },
        { "size", 350.0f, 3, "350.00" },       // the host's length limit is ignored
        { "pitch", -0.5f, 0, "-0.50" },
        { "pitch", -24.0f, 0, "-24.00" },
        { "position", 0.45f, 0, "0.45" },
        { "tempo", 72.0f, 12, "72.00" },
        { "cutoff", 12000.0f, 0, "12000.00" },
        { "lfo1Depth", -1.0f, 0, "-1.00" },
        { "designGrain1Fine", -12.346f, 0, "-12.35" },
        { "roamMode", 2.0f, 0, "BOUNCE" },     // a choice shows its item
        { "instrument", 17.0f, 0, "SYNTH DESIGNER" },
        { "lfo1Target", 82.0f, 0, "ATMOS B OSC 1 PULSE WIDTH" },
        { "evolveBassWalls", 67.0f, 0, "WALL 64" },
        { "seed", 1739.0f, 0, "1739" },        // ints and bools keep the framework's texts
        { "bassOctave", -2.0f, 0, "-2" },
    };
    for (const auto& c : cases)
    {
        auto& parameter = parameterOf (processor, c.id);
        EXPECT_EQ (parameter.getText (parameter.convertTo0to1 (c.value), c.maximumLength), juce::String (c.text)) << c.id;
    }

    juce::AudioParameterBool plainBool ({ "x", 1 }, "x", true);
    // AudioParameterBool overrides getText privately, so the call has to go through the base
    // class. Comparing with a real bool avoids fixing the framework's wording in this test.
    const juce::AudioProcessorParameter& frameworkBool = plainBool;
    auto& drone = parameterOf (processor, "drone");
    EXPECT_EQ (drone.getText (1.0f, 0), frameworkBool.getText (1.0f, 0));
    EXPECT_EQ (drone.getText (0.0f, 0), frameworkBool.getText (0.0f, 0));
}

TEST (ParameterLayout, TextToValue)
{
    OrvelProcessor processor;
    struct Case { const char* id; const char* text; float value; };
    // The inverse of the texts above: numbers are accepted with or without decimals, and an item
    // name gives its zero-based index, so "IV" reads as 3.
    const Case cases[] = {
        { "size", "350.00", 350.0f },
        { "size", "350", 350.0f },
        { "pitch", "-0.50", -0.5f },
        { "gain", "0.6", 0.6f },
        { "roamMode", "REV", 1.0f },
        { "textureTypeB", "GLASS HALO", 28.0f },
        { "phrase3_0", "IV", 3.0f },
        { "seed", "42", 42.0f },
    };
    for (const auto& c : cases)
    {
        auto& parameter = parameterOf (processor, c.id);
        // getValueForText returns a normalised value; the tolerance covers the rounding of the
        // trip back to plain units.
        EXPECT_NEAR (parameter.convertFrom0to1 (parameter.getValueForText (c.text)), c.value, 1.0e-4f) << c.id << " \"" << c.text << "\"";
    }
}

TEST (ParameterLayout, VoiceFilterCutoffsAreSkewedAroundOneKilohertz)
{
    OrvelProcessor processor;
    for (const auto& row : OrvelProcessor::voiceFilterIds)
    {
        auto& cutoff = parameterOf (processor, row[1]);
        EXPECT_NEAR (cutoff.convertFrom0to1 (0.0f), 20.0f, 1.0e-3f);
        // Traced through the skew: 20 + 19980 x 0.5^(1 / 0.2299) is about 20 + 19980 x 0.049 =
        // 1000. A linear range would give 10010 here.
        EXPECT_NEAR (cutoff.convertFrom0to1 (0.5f), 1000.0f, 0.01f) << row[1];
        EXPECT_NEAR (cutoff.convertFrom0to1 (1.0f), 20000.0f, 0.01f);
        EXPECT_NEAR (cutoff.convertFrom0to1 (cutoff.getValue()), 2000.0f, 0.01f);

        // The framework's own float text, not two decimals: it still reads back as the value.
        const auto text = cutoff.getText (0.5f, 0);
        EXPECT_NE (text, juce::String ("1000.00"));
        EXPECT_NEAR (text.getFloatValue(), 1000.0f, 0.01f) << text;
        EXPECT_NEAR (cutoff.convertFrom0to1 (cutoff.getValueForText ("1000")), 1000.0f, 0.01f);
    }
}

TEST (ParameterLayout, NamesAreSharedButIdsAreUnique)
{
    OrvelProcessor processor;
    std::map<juce::String, int> names;
    std::set<juce::String> ids;
    for (auto* parameter : processor.getParameters())
    {
        ++names[parameter->getName (1024)];
        ids.insert (dynamic_cast<juce::RangedAudioParameter*> (parameter)->paramID);
    }
    // The set drops duplicates, so reaching the full parameter count means no two parameters share
    // an id.
    EXPECT_EQ (ids.size(), 989u);
    EXPECT_EQ (names["Chord degree"], 8);
    EXPECT_EQ (names["Wall role"], 64);
    EXPECT_EQ (names["Previous designer voice"], 6);
}

TEST (ParameterLayout, FamiliesSitWhereTheirIndexRulesPutThem)
{
    OrvelProcessor processor;
    auto idAt = [&] (int index) { return parameterAt (processor, index)->paramID; };
    // Six entries per phrase, with the inner index running fastest: phrase 7, entry 5 sits at 192
    // + 42 + 5 = 239, right before the walls start at 240. Inserting a parameter earlier in the
    // layout shifts all these bases.
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 6; ++j)
            EXPECT_EQ (idAt (192 + 6 * i + j), juce::String (OrvelProcessor::indexedId ("phrase", i, j)));
    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 2; ++j)
            EXPECT_EQ (idAt (240 + 2 * i + j), juce::String (OrvelProcessor::indexedId ("wall", i, j)));
    for (int lane = 0; lane < 4; ++lane)
        for (int step = 0; step < 16; ++step)
            EXPECT_EQ (idAt (514 + 16 * lane + step), juce::String (OrvelProcessor::drumStepId (lane, step)));
    for (int c = 0; c < 8; ++c)
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ (idAt (620 + 5 * c + k), juce::String (OrvelProcessor::voiceFilterIds[c][k]));
    // A layer takes 50 places: oscillator fields in strides of 12 up to offset 47, then two motion
    // ids at 48 and 49. Six such layers fill 668 to 967, so the range ids begin at 968.
    for (int layer = 0; layer < SynthDesigner::numLayers; ++layer)
    {
        for (int osc = 0; osc < SynthDesigner::numOscillators; ++osc)
            for (int field = 0; field < SynthDesigner::numOscFields; ++field)
                EXPECT_EQ (idAt (668 + 50 * layer + 12 * osc + field), juce::String (SynthDesigner::oscIds[layer][osc][field]));
        EXPECT_EQ (idAt (668 + 50 * layer + 48), juce::String (SynthDesigner::motionIds[layer][0]));
        EXPECT_EQ (idAt (668 + 50 * layer + 49), juce::String (SynthDesigner::motionIds[layer][1]));
    }
    for (int layer = 0; layer < SynthDesigner::numRangeLayers; ++layer)
        for (int field = 0; field < 3; ++field)
            EXPECT_EQ (idAt (968 + 3 * layer + field), juce::String (SynthDesigner::rangeIds[layer][field]));

    // Literal ids pin the spelling independently of the helpers used above. Here lane 2, step 10
    // gives 514 + 32 + 10 = 556.
    EXPECT_EQ (idAt (556), juce::String ("drumStep2_10"));
    EXPECT_EQ (idAt (601), juce::String ("lfoPhase5_0"));
    EXPECT_EQ (parameterAt (processor, 601)->getName (1024), juce::String ("LFO 6 phase degrees"));
    EXPECT_EQ (idAt (522), juce::String ("drumStep0_8"));
    EXPECT_EQ (parameterAt (processor, 522)->getName (1024), juce::String ("Kick step 9")); // names count steps from 1
}
