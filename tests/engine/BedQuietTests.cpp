// The bed's cheap paths while it is not heard, or stands still, keep their bits: an unheard pad
// over a sleeping texture moves its gate, its clocks and atmosphere A's presence exactly as
// the per-sample path does, and a pad whose gate stands renders its runs ahead with the bits
// and gates of single ticks.
#include "engine/BedEngine.h"
#include "engine/SilenceShortcuts.h"
#include "engine/Xorshift.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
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

// A pad whose gate stands (shut, or as near its target as its step brings it), heard,
// replaced, unheard or closed, of standing and moving types, through chords whose notes glide
// in: runs rendered ahead at any sample and for any length give the bits, gates and phases of
// single ticks.
TEST (BedPadRuns, AStandingPadsRunsGiveTheBitsOfSingleTicks)
{
    struct Case
    {
        const char* name;
        int padType;
        bool heard, replaced, open;
    };
    const Case cases[] = {
        { "heard", 0, true, false, true },       { "replaced", 0, true, true, true },   { "unheard", 3, false, false, true },
        { "closed", 0, true, false, false },     { "closed unheard", 3, false, true, false },
        { "moving type heard", 7, true, false, true }, { "moving type replaced", 7, true, true, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BedEngine engines[2];
        for (auto& engine : engines)
        {
            engine.prepare (48000.0);
            engine.reseed (77u);
            engine.rendersInRuns = true;
        }
        BedEngine::Settings s;
        s.scale = 2;
        s.padOn = c.open;
        s.padAttack = 0.01f;
        s.padRelease = 0.02f;
        s.padType = c.padType;
        s.textureOn = true;
        s.textureType = 3;

        uint32_t draw = 99u;
        const int blockLength = 500, total = 3 * 48000;
        for (int sample = 0; sample < total;)
        {
            for (auto& engine : engines)
            {
                engine.beginBlock (blockLength);
                engine.setHeard (c.heard, true);
                engine.padReplaced = c.replaced;
                engine.setSettings (s);
            }
            for (int n = 0; n < blockLength; ++n, ++sample)
            {
                const uint32_t x = Xorshift::next (draw);
                if (sample % 40000 == 39999)
                {
                    // A new chord: the notes glide in, then stand again.
                    s.chordDegree = (s.chordDegree + 3) % 7;
                    for (auto& engine : engines)
                        engine.setSettings (s);
                }
                // None in the last samples: every run is handed out by the end.
                if ((x & 63u) == 0 && sample < total - 100)
                    engines[1].padAhead (1 + (int) (x >> 16) % 70);
                float out[2][4];
                for (int e = 0; e < 2; ++e)
                    engines[e].tick (out[e][0], out[e][1], out[e][2], out[e][3]);
                ASSERT_EQ (std::memcmp (out[0], out[1], sizeof (out[0])), 0) << "sample " << sample;
                ASSERT_EQ (bitsOf (engines[0].padGate), bitsOf (engines[1].padGate)) << "sample " << sample;
            }
        }
        EXPECT_EQ (std::memcmp (engines[0].phases, engines[1].phases, sizeof (engines[0].phases)), 0);
    }
}
