// The evolution's quiet stretch: between its motions' steps a sample only moves the two energies
// toward the motions' intensities. Turning the evolution off and on, and a host clock starting
// before beat 0 (where the motions read beat 0), must leave the same bits as the full path.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/SilenceShortcuts.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
using testing_support::setPlain;

struct EvolutionCase
{
    const char* name;
    int preset;        // a factory preset under the evolution, or -1 for the default patch
    int blockSize;
    double hostStart;  // the host's first beat, or NAN for the instrument's own clock
    double offAt;      // seconds at which the evolution turns off (on again a second later), or -1
};

struct EvolutionSession
{
    std::vector<float> trace;  // the output, then both energies, block by block
    int quietBlocks = 0;       // blocks that ended inside the evolution's quiet stretch
};

EvolutionSession renderEvolution (const EvolutionCase& c, bool shortcuts)
{
    auto processor = testing_support::playingProcessor (c.preset, shortcuts);
    auto& p = *processor;
    setPlain (p, "evolveOn", 1.0f);
    setPlain (p, "evolveRate", 1.0f);
    setPlain (p, "evolvePad", 0.9f);
    setPlain (p, "evolveGrains", 0.9f);
    setPlain (p, "evolvePadRate", 1.0f);
    setPlain (p, "evolveAnswer", 1.0f);
    setPlain (p, "evolveBassRate", 1.0f);
    setPlain (p, "padVolume", 0.8f);
    setPlain (p, "grainOn", 1.0f);
    setPlain (p, "bassPattern", 1.0f);
    setPlain (p, "orbOn", 1.0f);
    p.prepareToPlay (48000.0, c.blockSize);

    testing_support::HostTransport host;
    host.bpm = 110.0;
    host.playing = true;
    const bool hosted = ! std::isnan (c.hostStart);
    if (hosted)
    {
        host.ppq = c.hostStart;
        p.setPlayHead (&host);
        setPlain (p, "hostSync", 1.0f);
    }

    EvolutionSession session;
    juce::AudioBuffer<float> buffer (juce::jmax (2, p.getTotalNumInputChannels()), c.blockSize);
    juce::MidiBuffer midi;
    const int blocksPerSecond = 48000 / c.blockSize;
    const int offBlock = c.offAt < 0.0 ? -1 : (int) (c.offAt * blocksPerSecond);
    for (int b = 0; b < 8 * blocksPerSecond; ++b)
    {
        if (b == offBlock)
            setPlain (p, "evolveOn", 0.0f);
        if (offBlock >= 0 && b == offBlock + blocksPerSecond)
            setPlain (p, "evolveOn", 1.0f);
        buffer.clear();
        p.processBlock (buffer, midi);
        if (hosted)
            host.ppq += (double) c.blockSize / 48000.0 * host.bpm / 60.0;
        const auto& h = p.harmonyBlock;
        session.quietBlocks += p.clockBeats >= h.evolutionQuietFrom && p.clockBeats < h.evolutionQuietUntil ? 1 : 0;
        for (int n = 0; n < c.blockSize; ++n)
            for (int ch = 0; ch < 2; ++ch)
                session.trace.push_back (buffer.getSample (ch, n));
        session.trace.push_back (p.grainEnergySmooth);
        session.trace.push_back (p.padEnergySmooth);
    }
    p.setPlayHead (nullptr);
    SilenceShortcuts::enabled = true;
    return session;
}
}

TEST (EvolutionQuiet, StretchesKeepEveryBit)
{
    const EvolutionCase cases[] = {
        { "default patch, own clock", -1, 128, NAN, -1.0 },
        { "preset 3, evolution off and on", 3, 128, NAN, 2.5 },
        { "default patch, host from beat -3, off and on", -1, 100, -3.0, 1.2 },
        { "preset 20, host from beat -0.5", 20, 64, -0.5, -1.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto full = renderEvolution (c, false);
        const auto quiet = renderEvolution (c, true);

        EXPECT_EQ (full.quietBlocks, 0);
        EXPECT_GT (quiet.quietBlocks, 0) << "the stretch was taken";

        ASSERT_EQ (quiet.trace.size(), full.trace.size());
        size_t firstDifference = full.trace.size();
        for (size_t i = 0; i < full.trace.size() && firstDifference == full.trace.size(); ++i)
            if (std::memcmp (&quiet.trace[i], &full.trace[i], sizeof (float)) != 0)
                firstDifference = i;
        EXPECT_EQ (firstDifference, full.trace.size()) << "first difference at trace entry " << firstDifference;
    }
}
