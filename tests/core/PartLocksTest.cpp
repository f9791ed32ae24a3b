// Part locks and kept preferences: what survives a patch change.
#include <gtest/gtest.h>

#include "EditTestSupport.h"
#include "engine/AllocationFailure.h"

#include <set>
#include <vector>
#include <string>

// Pins down which parameters outlast a patch change, group by group for the four locks and then
// for the preferences kept with no lock. The membership table asks lockApplies directly; the other
// tests snapshot the processor with editState, overwrite its values or sample, hand the snapshot
// to restoreLocked or retainPatchPreferences and check what came back. The snapshot has to be
// taken after the locks are set and before the change, because it is the source of the old values.
// Where undo is checked, the change and the restore share one open edit.
TEST (PartLocks, LockGroupMembership)
{
    OrvelProcessor processor;
    // The four flags stand for groups 0 to 3 in that order, and an id may be in two, as drumVolume
    // is in mix and rhythm. Matching is case sensitive, so Source and Gain are in no group, and
    // textureTrim is in none although textureTrimB is in mix. For phrase ids the part after the
    // underscore decides: phrase10_2 is harmony, phrase10_3 is rhythm.
    struct Case { const char* id; bool sound, harmony, mix, rhythm; };
    const Case cases[] = {
        { "source",         true,  false, false, false },
        { "sampleNote",     true,  false, false, false },
        { "trimStart",      true,  false, false, false },
        { "designA0Wave",   true,  false, false, false },
        { "textureTypeB",   true,  false, false, false },
        { "bassVoice",      true,  false, false, false },
        { "Source",         false, false, false, false },
        { "tempo",          false, true,  false, false },
        { "hostSync",       false, true,  false, false },
        { "rangeGrainLow",  false, true,  false, false },
        { "followDrums",    false, true,  false, false },
        { "phrasePlan",     false, true,  false, false },
        { "phraseLength",   false, true,  false, false },
        { "phrase10_2",     false, true,  false, false },
        { "phrase10_3",     false, false, false, true },
        { "phrase0_5",      false, false, false, true },
        { "grainVolume",    false, false, true,  false },
        { "gain",           false, false, true,  false },
        { "Gain",           false, false, false, false },
        { "padFilterType",  false, false, true,  false },
        { "textureTrimB",   false, false, true,  false },
        { "inputInputTrim", false, false, true,  false },
        { "kickLevel",      false, false, true,  false },
        { "drumVolume",     false, false, true,  true },
        { "drumHP",         false, false, true,  true },
        { "drumFilterCutoff", false, false, true, true },
        { "drumStep3_15",   false, false, false, true },
        { "euclidHits",     false, false, false, true },
        { "bassPattern",    false, false, false, true },
        { "seed",           false, false, false, false },
        { "textureTrim",    false, false, false, false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (processor.lockApplies (c.id, 0), c.sound) << c.id;
        EXPECT_EQ (processor.lockApplies (c.id, 1), c.harmony) << c.id;
        EXPECT_EQ (processor.lockApplies (c.id, 2), c.mix) << c.id;
        EXPECT_EQ (processor.lockApplies (c.id, 3), c.rhythm) << c.id;
        EXPECT_EQ (processor.lockApplies (c.id, 9), c.rhythm) << c.id << ": any other group is rhythm";
    }
}

namespace
{
// The position in this array is the lock's group number, the same number that lockApplies takes
// and that indexes groupIds, so the order must not change.
const char* const lockSwitches[] = { "lockSound", "lockHarmony", "lockMix", "lockRhythm" };
// Kept by restoreLocked whichever lock is on, and with none on. The switches themselves are here,
// so loading a patch cannot turn a lock on or off.
const char* const alwaysKept[] = { "lockSound", "lockHarmony", "lockMix", "lockRhythm",
                                   "auditionLevel", "recordAlign", "recordTail", "reducedMotion" };
// Kept by retainPatchPreferences without a lock. The lock switches are absent, so that call alone
// lets them follow the patch.
const char* const preferences[] = { "hostSync", "bassMode", "bassChannel", "bassOctave",
                                    "auditionLevel", "recordAlign", "recordTail", "reducedMotion" };

// A patch change that moves every parameter, without gestures, as a patch reset does.
void changeEverything (OrvelProcessor& processor)
{
    // Sends each normalized value to the far end, 0.3 to 1.0 and 0.5 to 0.0, so it moves by at
    // least half the range. Both ends are valid for stepped parameters too, so a later match with
    // the old value means it was put back.
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (parameter->getValue() < 0.5f ? 1.0f : 0.0f);
}

juce::String idOf (juce::AudioProcessorParameter* parameter)
{
    return dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter)->paramID;
}
}

