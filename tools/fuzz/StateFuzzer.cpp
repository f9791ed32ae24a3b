// libFuzzer entry for the readers of states, projects and their XML (scripts/fuzz.sh builds and
// runs it). An input that breaks a promise aborts with the promise; keep it in tests/fuzz/inputs.
#include "content/SampleFixtures.h"
#include "fuzz/StateFuzzing.h"

#include <cstdio>
#include <cstdlib>

namespace
{
StateFuzzing* fuzzing = nullptr;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Never shut down: the framework's own statics go before ours at exit.
    juce::initialiseJuce_GUI();
    static sample_fixtures::TemporaryFolder scratch;
    auto& instance = *new StateFuzzing (scratch.folder);
    fuzzing = &instance;

    // ORVEL_FUZZ_SEEDS=<folder>: write the seed corpus there and stop.
    if (const auto folder = juce::SystemStats::getEnvironmentVariable ("ORVEL_FUZZ_SEEDS", {}); folder.isNotEmpty())
    {
        const juce::File target (folder);
        target.createDirectory();
        int index = 0;
        for (const auto& seed : instance.seeds())
            target.getChildFile ("seed-" + juce::String (index++)).replaceWithData (seed.getData(), seed.getSize());
        std::exit (0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (const auto broken = fuzzing->run (data, size); broken.isNotEmpty())
    {
        std::fprintf (stderr, "broken promise: %s\n", broken.toRawUTF8());
        std::abort();
    }
    return 0;
}
