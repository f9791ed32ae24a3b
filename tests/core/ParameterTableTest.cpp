// Ids resolved once to raw values: lookups, the index path and what a missing id reads.
#include <gtest/gtest.h>

#include "TestSupport.h"

TEST (ParameterTable, ResolvesEveryIdToTheTreesRawValue)
{
    OrvelProcessor processor;
    const auto& table = processor.parameterTable;
    ASSERT_EQ (table.size(), processor.getParameters().size());

    for (int i = 0; i < table.size(); ++i)
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[i]);
        const auto id = parameter->paramID;
        EXPECT_EQ (table.indexOf (id.toRawUTF8()), i) << id;
        EXPECT_EQ (table.parameter (id.toRawUTF8()), parameter) << id;
        EXPECT_EQ (table.raw (id.toRawUTF8()), processor.parameters.getRawParameterValue (id)) << id;
        EXPECT_EQ (table.raw (i), table.raw (id.toRawUTF8())) << id;
    }
}

TEST (ParameterTable, ReadsFollowWrites)
{
    OrvelProcessor processor;
    const auto* tempo = processor.parameterTable.raw ("tempo");
    EXPECT_FLOAT_EQ (tempo->load(), 72.0f);

    auto* parameter = processor.parameterTable.parameter ("tempo");
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (120.0f));
    EXPECT_NEAR (tempo->load(), 120.0f, 1.0e-3f);
    EXPECT_NEAR (processor.parameterTable.value ("tempo"), 120.0f, 1.0e-3f);
}

TEST (ParameterTable, MissingIdReadsZeroAndCannotBeWritten)
{
    OrvelProcessor processor;
    const auto& table = processor.parameterTable;
    for (const char* id : { "noSuchParameter", "", "Tempo", "tempo ", "phrase10_5" })
    {
        EXPECT_EQ (table.indexOf (id), -1) << id;
        ASSERT_NE (table.raw (id), nullptr) << id;
        EXPECT_EQ (table.raw (id)->load(), 0.0f) << id;
        EXPECT_EQ (table.value (id), 0.0f) << id;
        EXPECT_EQ (table.parameter (id), nullptr) << id;
    }
    EXPECT_EQ (table.indexOf (nullptr), -1);
    EXPECT_EQ (table.raw (-1)->load(), 0.0f);
    EXPECT_EQ (table.raw (table.size())->load(), 0.0f);
    EXPECT_EQ (table.parameter (table.size()), nullptr);
}

TEST (ParameterTable, LastingIdsResolveByAddressLikeByText)
{
    OrvelProcessor processor;
    const auto& table = processor.parameterTable;

    // Two copies of every id at their own addresses, missing ids among them, and more
    // addresses than the address slots hold, so crowded neighbourhoods fall back to the text.
    std::vector<std::string> texts;
    for (int copy = 0; copy < 6; ++copy)
    {
        for (int i = 0; i < table.size(); ++i)
            texts.push_back (table.parameter (i)->paramID.toStdString());
        texts.push_back ("noSuchParameter");
        texts.push_back ("phrase10_5");
    }
    for (int pass = 0; pass < 2; ++pass)  // the second pass reads the published slots
        for (const auto& text : texts)
            ASSERT_EQ (table.indexOfLasting (text.c_str()), table.indexOf (text.c_str())) << text << " pass " << pass;

    EXPECT_EQ (table.indexOfLasting (nullptr), -1);
    EXPECT_EQ (table.indexOfLasting (OrvelProcessor::mixerPanIds[3]), table.indexOf ("texturePan"));
    EXPECT_EQ (table.indexOfLasting (OrvelProcessor::indexedId ("phrase", 7, 5)), table.indexOf ("phrase7_5"));
}

// Every way a value reaches the tree counts as a write, and only a changed value does: the
// callback's settled stages read again exactly when this count moves.
TEST (ParameterTable, CountsEveryWriteThatChangesAValue)
{
    OrvelProcessor processor;
    const auto& table = processor.parameterTable;
    auto* room = table.parameter ("room");
    const auto counted = [&] (const char* what, const std::function<void()>& write, bool expectMoved = true)
    {
        const auto before = table.writes();
        write();
        EXPECT_EQ (table.writes() != before, expectMoved) << what;
    };

    counted ("host or interface", [&] { room->setValueNotifyingHost (0.2f); });
    counted ("the same value again", [&] { room->setValueNotifyingHost (0.2f); }, false);
    // A plug-in host's automation: the value, then the listeners (the tree's raw value follows
    // the listeners, so a value set without them reaches neither the audio nor the count).
    counted ("host automation", [&] { room->setValue (0.7f); room->sendValueChangedMessageToListeners (0.7f); });
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    room->setValueNotifyingHost (0.4f);
    counted ("state restore", [&] { processor.setStateInformation (state.getData(), (int) state.getSize()); });
    EXPECT_NEAR (processor.parameterTable.value ("room"), room->convertFrom0to1 (0.7f), 1.0e-6f);
    counted ("preset", [&] { processor.applyPreset (5); });
    counted ("undo", [&] { processor.undo(); });
    counted ("redo", [&] { processor.redo(); });
    counted ("tree property", [&] { processor.parameters.state.getChildWithProperty ("id", "room").setProperty ("value", 0.1f, nullptr); });
}
