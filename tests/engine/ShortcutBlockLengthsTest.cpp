// The shortcuts keep the output's bits when the host changes its block length from block to block:
// the default patch and factory presets, rendered over a pattern of long, odd, single-sample and
// short blocks, give the same bits with every shortcut on as with every one off. On its own, the
// modulation keeps what its held settings decided when only the block length moves.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/Modulation.h"
#include "engine/SilenceShortcuts.h"

#include <algorithm>
#include <vector>

namespace
{
using testing_support::bitsOf;
using testing_support::firstDifference;

const std::vector<int> lengths { 128, 37, 1, 100, 16, 500 };

constexpr double seconds = 1.5;

std::vector<uint32_t> render (int preset, bool shortcuts)
{
    auto processor = testing_support::playingProcessor (preset, shortcuts);
    auto& p = *processor;
    p.prepareToPlay (48000.0, *std::max_element (lengths.begin(), lengths.end()));

    std::vector<uint32_t> bits;
    testing_support::playSession (p, lengths, seconds, bits);
    SilenceShortcuts::enabled = true;
    return bits;
}

TEST (ShortcutBlockLengths, ChangingBlockLengthsKeepTheBitsOfThePlainPath)
{
    for (int preset : { -1, 3, 101 })
    {
        SCOPED_TRACE (preset < 0 ? "default patch" : "preset " + std::to_string (preset));
        const auto plain = render (preset, false);
        const auto shortcuts = render (preset, true);
        ASSERT_EQ (shortcuts.size(), plain.size());
        const auto at = firstDifference (shortcuts, plain);
        EXPECT_EQ (at, plain.size()) << "first difference at sample " << at / 2;
    }
}

// A sine LFO that a route reads into a destination: the callback hands a held block no
// `valuesRead`, so a block that changes length under held settings must keep the LFO worked out
// (else it reads as a deferred 0 and the route moves its destination by nothing).
TEST (ShortcutBlockLengths, HeldModulationKeepsItsDecisionsWhenTheBlockLengthMoves)
{
    Modulation::Lfo lfos[Modulation::numLfos];
    lfos[0].rate = 3.0f;
    Modulation::Route routes[Modulation::numRoutes];
    for (auto& route : routes)
        route.on = false;
    routes[0] = { Modulation::firstLfoSource, 5, 0.8f, true };
    const uint32_t lfo0Read = 1u;

    Modulation held, full;
    held.prepare();
    full.prepare();
    for (int length : lengths)
    {
        const bool first = length == lengths.front();
        held.runLfos (lfos, true, 0.0, length, 48000.0, first ? lfo0Read : 0u, ! first);
        held.runRoutes (routes, ! first);
        full.runLfos (lfos, true, 0.0, length, 48000.0, lfo0Read, false);
        full.runRoutes (routes, false);
        SCOPED_TRACE ("block of " + std::to_string (length));
        EXPECT_FALSE (held.deferred[0]);
        EXPECT_EQ (bitsOf (held.lfoValues[0]), bitsOf (full.lfoValues[0]));
        EXPECT_EQ (bitsOf (held.offsets[5]), bitsOf (full.offsets[5]));
    }
}
}
