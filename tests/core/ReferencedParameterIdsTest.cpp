// Every id that other code looks up by string must name a parameter: lookups skip a missing id
// silently, so a typo would otherwise go unnoticed.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/SynthDesigner.h"

#include <cstring>
#include <vector>

namespace
{
// Looks each id up in the processor's parameterTable, where a negative index means unknown, and
// returns the unknown ones in their given order. An id listed twice is checked twice, so repeats
// in a list do no harm.
std::vector<std::string> missingIds (const OrvelProcessor& processor, const std::vector<const char*>& ids)
{
    std::vector<std::string> missing;
    for (auto* id : ids)
        if (processor.parameterTable.indexOf (id) < 0)
            missing.push_back (id);
    return missing;
}

// Puts a space before each id, so an empty list gives empty text. Tests compare the result with
// empty text, so a failure prints the missing ids themselves instead of a count.
std::string joined (const std::vector<std::string>& ids)
{
    std::string text;
    for (const auto& id : ids)
        text += " " + id;
    return text;
}

// Flattens a table of ids of any nesting depth, row by row, so a 2 by 3 table adds six entries
// with the first row's three in front. It appends, so what ids already holds keeps its place. Only
// the pointers are stored; the strings must outlive the list.
template <typename Table>
void appendAll (std::vector<const char*>& ids, const Table& table)
{
    for (const auto& entry : table)
    {
        // entry is a reference, and is_array_v is false for a reference to an array, so the
        // reference has to come off first. The branch must be settled at compile time because
        // push_back would not compile for an array.
        if constexpr (std::is_array_v<std::remove_reference_t<decltype (entry)>>)
            appendAll (ids, entry);
        else
            ids.push_back (entry);
    }
}

// The ids a restore fills with defaults when an older document lacks them, in that order.
std::vector<const char*> restoreRepairIds()
{
    // The order of the pushes is part of the result: the repair test compares it with the
    // processor's list entry by entry. Adding a parameter means placing it at the same position in
    // both lists and updating the expected total.
    std::vector<const char*> ids { "customPhrase", "bassPattern", "phraseLength", "wallRepeat" };
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 6; ++j)
            ids.push_back (OrvelProcessor::indexedId ("phrase", i, j));
    // Walls alternate, wall0_0, wall0_1, wall1_0 and so on, which two separate loops would not
    // give. Only second indices 0 and 1 are used: 64 times 2 is 128 entries.
    for (int i = 0; i < 64; ++i)
    {
        ids.push_back (OrvelProcessor::indexedId ("wall", i, 0));
        ids.push_back (OrvelProcessor::indexedId ("wall", i, 1));
    }
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 4; ++j)
            ids.push_back (OrvelProcessor::indexedId ("response", i, j));
    for (auto* id : { "kickTune", "lowTomTune", "midTomTune", "highTomTune", "kickRing", "lowTomRing", "midTomRing",
                      "highTomRing", "drumDrive", "drumWidth", "drumSequencer", "bassVoice", "euclidSteps", "euclidHits",
                      "euclidRotate", "euclidClock" })
        ids.push_back (id);
    for (int lane = 0; lane < 4; ++lane)
        for (int step = 0; step < 16; ++step)
            ids.push_back (OrvelProcessor::drumStepId (lane, step));
    for (auto* id : { "textureBOn", "textureTypeB", "textureBlend", "textureTrimA", "textureTrimB", "textureToneB",
                      "textureDensityB", "textureMotionB", "noiseB", "noiseColorB", "noisePulseB", "noiseWidthB", "drumsOn",
                      "drumKit", "drumDensity", "drumVariation", "drumSwing", "drumTone", "drumWear", "drumDecay",
                      "drumVolume", "drumPan", "drumSend", "drumMute", "drumSolo", "evolveOn", "evolveRate", "evolveGrains",
                      "evolvePad", "evolveResponse", "evolvePadRate", "evolveGrainWalls", "evolvePadWalls", "evolveAnswer",
                      "evolveBassRate", "evolveBassWalls", "evolveTextureRateA", "evolveTextureRateB", "orbAdsr", "orbDecay",
                      "orbSustain", "orbHold", "kickLevel", "lowTomLevel", "midTomLevel", "highTomLevel", "fxWidth",
                      "fxDrive", "fxTremolo", "fxTremoloRate" })
        ids.push_back (id);
    appendAll (ids, OrvelProcessor::layerSendIds);
    for (auto* id : { "phrasePlan", "planAmount", "lockSound", "lockHarmony", "lockMix", "lockRhythm", "reducedMotion",
                      "auditionLevel", "planGrains", "planAsterism", "planPad", "planBass", "planAtmosphere", "planDrums",
                      "grainHP", "asterHP", "padHP", "textureHP", "inputHP", "returnHP", "bassHP", "drumHP", "grainLP",
                      "asterLP", "padLP", "textureLP", "inputLP", "returnLP", "bassLP", "drumLP", "recordAlign",
                      "recordTail", "themeRepeats", "harmonySpread", "harmonyTension", "harmonyRelease", "harmonyCycle",
                      "harmonyVoiceLead", "harmonyGlide", "followGrains", "followAsterism", "followPad", "followBass",
                      "followAtmosA", "followAtmosB", "followDrums" })
        ids.push_back (id);
    // Grouped by index, not by name: lfoPhase0_0, lfoClock0_0 and lfoRestart0_0 come before
    // lfoPhase1_0, 18 ids in all.
    for (int i = 0; i < 6; ++i)
    {
        ids.push_back (OrvelProcessor::indexedId ("lfoPhase", i, 0));
        ids.push_back (OrvelProcessor::indexedId ("lfoClock", i, 0));
        ids.push_back (OrvelProcessor::indexedId ("lfoRestart", i, 0));
    }
    for (auto* id : { "grainInputTrim", "asterInputTrim", "padInputTrim", "textureInputTrim", "directInputTrim",
                      "returnInputTrim", "bassInputTrim", "drumInputTrim", "swarm", "grainSynthOn", "designGrainPrevious",
                      "designAsterPrevious", "designPadPrevious", "designBassPrevious", "designAtmosAPrevious",
                      "designAtmosBPrevious" })
        ids.push_back (id);
    // These tables are read from the program itself, so an id added to one also lands here and
    // changes the total that the repair test expects.
    appendAll (ids, SynthDesigner::oscIds);
    appendAll (ids, SynthDesigner::motionIds);
    appendAll (ids, SynthDesigner::rangeIds);
    ids.push_back ("bassRegister");
    appendAll (ids, OrvelProcessor::voiceFilterIds);
    for (auto* id : { "noise", "swarmOrbit", "swarmPull", "swarmDrag", "noiseColor", "noisePulse", "noiseWidth",
                      "vertexAngle1", "vertexAngle2", "vertexAngle3", "vertexAngle4", "vertexAngle5", "vertexAngle6",
                      "vertexAngle7", "vertexAngle8", "vertex1", "vertex2", "vertex3", "vertex4", "vertex5", "vertex6",
                      "vertex7", "vertex8" })
        ids.push_back (id);
    appendAll (ids, OrvelProcessor::lfoIds);
    return ids;
}
}

