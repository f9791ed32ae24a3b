// The bed's stretches rendered ahead keep the bits: where the pad and the atmospheres stand, the
// processor renders a stretch's pad and atmosphere samples at once (the pad's samples in runs of
// its own) and hands them out one by one. Through chords that change within blocks, pad, texture
// and blend moves and blocks of every length, the processor's output is the same as with the
// stretches handed out sample by sample, and as with no shortcut at all.
#include "engine/BedEngine.h"
#include "engine/SilenceShortcuts.h"
#include "engine/Xorshift.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using testing_support::bitsOf;
using testing_support::firstDifference;
using testing_support::setPlain;

namespace
{
enum class Form
{
    plain,       // no shortcut: every sample through the per-sample path
    handedOut,   // stretches handed out sample by sample, no pad runs
    ahead,       // stretches rendered ahead
};

// The moves of a session's quarters, made at the first block of each.
using Moves = std::function<void (OrvelProcessor&, int quarter)>;

std::vector<uint32_t> render (int preset, const std::vector<int>& blockSizes, const Moves& moves, double seconds, Form form)
{
    auto processor = testing_support::playingProcessor (preset, form != Form::plain);
    BedEngine::padRuns = form == Form::ahead;
    auto& p = *processor;
    int largest = 0;
    for (int size : blockSizes)
        largest = std::max (largest, size);
    p.prepareToPlay (48000.0, largest);

    const int total = (int) (seconds * 48000.0);
    std::vector<uint32_t> output;
    output.reserve ((size_t) total * 2);
    juce::AudioBuffer<float> buffer (juce::jmax (2, p.getTotalNumInputChannels()), largest);
    juce::MidiBuffer midi;
    int quarter = -1;
    for (int done = 0, b = 0; done < total; ++b)
    {
        const int n = std::min (blockSizes[(size_t) b % blockSizes.size()], total - done);
        if (done * 4 / total != quarter)
        {
            quarter = done * 4 / total;
            if (moves)
                moves (p, quarter);
        }
        buffer.setSize (buffer.getNumChannels(), n, false, false, true);
        buffer.clear();
        midi.clear();
        p.processBlock (buffer, midi);
        for (int i = 0; i < n; ++i)
            for (int ch = 0; ch < 2; ++ch)
                output.push_back (bitsOf (buffer.getSample (ch, i)));
        done += n;
    }
    SilenceShortcuts::enabled = true;
    BedEngine::padRuns = true;
    return output;
}

// A parameter set at the start of a session's quarter.
struct Move
{
    int quarter;
    const char* id;
    float value;
};

// The moves of a table, over chords a bar long at a quick tempo (new records reach the bed
// within blocks).
Moves movesOf (std::vector<Move> table)
{
    return [table] (OrvelProcessor& p, int quarter)
    {
        setPlain (p, "bars", 1.0f);
        setPlain (p, "tempo", 233.0f);
        for (const auto& move : table)
            if (move.quarter == quarter)
                setPlain (p, move.id, move.value);
    };
}

// The pad, the textures and their blend moved through the session; the pad's and the
// atmospheres' channels muted and back, so that they fall silent within blocks and go unheard.
const std::vector<Move> bedMoves {
    { 1, "textureBOn", 1.0f }, { 1, "textureBlend", 0.3f }, { 1, "textureTrimA", 0.7f }, { 1, "padBrightness", 0.8f },
    { 1, "textureDensity", 0.7f }, { 1, "padMute", 1.0f },
    { 2, "padOn", 0.0f }, { 2, "textureBlend", 0.9f }, { 2, "textureTone", 0.2f }, { 2, "noise", 0.3f }, { 2, "padMute", 0.0f },
    { 2, "textureMute", 1.0f },
    { 3, "padOn", 1.0f }, { 3, "padDetune", 0.6f }, { 3, "textureBOn", 0.0f }, { 3, "textureTrimB", 0.4f }, { 3, "textureMute", 0.0f },
};

// The default patch with the pad's and atmospheres' designer voices, then the bed moves.
std::vector<Move> voicesAndBedMoves()
{
    std::vector<Move> moves { { 0, "padVolume", 0.8f }, { 0, "textureVolume", 0.8f }, { 0, "padOn", 1.0f },  { 0, "textureOn", 1.0f },
                              { 0, "padType", 9.0f },   { 0, "textureType", 35.0f },  { 0, "textureTypeB", 35.0f } };
    moves.insert (moves.end(), bedMoves.begin(), bedMoves.end());
    return moves;
}
}

