// Gathered loads (one instruction for eight scattered delay-line samples) and plain loads feed
// every lane the same stored sample: the effect units render the same bits either way.
#include "engine/SpaceReverb.h"
#include "engine/WideLoads.h"

#include "SignalProbe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 128;

// Renders `seconds` of noise in bursts (silence between, so tails and rests come and go)
// through a unit set up by `make`, block by block; `block` may change its settings per block.
template <typename Unit>
std::vector<float> render (bool gathered, double seconds, const std::function<void (Unit&, int)>& block)
{
    const bool wasEnabled = WideLoads::enabled;
    WideLoads::enabled = gathered;
    Unit unit;
    unit.prepare (rate);
    WideLoads::enabled = wasEnabled;

    SignalProbe::Noise noise;
    std::vector<float> out;
    const int total = (int) (seconds * rate);
    for (int start = 0, b = 0; start < total; start += blockSize, ++b)
    {
        block (unit, b);
        for (int n = start; n < start + blockSize; ++n)
        {
            const bool sounding = (n / 24000) % 3 != 2;
            float l = sounding ? noise.next() : 0.0f, r = sounding ? noise.next() : 0.0f;
            unit.tick (l, r);
            out.push_back (l);
            out.push_back (r);
        }
    }
    return out;
}

template <typename Unit>
void expectSameBits (double seconds, const std::function<void (Unit&, int)>& block)
{
    if (! WideLoads::available())
        GTEST_SKIP() << "no gather instruction on this processor";
    const auto gathered = render<Unit> (true, seconds, block);
    const auto plain = render<Unit> (false, seconds, block);
    ASSERT_EQ (gathered.size(), plain.size());
    EXPECT_EQ (std::memcmp (gathered.data(), plain.data(), gathered.size() * sizeof (float)), 0);
}
}

TEST (WideLoads, ReverbGatheredAndPlainLoadsGiveTheSameBits)
{
    // Full modulation swings every line's taps; a moving room glides the line lengths.
    expectSameBits<SpaceReverb> (4.0, [] (SpaceReverb& reverb, int b)
    {
        SpaceReverb::Settings s;
        s.amount = 0.8f;
        s.modulation = 1.0f;
        s.room = b % 200 < 100 ? 0.2f : 1.0f;
        s.decay = 12.0f;
        s.deriveGains();
        reverb.setSettings (s);
    });
}
