// What the callback keeps from one block to the next in place of working it out again: each
// designer layer's modulated oscillator reads (read anew only where an offset they took moved, or
// after a write, a scene morph or a new set of moved destinations) and the grains' harmonic offset
// (forgotten when the key, scale or sample note moves). Sessions that move each of those, at
// short, long and changing block lengths, must give the same bits every block, in what the
// designer layers were configured with, in the grains' pitch and in the output, with each kept
// and with it worked out every block.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/StillBlocks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using Move = testing_support::TimedMove;

enum class Kept { designerReads, grainOffset };

// A session: what it keeps (and compares with working it out), the patch, the block lengths, the
// moves and the input.
struct KeptCase
{
    std::string name;
    Kept kept;
    int preset;                   // a factory preset, or -1 for the default patch
    std::vector<int> blockSizes;  // taken in turn
    std::vector<Move> setUp;      // set before the first block
    std::vector<Move> moves;      // set in the block that covers their time
    bool inputBursts = false;     // a tone at the input from 0.4 s to 0.6 s, else silence
};

constexpr double seconds = 1.4;

// Each block's designer configurations and grain pitch, then the output, as bits.
std::vector<uint32_t> render (const KeptCase& session, bool keep)
{
    auto& keeps = session.kept == Kept::designerReads ? OrvelProcessor::StillBlocks::keepsDesignerReads : OrvelProcessor::StillBlocks::keepsGrainOffset;
    keeps = keep;
    auto processor = testing_support::playingProcessor (session.preset, true);
    for (const auto& move : session.setUp)
        testing_support::setPlain (*processor, move.id, move.value);
    const int largest = *std::max_element (session.blockSizes.begin(), session.blockSizes.end());
    processor->prepareToPlay (48000.0, largest);

    std::vector<uint32_t> bits;
    std::vector<uint32_t> output;
    const auto input = [&session] (juce::AudioBuffer<float>& block, int done)
    {
        for (int n = 0; n < block.getNumSamples() && session.inputBursts; ++n)
            if (const int at = done + n; at >= 19200 && at < 28800)
                for (int ch = 0; ch < block.getNumChannels(); ++ch)
                    block.setSample (ch, n, 0.3f * (float) std::sin (0.05 * at));
    };
    testing_support::playSession (*processor, session.blockSizes, seconds, output, session.moves, input,
                                  [&]
                                  {
                                      for (const auto& runtime : processor->designerRuntimes)
                                          for (const auto& o : runtime.configured.oscillators)
                                              for (const float value : { o.position, o.width, o.warp })
                                                  bits.push_back (testing_support::bitsOf (value));
                                      bits.push_back (testing_support::bitsOf (processor->harmonyNow.grainPitch));
                                      bits.push_back ((uint32_t) processor->harmonyBlock.grainOffset);
                                  });
    keeps = true;
    bits.insert (bits.end(), output.begin(), output.end());
    return bits;
}

void PrintTo (const KeptCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeptReads : public ::testing::TestWithParam<KeptCase>
{
};
}

TEST_P (KeptReads, KeptGivesTheBitsOfWorkingItOutEveryBlock)
{
    const auto every = render (GetParam(), false);
    const auto held = render (GetParam(), true);
    EXPECT_TRUE (testing_support::sameBits (every, held));
}

namespace
{
std::vector<KeptCase> cases()
{
    const std::pair<const char*, std::vector<int>> sizes[] = { { "Block16", { 16 } }, { "Block128", { 128 } }, { "Changing", { 16, 1, 100, 37, 128, 5 } } };

    // A square LFO holds between its edges, so blocks come where one layer's offset moved and
    // another's held; a sine moves one every block. The sweeps are retargeted from layer to layer
    // and from field to field, a swept position and an unswept width are written, and the sweep
    // is stopped and started again.
    const std::vector<Move> designerSetUp {
        { 0.0, "lfo1Shape", 3.0f }, { 0.0, "lfo1Rate", 4.0f }, { 0.0, "lfo1Target", 56.0f },  // PAD 2 POSITION
        { 0.0, "lfo1Depth", 0.5f }, { 0.0, "lfo2Rate", 1.7f }, { 0.0, "lfo2Target", 73.0f },   // PAD 1 WARP
        { 0.0, "lfo2Depth", -0.4f },
    };
    const std::vector<Move> designerMoves {
        { 0.20, "lfo1Target", 79.0f },              // PAD 1 WIDTH
        { 0.35, "designPad2Position", 0.2f },       // unswept now
        { 0.50, "lfo1Target", 56.0f },              // back onto it
        { 0.62, "designPad2Position", 0.7f },       // written while swept
        { 0.75, "designPad3Width", 0.3f },          // never swept
        { 0.85, "lfo2Depth", 0.0f },                // the sweep stops
        { 1.00, "lfo2Depth", 0.6f },                // and starts again
        { 1.10, "lfo2Target", 75.0f },              // ATMOS A 1 WARP
    };
    // The input's envelope moves a position no LFO moves: silent, the destination is not moved,
    // so the set of moved destinations changes when the input sounds, with nothing written.
    const std::vector<Move> inputRoute {
        { 0.0, testing_support::routeId (0, 0), 2.0f },   // INPUT ENVELOPE
        { 0.0, testing_support::routeId (0, 1), 57.0f },  // PAD 3 POSITION
        { 0.0, testing_support::routeId (0, 2), 0.5f },   { 0.0, testing_support::routeId (0, 3), 1.0f },
    };
    // Harmonic grains whose key, scale and sample note move, each with the grain step and chord
    // as they were, and a transposition that moves none of them.
    const std::vector<Move> grainSetUp { { 0.0, "harmonic", 1.0f } };
    const std::vector<Move> grainMoves {
        { 0.20, "root", 3.0f },      { 0.40, "scale", 4.0f }, { 0.55, "sampleNote", 55.0f }, { 0.70, "pitch", 5.0f },
        { 0.85, "scale", 1.0f },     { 1.00, "root", 0.0f },  { 1.15, "sampleNote", 61.0f },
    };

    std::vector<KeptCase> all;
    for (const auto& size : sizes)
    {
        const std::string length = size.first;
        all.push_back ({ "DesignerPreset3" + length, Kept::designerReads, 3, size.second, {}, {} });
        all.push_back ({ "DesignerSweeps" + length, Kept::designerReads, 3, size.second, designerSetUp, designerMoves });
        all.push_back ({ "DesignerInputRoute" + length, Kept::designerReads, 3, size.second, inputRoute, {}, true });
        all.push_back ({ "GrainKey" + length, Kept::grainOffset, -1, size.second, grainSetUp, grainMoves });
        all.push_back ({ "GrainKeyPreset3" + length, Kept::grainOffset, 3, size.second, grainSetUp, grainMoves });
    }
    return all;
}
}

INSTANTIATE_TEST_SUITE_P (Sessions, KeptReads, ::testing::ValuesIn (cases()), [] (const auto& test) { return test.param.name; });
