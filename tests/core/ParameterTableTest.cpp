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
