// The bed's and the bass's cheaper paths keep their bits: a pad whose sound is replaced whole
// still moves exactly as a sounding one, the same record handed again leaves the pad as a full
// hand-over of it would, and the bass's range is handed over only when it moved.
#include "engine/BedEngine.h"
#include "engine/SilenceShortcuts.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

BedEngine::Settings padRecord (int type)
{
    BedEngine::Settings s;
    s.scale = 1;
    s.padOn = true;
    s.padAttack = 0.05f;
    s.padRelease = 0.3f;
    s.padType = type;
    s.textureOn = true;
    s.textureType = 35;
    s.textureEvolve = true;
    return s;
}

// What the pad keeps between samples, compared bit for bit.
bool samePad (const BedEngine& a, const BedEngine& b)
{
    return std::memcmp (&a.padGate, &b.padGate, sizeof (float)) == 0
           && std::memcmp (a.phases, b.phases, sizeof (a.phases)) == 0
           && std::memcmp (a.frequencies, b.frequencies, sizeof (a.frequencies)) == 0
           && std::memcmp (a.envelopeLevels, b.envelopeLevels, sizeof (a.envelopeLevels)) == 0
           && std::memcmp (&a.weights, &b.weights, sizeof (a.weights)) == 0;
}
}

// Chord steps with and without glide, moving and standing types, the gate closing and opening,
// a stretch unheard: the replaced pad gives zeros and keeps every bit of the pad's state, so
// that once it sounds again it plays what it would have played all along.
TEST (BedShortcuts, AReplacedPadMovesAsASoundingOne)
{
    for (int type : { 0, 7, 9 })
    {
        SCOPED_TRACE (type);
        BedEngine engines[2];
        for (auto& engine : engines)
        {
            engine.prepare (rate);
            engine.reseed (31u);
        }
        engines[1].padReplaced = true;
        auto s = padRecord (type);
        s.glide = 120.0f;
        for (int block = 0; block < 1200; ++block)
        {
            s.chordDegree = (block / 90) % 5;
            s.padOn = block % 400 < 300;
            s.padBrightness = block < 600 ? 0.5f : 0.8f;
            const bool heard = ! (block > 800 && block < 850);
            if (block == 1100)
                engines[1].padReplaced = false;   // it sounds again
            for (auto& engine : engines)
            {
                engine.beginBlock (128);
                engine.setHeard (heard, true);
                engine.setSettings (s);
            }
            for (int n = 0; n < 128; ++n)
            {
                float out[2][4];
                for (int e = 0; e < 2; ++e)
                    engines[e].tick (out[e][0], out[e][1], out[e][2], out[e][3]);
                if (engines[1].padReplaced)
                    ASSERT_TRUE (out[1][0] == 0.0f && out[1][1] == 0.0f) << "block " << block;
                else
                    ASSERT_EQ (std::memcmp (out[0], out[1], 2 * sizeof (float)), 0) << "block " << block << " sample " << n;
                ASSERT_EQ (std::memcmp (out[0] + 2, out[1] + 2, 2 * sizeof (float)), 0) << "the texture, block " << block;
            }
            ASSERT_TRUE (samePad (engines[0], engines[1])) << "block " << block;
        }
    }
}

