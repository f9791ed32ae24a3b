// Samples taken from the bed engine's runs and only counted (takeAhead) move the engine exactly
// as single ticks would, once it settles: at the stretch's end, or first thing when a record,
// a new block, a reseed or a change of listener reaches it in the middle of a stretch.
#include "engine/BedAhead.h"
#include "engine/BedEngine.h"
#include "engine/Xorshift.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

using testing_support::bitsOf;

namespace
{
// A listener that takes the engine's samples ahead where both its pad and its texture stand
// rendered (or the texture sleeps), and ticks it otherwise.
struct AheadListener
{
    BedEngine& engine;
    const float* pad[2] {};
    const float* texture[2] {};
    int at = 0, length = 0;

    void sample (float (&out)[4], int wanted) noexcept
    {
        if (at == length)
        {
            engine.settleAhead();
            at = length = 0;
            const int padReady = engine.padAhead (wanted);
            const bool asleep = BedEngine::Ahead::asleep (engine);
            const int textureReady = asleep ? padReady : engine.textureAhead();
            length = std::min (padReady, textureReady);
            for (int ch = 0; ch < 2; ++ch)
            {
                pad[ch] = engine.padAheadSamples (ch);
                texture[ch] = asleep ? nullptr : engine.textureAheadSamples (ch);
            }
        }
        if (at < length)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                out[ch] = pad[ch][at];
                out[2 + ch] = texture[ch] != nullptr ? texture[ch][at] : 0.0f;
            }
            ++at;
            engine.takeAhead();
            return;
        }
        engine.tick (out[0], out[1], out[2], out[3]);
    }

    // Whatever reaches the engine drops the rest of the stretch.
    void drop() noexcept { at = length = 0; }
};
}

// Through blocks of many lengths, records between any two samples (new chords, the pad and the
// texture switched, the level moved), reseeds and changes of listener, an engine whose samples
// are taken ahead and counted gives the bits and the state of one ticked sample by sample.
TEST (BedAheadSettle, CountedSamplesMoveTheEngineAsSingleTicks)
{
    const int blockLengths[] = { 128, 37, 1, 200, 64, 5, 511, 16, 90 };
    struct Case
    {
        int padType, textureType;
        bool textureOn;
    };
    const Case cases[] = { { 0, 16, true }, { 7, 33, true }, { 9, 3, true }, { 2, 20, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("pad type " + std::to_string (c.padType) + ", texture type " + std::to_string (c.textureType));
        BedEngine engines[2];
        for (auto& engine : engines)
        {
            engine.prepare (48000.0);
            engine.reseed (29u + (uint32_t) c.textureType);
            engine.rendersInRuns = true;
        }
        AheadListener listener { engines[1] };
        BedEngine::Settings s;
        s.scale = 1;
        s.padOn = true;
        s.padAttack = 0.05f;
        s.padRelease = 0.3f;
        s.padType = c.padType;
        s.textureOn = c.textureOn;
        s.textureType = c.textureType;
        s.textureEvolve = true;

        uint32_t draw = 977u + (uint32_t) c.padType;
        int sample = 0, block = 0;
        const int total = 4 * 48000;
        while (sample < total)
        {
            const int length = blockLengths[(size_t) block++ % std::size (blockLengths)];
            const bool heard = ! (sample > total / 3 && sample < total / 3 + 5000);
            for (auto& engine : engines)
            {
                engine.beginBlock (length);
                engine.setHeard (heard, true);
                engine.setSettings (s);
            }
            listener.drop();
            for (int n = 0; n < length; ++n, ++sample)
            {
                const uint32_t x = Xorshift::next (draw);
                if ((x & 8191u) == 0)
                {
                    // A record between two samples, in the middle of a stretch or not.
                    // The texture's own moves keep it from settling for seconds: they come in
                    // the session's last third, after stretches over a settled texture.
                    const int kind = sample < 2 * total / 3 ? (int) (x >> 12) % 2 : (int) (x >> 12) % 5;
                    switch (kind)
                    {
                        case 0: s.chordDegree = (int) (x >> 24) % 7; break;
                        case 1: s.padOn = ! s.padOn; break;
                        case 2: s.textureOn = ! s.textureOn; break;
                        case 3: s.textureEvolveValue = (float) (x >> 24) / 255.0f; break;
                        default: s.textureChordTone = (int) (x >> 20) % 3; break;
                    }
                    // The texture's own moves may come as its part of the record alone.
                    const bool textureOnly = kind >= 3;
                    for (auto& engine : engines)
                    {
                        if (textureOnly)
                            engine.setTextureSettings (s);
                        else
                            engine.setSettings (s);
                    }
                    listener.drop();
                }
                else if ((x & 65535u) == 1)
                {
                    for (auto& engine : engines)
                        engine.reseed (x >> 8);
                    listener.drop();
                }
                float plain[4], ahead[4];
                engines[0].tick (plain[0], plain[1], plain[2], plain[3]);
                listener.sample (ahead, length - n);
                for (int i = 0; i < 4; ++i)
                    ASSERT_EQ (bitsOf (plain[i]), bitsOf (ahead[i])) << "sample " << sample << ", output " << i;
            }
            // The block's end settles the stretch: the state a listener reads is the ticks'.
            engines[1].settleAhead();
            const auto& a = engines[0];
            const auto& b = engines[1];
            ASSERT_EQ (bitsOf (a.padGate), bitsOf (b.padGate)) << "sample " << sample;
            ASSERT_EQ (bitsOf (a.textureGate), bitsOf (b.textureGate)) << "sample " << sample;
            ASSERT_EQ (bitsOf (a.level), bitsOf (b.level)) << "sample " << sample;
            ASSERT_EQ (std::memcmp (a.phases, b.phases, sizeof (a.phases)), 0) << "sample " << sample;
            ASSERT_EQ (bitsOf (a.motionPhase), bitsOf (b.motionPhase)) << "sample " << sample;
        }
    }
}
