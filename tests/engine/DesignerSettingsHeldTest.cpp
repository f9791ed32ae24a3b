// The designer layers' settings are read again only after a parameter write, and a runtime
// keeps the targets of oscillators whose settings held: through the real processor, blocks
// with and without modulation, writes under modulation and a layer switched off and on render
// the same bits, and leave the same targets, as reading and working out everything each block.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/SilenceShortcuts.h"

#include <cstring>
#include <memory>
#include <vector>

namespace
{
using SD = SynthDesigner;
using testing_support::bitsOf;

struct Write
{
    int block;
    const char* id;
    float value;
};

struct HeldCase
{
    const char* name;
    std::vector<Write> writes;
};

struct HeldSession
{
    std::vector<uint32_t> bits;   // each block's output, then every runtime's targets and values
    int plainAfterModulated = 0;  // plain-read blocks that follow a modulated one
    int modulated = 0;
    double energy = 0.0;
};

HeldSession renderHeld (const HeldCase& c, bool shortcuts)
{
    SilenceShortcuts::enabled = shortcuts;
    auto processor = std::make_unique<OrvelProcessor>();
    auto& p = *processor;
    const auto set = [&] (const char* id, float plain) { testing_support::setPlain (p, id, plain); };
    set ("playing", 1.0f);
    p.applyDesignerVoice (2, 3, 1);  // the pad
    set ("lfo1Target", 55.0f);       // PAD OSC 1 SCAN
    set ("lfo1Shape", 1.0f);         // TRIANGLE: exactly 0 at a quarter and three quarters of a turn
    set ("lfo1Rate", 8.0f);
    set ("lfo1Depth", 0.4f);
    // A rate at which the LFO turns by exactly 1/32 each block: every sixteenth block it reads
    // exactly 0, moves nothing, and the block reads plain between modulated ones.
    constexpr int blockSize = 128;
    const float rate = p.parameterTable.lastingValue ("lfo1Rate");
    p.prepareToPlay (32.0 * (double) ((float) blockSize * rate), blockSize);

    HeldSession session;
    juce::AudioBuffer<float> buffer (juce::jmax (2, p.getTotalNumInputChannels()), blockSize);
    juce::MidiBuffer midi;
    bool wasModulated = false;
    for (int b = 0; b < 200; ++b)
    {
        for (const auto& w : c.writes)
            if (w.block == b)
                set (w.id, w.value);
        buffer.clear();
        midi.clear();
        p.processBlock (buffer, midi);
        session.plainAfterModulated += wasModulated && p.block.plainReads ? 1 : 0;
        session.modulated += p.block.plainReads ? 0 : 1;
        wasModulated = ! p.block.plainReads;
        for (int n = 0; n < blockSize; ++n)
            for (int ch = 0; ch < 2; ++ch)
            {
                const float v = buffer.getSample (ch, n);
                session.bits.push_back (bitsOf (v));
                session.energy += (double) v * v;
            }
        for (const auto& r : p.designerRuntimes)
        {
            for (const auto* record : { r.target, r.current })
            {
                const auto* floats = &record[0].shape;
                for (size_t f = 0; f < SD::numOscillators * sizeof (SD::Oscillator) / sizeof (float); ++f)
                    session.bits.push_back (bitsOf (floats[f]));
            }
            session.bits.push_back (bitsOf (r.mixTarget));
        }
    }
    SilenceShortcuts::enabled = true;
    return session;
}
}

TEST (DesignerSettingsHeld, HeldSettingsKeepEveryBit)
{
    const auto pad = [] (int oscillator, int field) { return SD::oscIds[2][oscillator][field]; };
    const HeldCase cases[] = {
        { "plain blocks between modulated ones, nothing written", {} },
        { "pitch, pan, detune and a level's share written under modulation",
          { { 30, pad (1, SD::fieldTune), 7.0f },
            { 50, pad (0, SD::fieldPan), 0.5f },
            { 70, pad (1, SD::fieldDetune), 25.0f },
            { 90, pad (2, SD::fieldLevel), 0.0f },
            { 110, pad (0, SD::fieldPosition), 0.2f } } },
        { "the layer switched off to rest and on again", { { 30, "padType", 0.0f }, { 130, "padType", 9.0f } } },
        { "widths written that glide, unread, until they land",
          { { 20, pad (0, SD::fieldWidth), 0.9f },
            { 20, pad (1, SD::fieldWidth), 0.1f },
            { 20, pad (2, SD::fieldWidth), 0.7f },
            { 20, pad (3, SD::fieldWidth), 0.2f } } },
        // In step with the first LFO, so that both read 0 in the same blocks.
        { "a second LFO on a pulse width no voice reads",
          { { 0, "lfo2Target", 79.0f }, { 0, "lfo2Shape", 1.0f }, { 0, "lfo2Rate", 8.0f }, { 0, "lfo2Depth", -0.5f } } },
    };
    for (const auto& c : cases)
    {
        const auto read = renderHeld (c, false);
        const auto held = renderHeld (c, true);
        EXPECT_GT (held.plainAfterModulated, 5) << c.name;
        EXPECT_GT (held.modulated, 100) << c.name;
        EXPECT_GT (held.energy, 1.0e-3) << c.name << ": the pad sounds";
        ASSERT_EQ (held.bits.size(), read.bits.size()) << c.name;
        size_t first = read.bits.size();
        for (size_t i = 0; i < read.bits.size() && first == read.bits.size(); ++i)
            if (held.bits[i] != read.bits[i])
                first = i;
        EXPECT_EQ (first, read.bits.size()) << c.name << ": first difference in block " << first / (read.bits.size() / 200);
    }
}