namespace
{
// Ids that each lock must keep, one or more for every kind of rule of its group; the drum
// channel's mixer ids belong to both mix and rhythm.
const std::vector<std::string> groupIds[4] = {
    { "source", "sampleNote", "trimStart", "trimEnd", "instrument", "designGrainPrevious", "designGrain1Position",
      "grainSynthOn", "padType", "bassRegister", "bassVoice", "textureType", "textureTypeB" },
    { "root", "scale", "tempo", "bars", "rangeGrainLow", "rangeBassOn", "progression", "customPhrase", "phraseLength",
      "harmonySpread", "followPad", "phrasePlan", "phrase0_0", "phrase3_1", "phrase7_2" },
    { "grainVolume", "kickLevel", "bassLevel", "grainPan", "grainSend", "asterDelaySend", "inputMute", "padSolo",
      "directInputTrim", "grainHP", "bassLP", "gain", "grainFilterCutoff", "mix", "outputTrim", "orbReverb",
      "textureTrimA", "textureTrimB", "drumVolume", "drumHP" },
    { "drumDensity", "drumStep3_15", "euclidHits", "euclidClock", "rhythm", "bassPattern", "phrase0_3", "phrase7_5",
      "drumVolume", "drumHP" },
};
// Ids of no group: every patch change moves them.
const std::vector<std::string> ungrouped = { "seed", "density", "size", "position", "balls", "evolveOn" };
}

TEST (PartLocks, EachLockKeepsItsGroupAcrossAPatchChange)
{
    ASSERT_TRUE (juce::MessageManager::existsAndIsCurrentThread()) << "edits off the message thread are ignored";
    for (int group = -1; group < 4; ++group) // -1: no lock on
    {
        OrvelProcessor processor;
        for (auto* id : lockSwitches)
            ASSERT_NE (processor.parameters.getParameter (id), nullptr) << id;

        // changeEverything flips this switch back to 0 and turns the other three on before
        // restoreLocked runs. The test therefore passes only if the locks are taken from the
        // snapshot and not from the current values.
        if (group >= 0)
            EditTesting::drag (processor, lockSwitches[group], 1.0f);
        EditTesting::drag (processor, "auditionLevel", 0.3f);
        const auto historyBefore = processor.undoStack.size();

        // The edit opens before the change and closes after the restore, so both fall into one
        // step and a single undo takes them back.
        processor.beginEdit ("Load preset");
        const auto previous = processor.editState();
        changeEverything (processor);
        processor.restoreLocked (previous);
        processor.endEdit();

        std::set<std::string> kept (std::begin (alwaysKept), std::end (alwaysKept));
        if (group >= 0)
            kept.insert (groupIds[group].begin(), groupIds[group].end());
        // Ids of the other groups are checked as well, to show that a lock keeps no more than its
        // own. The set drops repeats such as drumVolume, which two groups list.
        std::set<std::string> named (ungrouped.begin(), ungrouped.end());
        named.insert (kept.begin(), kept.end());
        for (const auto& ids : groupIds)
            named.insert (ids.begin(), ids.end());

        for (const auto& id : named)
        {
            auto* parameter = processor.parameters.getParameter (id);
            if (parameter == nullptr)
            {
                ADD_FAILURE() << "no parameter " << id;
                continue;
            }
            // Snapshot values are stored in the processor's parameter order, so the parameter's
            // own index finds its old value.
            const float was = previous.parameterValues[(size_t) parameter->getParameterIndex()];
            if (kept.count (id) > 0)
                EXPECT_NEAR (parameter->getValue(), was, 1.0e-6f) << "group " << group << ": " << id << " should be kept";
            else
                EXPECT_NE (parameter->getValue(), was) << "group " << group << ": " << id << " should follow the patch";
        }

        // What the locks gave back is part of the caller's one step.
        ASSERT_EQ (processor.undoStack.size(), historyBefore + 1);
        EXPECT_EQ (processor.undoStack.back().label, juce::String ("Load preset"));
        processor.undo();
        EditTesting::expectSameValues (processor.editState().parameterValues, previous.parameterValues);
    }
}

