// The grains' read position worked out ahead: while the roam step holds, roam and wander come
// from a stretch worked out at once (with nothing else moving the target, the read position
// itself). A session through every roam shape, with the wander, the jump, the hold, the
// evolution's pull and the brake moving, renders the same bits and leaves the same position
// after every block with the stretches taken or not.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/SilenceShortcuts.h"

#include <cstring>
#include <utility>
#include <vector>

namespace
{
using testing_support::setPlain;

struct MotionCase
{
    const char* name;
    int preset;      // a factory preset under the roam settings, or -1 for the default patch
    int blockSize;
    int roamMode;
    bool evolve;     // the evolution pulls the grains (else the position follows roam and wander alone)
};

struct MotionSession
{
    std::vector<float> output;
    std::vector<float> positions;  // the read position after each block
};

MotionSession renderMotion (const MotionCase& c, bool shortcuts)
{
    auto processor = testing_support::playingProcessor (c.preset, shortcuts);
    auto& p = *processor;
    // Droning grains whose position roams with wander, drift and an elastic step.
    const std::pair<const char*, float> settings[] = {
        { "grainOn", 1.0f }, { "drone", 1.0f }, { "density", 40.0f }, { "roamOn", 1.0f }, { "roamMode", (float) c.roamMode },
        { "roamSpeed", 2.5f }, { "roamRange", 0.8f }, { "wander", 0.7f }, { "drift", 0.4f }, { "motionOn", 1.0f },
        { "elastic", 0.2f }, { "evolveOn", c.evolve ? 1.0f : 0.0f }, { "evolveRate", 1.0f }, { "evolveGrains", c.evolve ? 0.9f : 0.0f },
    };
    for (const auto& [id, value] : settings)
        setPlain (p, id, value);
    p.prepareToPlay (48000.0, c.blockSize);

    MotionSession session;
    juce::AudioBuffer<float> buffer (juce::jmax (2, p.getTotalNumInputChannels()), c.blockSize);
    juce::MidiBuffer midi;
    const int blocksPerSecond = 48000 / c.blockSize;
    const auto at = [&] (double seconds) { return (int) (seconds * blocksPerSecond); };
    // The brake glides the roam step (no id: the brake on or off); the hold pauses the phase; the
    // jump steps the position; a new speed, a stop and a start, and a new position.
    struct Move { double seconds; const char* id; float value; };
    const Move moves[] = {
        { 1.0, nullptr, 1.0f }, { 1.6, nullptr, 0.0f }, { 2.4, "hold", 0.6f }, { 3.0, "hold", 0.0f },
        { 3.4, "jump", 0.7f }, { 4.0, "roamSpeed", 0.4f }, { 4.5, "playing", 0.0f }, { 4.8, "playing", 1.0f },
        { 5.2, "position", 0.9f },
    };
    for (int b = 0; b < at (6.0); ++b)
    {
        for (const auto& move : moves)
        {
            if (b != at (move.seconds))
                continue;
            if (move.id == nullptr)
                p.brake = move.value > 0.5f;
            else
                setPlain (p, move.id, move.value);
        }
        buffer.clear();
        p.processBlock (buffer, midi);
        session.positions.push_back (p.grainPosition);
        for (int n = 0; n < c.blockSize; ++n)
            for (int ch = 0; ch < 2; ++ch)
                session.output.push_back (buffer.getSample (ch, n));
    }
    SilenceShortcuts::enabled = true;
    return session;
}

bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}
}

TEST (GrainMotion, PositionsWorkedOutAheadKeepTheBits)
{
    const MotionCase cases[] = {
        { "forward, default patch, block 128", -1, 128, 0, true },
        { "forward alone, default patch, block 128", -1, 128, 0, false },
        { "reverse alone, block 37", -1, 37, 1, false },
        { "bounce, preset 3, block 128", 3, 128, 2, true },
        { "bounce alone, preset 40, block 16", 40, 16, 2, false },
        { "forward, preset 101, block 512", 101, 512, 0, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto plain = renderMotion (c, false);
        const auto ahead = renderMotion (c, true);
        EXPECT_TRUE (sameBits (plain.positions, ahead.positions));
        EXPECT_TRUE (sameBits (plain.output, ahead.output));
        // The position did roam: the session is not one standing still.
        float lowest = 1.0f, highest = 0.0f;
        for (float x : plain.positions)
        {
            lowest = std::min (lowest, x);
            highest = std::max (highest, x);
        }
        EXPECT_GT (highest - lowest, 0.2f);
    }
}