TEST (ReferencedParameterIds, IdTablesNameExistingParameters)
{
    OrvelProcessor processor;
    // size is the number of ids expected after flattening, written out by hand so that a table
    // which loses or gains an entry fails even if the rest still resolve.
    struct Table { const char* name; std::vector<const char*> ids; size_t size; };
    std::vector<Table> tables;
    auto add = [&] (const char* name, const auto& table, size_t size)
    {
        Table t { name, {}, size };
        appendAll (t.ids, table);
        tables.push_back (std::move (t));
    };
    add ("sceneControls", OrvelProcessor::sceneControls, 145);
    add ("sceneEditIds", OrvelProcessor::sceneEditIds, 26);
    add ("midiTargets", OrvelProcessor::midiTargets, 13);
    add ("lfoIds", OrvelProcessor::lfoIds, 24);
    add ("layerSendIds", OrvelProcessor::layerSendIds, 21);
    add ("filterHighIds", OrvelProcessor::filterHighIds, 8);
    add ("filterLowIds", OrvelProcessor::filterLowIds, 8);
    add ("voiceFilterIds", OrvelProcessor::voiceFilterIds, 40);
    add ("mixerTrimIds", OrvelProcessor::mixerTrimIds, 8);
    add ("harmonyFollowIds", OrvelProcessor::harmonyFollowIds, 7);
    add ("vertexAngleIds", OrvelProcessor::vertexAngleIds, 8);
    add ("vertexIds", OrvelProcessor::vertexIds, 8);
    add ("drumTuneIds", OrvelProcessor::drumTuneIds, 4);
    add ("drumRingIds", OrvelProcessor::drumRingIds, 4);
    add ("designPreviousIds", OrvelProcessor::designPreviousIds, 12);
    add ("planPartIds", OrvelProcessor::planPartIds, 6);
    add ("oscIds", SynthDesigner::oscIds, 288);
    add ("motionIds", SynthDesigner::motionIds, 12);
    add ("rangeIds", SynthDesigner::rangeIds, 21);

    // Entry 0 of the destinations is "OFF", no parameter.
    Table destinations { "modTargetIds", {}, 82 };
    // Entry 0 is skipped because the lookup would report it as missing, so the 82 expected ids
    // mean 83 targets.
    for (int k = 1; k < OrvelProcessor::numModTargets; ++k)
        destinations.ids.push_back (OrvelProcessor::modTargetIds[k]);
    tables.push_back (destinations);
    EXPECT_STREQ (OrvelProcessor::modTargetIds[0], "");

    for (const auto& table : tables)
    {
        EXPECT_EQ (table.ids.size(), table.size) << table.name;
        EXPECT_EQ (joined (missingIds (processor, table.ids)), "") << table.name << " names missing parameters";
    }

    for (int i = 0; i < OrvelProcessor::numMidiTargets; ++i)
        EXPECT_NE (processor.midiTargetParameters[i], nullptr) << OrvelProcessor::midiTargets[i];
}