TEST (PartLocks, SoundLockKeepsTheSampleAndItsFactorySource)
{
    ASSERT_TRUE (juce::MessageManager::existsAndIsCurrentThread()) << "edits off the message thread are ignored";
    for (const bool locked : { false, true })
    {
        OrvelProcessor processor;
        ASSERT_NE (processor.parameters.getParameter ("lockSound"), nullptr);
        EditTesting::install (processor, 0.5f, "Dust / factory", 44100.0);
        processor.factorySource = 3;
        EditTesting::drag (processor, "lockSound", locked ? 1.0f : 0.0f);

        processor.beginEdit ("Load preset");
        const auto previous = processor.editState();
        EditTesting::install (processor, 0.25f, "Glass / factory");
        processor.factorySource = 7;
        // Held to compare by identity later: the locked case must end with another object, the
        // unlocked case with this very one.
        const auto presetSample = processor.currentSample();
        processor.restoreLocked (previous);
        processor.endEdit();

        const auto now = processor.currentSample();
        ASSERT_NE (now, nullptr);
        if (locked)
        {
            EXPECT_NE (now, presetSample);
            EXPECT_NE (now, previous.sample) << "kept audio is installed again as a copy";
            EXPECT_EQ (now->name, juce::String ("Dust / factory"));
            EXPECT_EQ (now->sampleRate, 44100.0);
            // 0.5 is the level of the first install; the preset's audio would read 0.25.
            EXPECT_EQ (now->buffer.getSample (0, 1), 0.5f);
            EXPECT_EQ (processor.factorySource.load(), 3);
        }
        else
        {
            EXPECT_EQ (now, presetSample);
            EXPECT_EQ (processor.factorySource.load(), 7);
        }
    }
}

// When the locked sample cannot be copied, the lock restores nothing at all (not some groups'
// values without the sample), and the caller's edit still closes as one undoable step.
TEST (PartLocks, RestoreThatCannotCopyTheLockedSampleChangesNothing)
{
    ASSERT_TRUE (juce::MessageManager::existsAndIsCurrentThread()) << "edits off the message thread are ignored";
    OrvelProcessor processor;
    EditTesting::install (processor, 0.5f, "kept", 48000.0, 48000);
    for (auto* id : lockSwitches)
        EditTesting::drag (processor, id, 1.0f);
    const auto historyBefore = processor.undoStack.size();

    std::vector<float> changed;
    bool threw = false;
    try
    {
        // Declared before the failure object, so unwinding destroys that one first and the edit
        // closes with allocation working again. Its destructor is what ends the edit when
        // restoreLocked throws.
        const OrvelProcessor::ScopedEdit edit (processor, "Load preset");
        const auto previous = processor.editState();
        EditTesting::install (processor, 0.25f, "preset's", 48000.0, 48000);
        changeEverything (processor);
        changed = processor.editState().parameterValues;
        // The limit is 65536 bytes, while 48000 float samples need 192000 for a single channel, so
        // copying the kept sample goes over it.
        const AllocationFailure failure (64 * 1024); // one second of audio is four times as large
        processor.restoreLocked (previous);
    }
    catch (const std::bad_alloc&)
    {
        threw = true;
    }
    ASSERT_TRUE (threw);
    EXPECT_EQ (processor.editDepth, 0);
    EditTesting::expectSameValues (processor.editState().parameterValues, changed);
    EXPECT_EQ (processor.sampleName(), juce::String ("preset's"));
    EXPECT_EQ (processor.undoStack.size(), historyBefore + 1) << "the change made is one step";
    // The target is picked from the current value, 1.0 to 0.25 or 0.0 to 0.75, so the drag makes a
    // real change.
    EditTesting::drag (processor, "seed", EditTesting::value (processor, "seed") > 0.5f ? 0.25f : 0.75f);
    EXPECT_EQ (processor.undoStack.size(), historyBefore + 2) << "the history records again";
}

TEST (PartLocks, KeptPreferencesSurviveAPatchChange)
{
    ASSERT_TRUE (juce::MessageManager::existsAndIsCurrentThread()) << "edits off the message thread are ignored";
    for (const bool keepPlaying : { false, true })
    {
        OrvelProcessor processor;
        for (auto* id : preferences)
            ASSERT_NE (processor.parameters.getParameter (id), nullptr) << id;
        // Started so that the flip stops it: the value ends at 0 unless keepPlaying brings back 1.
        EditTesting::drag (processor, "playing", 1.0f);

        const auto previous = processor.editState();
        changeEverything (processor);
        processor.retainPatchPreferences (previous, keepPlaying);

        std::set<std::string> kept (std::begin (preferences), std::end (preferences));
        if (keepPlaying)
            kept.insert ("playing");
        const auto& all = processor.getParameters();
        // Goes over the full parameter list rather than a sample of ids, so a parameter kept by
        // mistake fails here too.
        for (int i = 0; i < all.size(); ++i)
        {
            const auto id = idOf (all[i]);
            const float was = previous.parameterValues[(size_t) i];
            if (kept.count (id.toStdString()) > 0)
                EXPECT_NEAR (all[i]->getValue(), was, 1.0e-6f) << id << " should be kept";
            else
                EXPECT_NE (all[i]->getValue(), was) << id << " should follow the patch";
        }
    }
}
