// Truncated, mutated and random bytes through every reader of states, projects and their XML,
// and every input the fuzzer ever found breaking a promise (tests/fuzz/inputs).
#include <gtest/gtest.h>

#include "content/SampleFixtures.h"
#include "fuzz/StateFuzzing.h"

namespace
{
struct Fixture
{
    sample_fixtures::TemporaryFolder folder;
    StateFuzzing fuzzing { folder.folder };
    std::vector<juce::MemoryBlock> seeds = fuzzing.seeds();

    juce::String run (const juce::MemoryBlock& input)
    {
        return fuzzing.run (static_cast<const uint8_t*> (input.getData()), input.getSize());
    }
};

}

TEST (StateFuzzing, SeedsAndKeptInputsKeepEveryPromise)
{
    Fixture f;
    ASSERT_EQ (f.seeds.size(), 8u);
    for (size_t i = 0; i < f.seeds.size(); ++i)
    {
        EXPECT_EQ (f.run (f.seeds[i]), juce::String()) << "seed " << i;
        EXPECT_TRUE (f.fuzzing.accepted) << "seed " << i << " is a real state";
    }

    const auto kept = juce::File (ORVEL_SOURCE_DIR).getChildFile ("tests/fuzz/inputs");
    for (const auto& file : kept.findChildFiles (juce::File::findFiles, false))
    {
        juce::MemoryBlock input;
        ASSERT_TRUE (file.loadFileAsData (input));
        EXPECT_EQ (f.run (input), juce::String()) << file.getFileName();
    }
}

// A block cut anywhere is refused and changes nothing: its length no longer matches, or its
// document no longer closes.
TEST (StateFuzzing, TruncatedInputsAreRefusedUnchanged)
{
    Fixture f;
    for (size_t s = 0; s < f.seeds.size(); ++s)
    {
        const auto& seed = f.seeds[s];
        const std::string text (static_cast<const char*> (seed.getData()) + 1, seed.getSize() - 1);
        // A state block must keep its exact length; a document (bare, or in an older XML-only
        // state) is whole once its root element closes.
        const bool exactLength = text.compare (0, 4, "3PGO") == 0;
        const auto closed = text.find ('>', text.rfind ("</")) + 1;
        // Input lengths: through the headers, around the document's end, across the rest and
        // through the last bytes.
        std::vector<size_t> lengths;
        const auto add = [&] (size_t from, size_t to, size_t step)
        {
            for (size_t n = juce::jmax<size_t> (from, 1); n < juce::jmin (to, seed.getSize()); n += step)
                lengths.push_back (n);
        };
        add (1, 24, 1);
        add (closed - 3, closed + 5, 1);
        add (24, seed.getSize(), 7919);
        add (seed.getSize() - 8, seed.getSize(), 1);

        for (auto length : lengths)
        {
            const juce::MemoryBlock cut (seed.getData(), length);
            EXPECT_EQ (f.run (cut), juce::String()) << "seed " << s << " cut to " << length;
            EXPECT_EQ (f.fuzzing.accepted, ! exactLength && length - 1 >= closed) << "seed " << s << " cut to " << length;
        }
    }
}

TEST (StateFuzzing, RandomAndMutatedBytesKeepEveryPromise)
{
    Fixture f;
    juce::Random random (1);

    // Real inputs with a few bytes changed: most are refused, some are repaired.
    for (size_t s = 0; s < f.seeds.size(); ++s)
        for (int k = 0; k < 16; ++k)
        {
            auto input = f.seeds[s];
            const int flips = 1 + random.nextInt (8);
            for (int i = 0; i < flips; ++i)
                input[1 + (size_t) random.nextInt ((int) input.getSize() - 1)] = (char) random.nextInt (256);
            EXPECT_EQ (f.run (input), juce::String()) << "seed " << s << " mutation " << k;
        }

    // Noise for each reader: nothing to take.
    for (uint8_t reader = 0; reader < StateFuzzing::numReaders; ++reader)
        for (int k = 0; k < 12; ++k)
        {
            juce::MemoryBlock input (1 + (size_t) random.nextInt (3000));
            for (size_t i = 1; i < input.getSize(); ++i)
                input[i] = (char) random.nextInt (256);
            input[0] = (char) reader;
            EXPECT_EQ (f.run (input), juce::String()) << "reader " << (int) reader;
            EXPECT_FALSE (f.fuzzing.accepted) << "reader " << (int) reader;
        }
}
