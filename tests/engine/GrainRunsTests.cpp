// The grain layer's work done ahead keeps the bits of one sample at a time: synth grains of a
// factory preset whose grains and designer voices render in runs up to a usual block's length,
// and the read position's roam and wander worked out four samples at a time.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/DesignerRuns.h"
#include "engine/GrainRoam.h"
#include "engine/SilenceShortcuts.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace
{
std::vector<uint32_t> renderPreset (int preset, bool runs)
{
    DesignerRuns::enabled = runs;
    auto processor = testing_support::playingProcessor (preset, true);
    auto& p = *processor;
    // Denser and longer grains than the preset's: several groups of eight slots sound at once.
    testing_support::setPlain (p, "density", 60.0f);
    testing_support::setPlain (p, "size", 700.0f);
    p.prepareToPlay (48000.0, 512);

    std::vector<uint32_t> bits;
    const std::vector<int> lengths { 512, 128, 37, 16, 1, 200, 333, 129 };
    const int blocksPerSecond = 48000 / 128;
    int block = 0, voiced = 0, most = 0;
    testing_support::playSession (p, lengths, 4.0, bits, {}, {}, [&]
    {
        voiced += p.designerRuntimes[0].mix > 0.0f ? 1 : 0;
        most = std::max (most, p.activeGrains.load());
        ++block;
        if (block == blocksPerSecond)
            p.brake = true;
        if (block == 2 * blocksPerSecond)
            p.brake = false;
    });
    DesignerRuns::enabled = true;
    // The session's grains take their sound from the layer's designer.
    EXPECT_GT (voiced, block / 2);
    EXPECT_GT (most, 16);
    return bits;
}
}

// Through the processor, runs against sample by sample, through long, usual, short and odd blocks
// and a brake that glides the speed down and back (its blocks render sample by sample).
TEST (GrainRuns, SynthGrainsRenderedAheadKeepEveryBitOfAPreset)
{
    const auto bySample = renderPreset (3, false);
    const auto ahead = renderPreset (3, true);
    ASSERT_EQ (ahead.size(), bySample.size());
    size_t firstDifference = ahead.size();
    for (size_t i = 0; i < ahead.size() && firstDifference == ahead.size(); ++i)
        if (ahead[i] != bySample[i])
            firstDifference = i;
    EXPECT_EQ (firstDifference, ahead.size()) << "first difference at " << (double) firstDifference / 2.0 / 48000.0 << " s";
    size_t sounding = 0;
    for (auto b : ahead)
        sounding += (b & 0x7fffffffu) != 0 ? 1 : 0;
    EXPECT_GT (sounding, ahead.size() / 2);
}

// Roam and wander worked out four samples at a time take one polynomial where the four share a
// quarter of the sine's turn and both where they straddle a quarter's edge: every entry keeps the
// bits of the one-sample functions, in each quarter, on both signs and across each edge.
TEST (GrainRuns, MotionAheadKeepsTheBitsInEveryQuarterOfTheTurn)
{
    constexpr double quarter = 1.5707963267948966 / 7.31;  // clock per quarter turn of the wander's sine
    constexpr int count = 16;
    for (int q = -4; q <= 4; ++q)
    {
        // Inside the quarter (tiny steps), and from just short of its edge across it.
        for (const auto [start, step] : { std::pair { q * quarter, 1.0e-6 }, std::pair { (q + 0.5) * quarter - 5.0e-6, 1.0e-6 } })
        {
            double clocks[count], phases[count];
            for (int k = 0; k < count; ++k)
            {
                clocks[k] = start + k * step;
                phases[k] = 0.3 * clocks[k];
            }
            float ahead[count];
            GrainRoam::motionAhead (clocks, phases, count, 2, 0.8f, 0.7f, 0.45f, ahead);
            for (int k = 0; k < count; ++k)
            {
                const float plain = 0.45f + GrainRoam::roam (phases[k], 2, 0.8f) + GrainRoam::wander (clocks[k], 0.7f);
                EXPECT_EQ (0, std::memcmp (&plain, &ahead[k], sizeof (float))) << "clock " << clocks[k] << ": " << plain << " vs " << ahead[k];
            }
        }
    }
}

// The read position's step while the position does not roam, taken with the engine's shortcuts
// on and off: the roam clock and phase move on all the same, so roaming switched on later picks
// up the same phase, and a hold, a jump and the brake come and go.
TEST (GrainRuns, PositionStepsWithoutRoamKeepTheBitsOfThePlainPath)
{
    const auto session = [] (bool shortcuts)
    {
        auto processor = testing_support::playingProcessor (-1, shortcuts);
        auto& p = *processor;
        for (const auto& [id, value] : { std::pair { "grainOn", 1.0f }, { "drone", 1.0f }, { "roamOn", 0.0f }, { "roamSpeed", 3.0f },
                                         { "roamRange", 0.9f }, { "motionOn", 1.0f }, { "wander", 0.5f } })
            testing_support::setPlain (p, id, value);
        p.prepareToPlay (48000.0, 128);
        const std::vector<testing_support::TimedMove> moves { { 0.8, "hold", 0.5f }, { 1.2, "hold", 0.0f }, { 1.5, "jump", 0.6f },
                                                              { 1.9, "jump", 0.0f }, { 2.5, "roamOn", 1.0f } };
        std::vector<uint32_t> bits;
        std::vector<float> positions;
        int block = 0;
        testing_support::playSession (p, { 128, 37, 16, 200 }, 3.0, bits, moves, {}, [&]
        {
            positions.push_back (p.grainPosition);
            ++block;
            p.brake = block >= 100 && block < 140;
        });
        SilenceShortcuts::enabled = true;
        return std::pair { bits, positions };
    };
    const auto plain = session (false);
    const auto quick = session (true);
    EXPECT_TRUE (plain.first == quick.first);
    EXPECT_TRUE (plain.second == quick.second);
    // The position did move once roaming: the session is not one standing still.
    const auto [lowest, highest] = std::minmax_element (plain.second.begin(), plain.second.end());
    EXPECT_GT (*highest - *lowest, 0.2f);
}