// Two lists are compared: the one written out above and the one the processor uses. The first must
// resolve in full, and the second must match it in length and order.
TEST (ReferencedParameterIds, RestoreRepairListNamesExistingParameters)
{
    OrvelProcessor processor;
    const auto ids = restoreRepairIds();
    // One term for each block of pushes in restoreRepairIds, in the same order, 844 in all. The
    // term that no longer fits points to the block that changed.
    EXPECT_EQ (ids.size(), 4u + 48 + 128 + 24 + 16 + 64 + 50 + 21 + 46 + 18 + 16 + 288 + 12 + 21 + 1 + 40 + 23 + 24);
    EXPECT_EQ (joined (missingIds (processor, ids)), "");

    const auto& restored = OrvelProcessor::idsOlderDocumentsLack();
    // A length mismatch stops the test here, since the loop could otherwise read past the end of
    // the shorter list.
    ASSERT_EQ (restored.size(), ids.size());
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_STREQ (restored[i], ids[i]) << "entry " << i;
}

// Some rules name an id in full and others match a part of it, so the test has two halves. An
// exact name is looked up; a fragment has no id of its own and passes if at least one parameter
// matches.
TEST (ReferencedParameterIds, LockRulesAndKeptPreferencesNameExistingParameters)
{
    OrvelProcessor processor;
    // Ids the lock rules, the kept preferences and the processor's own services name exactly.
    const std::vector<const char*> exact {
        "source", "sampleNote", "instrument", "grainSynthOn", "padType", "bassRegister", "bassVoice",
        "root", "scale", "tempo", "hostSync", "bars", "progression", "customPhrase", "phraseLength", "phrasePlan",
        "gain", "mix", "outputTrim", "orbReverb", "textureTrimA", "textureTrimB",
        "rhythm", "bassPattern",
        "lockSound", "lockHarmony", "lockMix", "lockRhythm",
        "hostSync", "bassMode", "bassChannel", "bassOctave", "auditionLevel", "recordAlign", "recordTail", "reducedMotion", "playing",
        "drumVolume", "drumPan", "drumSend", "drumMute", "drumSolo", "drumInputTrim", "drumHP", "drumLP",
        "kickLevel", "lowTomLevel", "midTomLevel", "highTomLevel",
        "grainSolo", "asterSolo", "padSolo", "textureSolo", "inputSolo", "returnSolo", "bassSolo", "drumSolo",
        "sceneOn", "sceneMorph", "rotation", "gravity", "bounce", "drift", "bloom", "space",
    };
    EXPECT_EQ (joined (missingIds (processor, exact)), "");

    // Every prefix, suffix and fragment a rule matches by must match at least one parameter.
    auto anyId = [&] (auto predicate)
    {
        for (auto* parameter : processor.getParameters())
            if (predicate (dynamic_cast<juce::RangedAudioParameter*> (parameter)->paramID))
                return true;
        return false;
    };
    // Matching is case sensitive: trim finds trimStart here but not drumInputTrim, which the
    // suffix list covers.
    for (auto* prefix : { "trim", "design", "textureType", "range", "harmony", "follow", "phrase", "drum", "euclid" })
        EXPECT_TRUE (anyId ([&] (const juce::String& id) { return id.startsWith (prefix); })) << "prefix " << prefix;
    for (auto* suffix : { "Volume", "Level", "Pan", "Send", "Mute", "Solo", "InputTrim", "HP", "LP" })
        EXPECT_TRUE (anyId ([&] (const juce::String& id) { return id.endsWith (suffix); })) << "suffix " << suffix;
    // The capital matters: padFilterType and grainFilterCutoff contain it in the middle, where
    // neither a prefix nor a suffix check would find it.
    EXPECT_TRUE (anyId ([] (const juce::String& id) { return id.contains ("Filter"); }));
}