// The record of every block, mostly unchanged: taken again it leaves the pad as a record that
// really changed and changed back does (its texture tone moved and restored), through chord
// steps, glides, a range, the gate closing to silence and opening, and stretches unheard.
TEST (BedShortcuts, TheSameRecordAgainKeepsThePad)
{
    for (int type : { 0, 3, 5 })
    {
        for (float glide : { 0.0f, 150.0f })
        {
            SCOPED_TRACE (testing::Message() << "type " << type << ", glide " << glide);
            BedEngine engines[2];
            for (auto& engine : engines)
            {
                engine.prepare (rate);
                engine.reseed (9u);
            }
            auto s = padRecord (type);
            s.glide = glide;
            s.padRelease = 0.05f;
            for (int block = 0; block < 2000; ++block)
            {
                if (block % 150 == 0)
                    s.chordDegree = (block / 150) % 6;
                // Closed 70 ms after a chord step, while it glides, long enough to fall silent.
                s.padOn = block % 1000 < 350;
                s.padRangeOn = block >= 1000;
                s.padRangeLow = 50;
                s.padRangeHigh = 64;
                const bool heard = block % 700 < 640;
                for (int e = 0; e < 2; ++e)
                {
                    engines[e].beginBlock (64);
                    engines[e].setHeard (heard, true);
                    if (e == 0)
                    {
                        auto moved = s;
                        moved.textureTone += 0.125f;
                        engines[e].setSettings (moved);
                    }
                    engines[e].setSettings (s);
                }
                for (int n = 0; n < 64; ++n)
                {
                    float out[2][4];
                    for (int e = 0; e < 2; ++e)
                        engines[e].tick (out[e][0], out[e][1], out[e][2], out[e][3]);
                    ASSERT_EQ (std::memcmp (out[0], out[1], sizeof (out[0])), 0) << "block " << block << " sample " << n;
                }
                ASSERT_TRUE (samePad (engines[0], engines[1])) << "block " << block;
            }
        }
    }
}

//==============================================================================
// The bass's range and timbre are handed to the voice only when a parameter was written or the
// voice's note moved: a session that moves the range under a playing pattern, its timbre, the
// register and the mode (MIDI and back) renders the same bits as one that hands them every block.
namespace
{
std::vector<float> renderBassSession (bool shortcuts)
{
    SilenceShortcuts::enabled = shortcuts;
    auto processor = std::make_unique<OrvelProcessor>();
    auto& p = *processor;
    const auto set = [&p] (const char* id, float value) { testing_support::setPlain (p, id, value); };
    set ("playing", 1.0f);
    set ("grainOn", 0.0f);
    set ("bassLevel", 1.0f);
    set ("bassPattern", 1.0f);
    set ("tempo", 150.0f);
    p.prepareToPlay (rate, 128);

    std::vector<float> output;
    juce::AudioBuffer<float> buffer (juce::jmax (2, p.getTotalNumInputChannels()), 128);
    juce::MidiBuffer midi;
    for (int b = 0; b < 1500; ++b)
    {
        midi.clear();
        switch (b)
        {
            case 150: set ("rangeBassOn", 1.0f); set ("rangeBassLow", 40.0f); set ("rangeBassHigh", 47.0f); break;
            case 300: set ("rangeBassLow", 30.0f); break;
            case 420: set ("bassTone", 0.8f); break;
            case 500: set ("bassVoice", 2.0f); break;
            case 640: set ("bassRegister", 1.0f); break;
            case 760: set ("rangeBassHigh", 33.0f); break;   // too narrow for some notes
            case 900: set ("bassMode", 1.0f); break;         // MIDI, on channel 2
            case 1100: set ("bassMode", 0.0f); break;
            case 1250: set ("rangeBassOn", 0.0f); break;
            default: break;
        }
        if (b > 900 && b < 1100 && b % 40 == 5)
            midi.addEvent (juce::MidiMessage::noteOn (2, 40 + b % 11, (juce::uint8) 100), 17);
        if (b > 900 && b < 1100 && b % 40 == 25)
            midi.addEvent (juce::MidiMessage::allNotesOff (2), 60);
        buffer.clear();
        p.processBlock (buffer, midi);
        for (int n = 0; n < 128; ++n)
            for (int ch = 0; ch < 2; ++ch)
                output.push_back (buffer.getSample (ch, n));
    }
    SilenceShortcuts::enabled = true;
    return output;
}
}

TEST (BedShortcuts, BassRangeHandedOnlyWhenMovedKeepsTheBits)
{
    const auto full = renderBassSession (false);
    const auto skipping = renderBassSession (true);
    ASSERT_EQ (full.size(), skipping.size());
    double energy = 0.0;
    for (float v : full)
        energy += (double) v * v;
    EXPECT_GT (energy / (double) full.size(), 1.0e-6) << "the bass sounds";
    size_t first = full.size();
    for (size_t i = 0; i < full.size() && first == full.size(); ++i)
        if (std::memcmp (&full[i], &skipping[i], sizeof (float)) != 0)
            first = i;
    EXPECT_EQ (first, full.size()) << "first difference at block " << first / 256;
}
