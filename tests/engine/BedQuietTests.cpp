// The bed's cheap path while it is not heard keeps its bits: an unheard pad over a sleeping
// texture moves its gate, its clocks and atmosphere A's presence exactly as the per-sample
// path does.
#include "engine/BedEngine.h"
#include "engine/SilenceShortcuts.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testing_support::bitsOf;
using testing_support::TimedMove;

namespace
{
// The default patch's pad and atmosphere channels start silent. Through the session the pad
// opens and closes unheard (its gate gliding for seconds), the texture turns pitched under a
// designer voice, loses its note to a range that cannot hold it (its presence fades) and
// closes, atmosphere B comes and goes; at the end both channels are heard, so whatever the
// unheard stretch left different sounds.
const std::vector<TimedMove> unheardMoves {
    { 0.0, "padAttack", 2.5f },      { 0.0, "padRelease", 1.5f },    { 0.6, "padOn", 0.0f },         { 1.0, "padType", 9.0f },
    { 1.0, "textureType", 35.0f },   { 1.2, "padOn", 1.0f },         { 1.3, "rangeAtmosALow", 100.0f }, { 1.3, "rangeAtmosAHigh", 101.0f },
    { 1.3, "rangeAtmosAOn", 1.0f },  { 1.6, "textureOn", 0.0f },     { 1.9, "textureBOn", 1.0f },    { 2.2, "textureBOn", 0.0f },
    { 2.3, "rangeAtmosAOn", 0.0f },  { 2.5, "textureOn", 1.0f },     { 2.8, "padOn", 0.0f },         { 3.1, "padOn", 1.0f },
    { 3.4, "padVolume", 0.8f },      { 3.4, "textureVolume", 0.8f },
};

// What the bed leaves between blocks that its unheard samples move, bit for bit.
void keepBedState (const OrvelProcessor& p, std::vector<uint32_t>& state)
{
    const auto& e = p.padEngine;
    const auto& b = p.atmosphereBEngine;
    for (float x : { e.padGate, e.textureGate, e.level, e.motionPhase, p.notePresence[4].value, p.designerAtmosphereFrequencies[0],
                     b.textureGate, b.motionPhase, b.toneState[0] })
        state.push_back (bitsOf (x));
}
}

// With the shortcuts on and off, through blocks of several lengths: the same output, and the
// same gate, texture, motion phase, presence and designer pitch after every block.
TEST (BedQuiet, AnUnheardBedMovesAsThePerSamplePathDoes)
{
    for (int blockSize : { 16, 128, 1000 })
    {
        SCOPED_TRACE ("block " + std::to_string (blockSize));
        std::vector<uint32_t> output[2], state[2];
        for (int shortcuts = 0; shortcuts < 2; ++shortcuts)
        {
            auto processor = testing_support::playingProcessor (-1, shortcuts != 0);
            auto& p = *processor;
            p.prepareToPlay (48000.0, blockSize);
            testing_support::playSession (p, { blockSize }, 4.5, output[shortcuts], unheardMoves, {},
                                          [&p, &state, shortcuts] { keepBedState (p, state[shortcuts]); });
        }
        SilenceShortcuts::enabled = true;
        EXPECT_TRUE (testing_support::sameBits (output[0], output[1]));
        EXPECT_TRUE (testing_support::sameBits (state[0], state[1])) << "the bed's state after a block";
    }
}