// Each preset with the bed moving, through blocks of one sample, short, odd, long and varying
// lengths: stretches rendered ahead, stretches handed out sample by sample and the plain path
// give the same bits. (Where the block length changes from one block to the next, the mix
// stage's shortcuts part from the plain path's bits on their own: there the two forms of
// the bed's stretches are compared with each other.)
TEST (BedHandOut, StretchesRenderedAheadKeepTheBits)
{
    struct Session
    {
        const char* name;
        int preset;   // a factory preset, or -1 for the default patch
        Moves moves;
    };
    const Session sessions[] = {
        { "preset 3", 3, movesOf (bedMoves) },
        { "preset 94", 94, movesOf (bedMoves) },
        { "preset 101", 101, movesOf (bedMoves) },
        { "default patch", -1, movesOf (bedMoves) },
        { "default patch with designer voices", -1, movesOf (voicesAndBedMoves()) },
    };
    struct Blocks
    {
        const char* name;
        std::vector<int> sizes;
        double seconds;
        bool varies = false;
    };
    const Blocks patterns[] = {
        { "block 16", { 16 }, 4.0 },
        { "block 1", { 1 }, 1.5 },
        { "block 100", { 100 }, 4.0 },
        { "block 128", { 128 }, 4.0 },
        { "block 1000", { 1000 }, 4.0 },
        { "varying blocks", { 7, 128, 1, 333, 64, 2, 1000, 45, 16 }, 4.0, true },
    };
    for (const auto& session : sessions)
        for (const auto& blocks : patterns)
        {
            SCOPED_TRACE (std::string (session.name) + ", " + blocks.name);
            const auto handedOut = render (session.preset, blocks.sizes, session.moves, blocks.seconds, Form::handedOut);
            const auto ahead = render (session.preset, blocks.sizes, session.moves, blocks.seconds, Form::ahead);
            ASSERT_EQ (handedOut.size(), ahead.size());
            EXPECT_EQ (firstDifference (handedOut, ahead), ahead.size()) << "rendered ahead against handed out sample by sample";
            if (blocks.varies)
                continue;
            const auto plain = render (session.preset, blocks.sizes, session.moves, blocks.seconds, Form::plain);
            EXPECT_EQ (firstDifference (plain, ahead), plain.size()) << "rendered ahead against the plain path";
        }
}

// The block stages' memories of what they handed over last (the input mix, the bass pattern
// and channel, the drums' tuning key, the grains' jump) keep the bits through the moves that
// change those inputs: the key, the mix, the pattern switch, the drums and the motion's jump.
TEST (BedHandOut, BlockStageMemoriesKeepTheBits)
{
    const auto moves = movesOf ({
        { 1, "mix", 0.6f }, { 1, "root", 3.0f }, { 1, "drumsOn", 1.0f }, { 1, "bassPattern", 1.0f },
        { 2, "motionOn", 1.0f }, { 2, "jump", 0.5f }, { 2, "chaos", 0.4f }, { 2, "scale", 2.0f },
        { 3, "bassPattern", 0.0f }, { 3, "mix", 1.0f }, { 3, "root", 0.0f }, { 3, "jump", 0.8f },
    });
    for (int preset : { 3, -1 })
        for (int size : { 16, 100, 1000 })
        {
            SCOPED_TRACE ("preset " + std::to_string (preset) + ", block " + std::to_string (size));
            const auto plain = render (preset, { size }, moves, 4.0, Form::plain);
            const auto shortcuts = render (preset, { size }, moves, 4.0, Form::ahead);
            ASSERT_EQ (plain.size(), shortcuts.size());
            EXPECT_EQ (firstDifference (plain, shortcuts), plain.size());
        }
}

// The pad rendered ahead in runs, at any sample and for any length, hands out the bits and the
// gate of single ticks, whatever arrives in the middle of a run: new chords and records, the pad
// unheard for a while, opened and closed, replaced, of a moving type, with gates that land
// quickly or glide for the whole session.
TEST (BedPadRuns, RunsGiveTheBitsAndGatesOfSingleTicks)
{
    const int blockLengths[] = { 128, 37, 1, 200, 64, 5, 511, 16, 90 };
    for (int padType : { 0, 3, 7, 9 })
        for (float attack : { 0.01f, 3.0f })
        {
            SCOPED_TRACE ("pad type " + std::to_string (padType) + ", attack " + std::to_string (attack));
            BedEngine engines[2];
            for (auto& engine : engines)
            {
                engine.prepare (48000.0);
                engine.reseed (11u + (uint32_t) padType);
                engine.rendersInRuns = true;
            }
            BedEngine::Settings s;
            s.scale = 1;
            s.padOn = true;
            s.padAttack = attack;
            s.padRelease = 0.2f;
            s.padType = padType;
            s.textureOn = true;
            s.textureType = 3;
            s.glide = padType == 3 ? 30.0f : 0.0f;

            uint32_t draw = 4321u + (uint32_t) padType;
            int sample = 0, block = 0;
            const int total = 4 * 48000;
            while (sample < total)
            {
                const int length = blockLengths[block++ % std::size (blockLengths)];
                const bool heard = ! (sample > total / 4 && sample < total / 4 + 6000);
                for (auto& engine : engines)
                {
                    engine.beginBlock (length);
                    engine.setHeard (heard, true);
                    engine.padReplaced = block % 7 == 3;
                    engine.setSettings (s);
                }
                for (int n = 0; n < length; ++n, ++sample)
                {
                    const uint32_t x = Xorshift::next (draw);
                    if ((x & 2047u) == 0)
                    {
                        // A new chord, or the pad switched, between two samples.
                        if ((x & 0x10000u) != 0)
                            s.chordDegree = (int) (x >> 24) % 7;
                        else
                            s.padOn = ! s.padOn;
                        for (auto& engine : engines)
                            engine.setSettings (s);
                    }
                    if ((x >> 8 & 31u) == 0)
                        engines[1].padAhead (1 + (int) (x >> 16) % 80);
                    float out[2][4];
                    for (int e = 0; e < 2; ++e)
                        engines[e].tick (out[e][0], out[e][1], out[e][2], out[e][3]);
                    ASSERT_EQ (std::memcmp (out[0], out[1], sizeof (out[0])), 0) << "sample " << sample;
                    ASSERT_EQ (bitsOf (engines[0].padGate), bitsOf (engines[1].padGate)) << "sample " << sample;
                }
            }
        }
}
