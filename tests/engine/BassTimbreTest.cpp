// The bass voice's sound, sample by sample, against the timbre formulas written out plainly from
// the voice's own state: every bit, through crossfades between the timbres and to and from the
// designer voice (which takes none of them), at the tones' ends and middle, with the pitch moving.
#include "engine/BassVoice.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// What the voice sounds at its state after a sample, every timbre by its weight.
float plainSound (const BassVoice& v)
{
    if (! (v.envelope > 1.0e-6f))
        return 0.0f;
    const float t = v.toneSmooth, p = v.phase, s1 = std::sin (p);
    const float* w = v.voiceWeights;
    float sum = 0.0f;
    if (w[0] > 1.0e-5f)
        sum += w[0] * (s1 + 0.35f * t * std::sin (2.0f * p));
    if (w[1] > 1.0e-5f)
        sum += w[1] * (0.7f * std::sin ((1.8f * t + 1.15f) * s1) + 0.2f * s1);
    if (w[2] > 1.0e-5f)
        sum += w[2] * (0.86f * s1 + t * (0.25f * std::sin (3.0f * p) + 0.07f * std::sin (5.0f * p)));
    if (w[3] > 1.0e-5f)
        sum += w[3] * (0.8f * s1 + t * (0.27f * std::sin (2.0f * p) + 0.15f * std::sin (3.0f * p)));
    return 0.35f * v.envelope * sum;
}
}

TEST (BassTimbre, EverySampleKeepsTheBitsOfThePlainTimbres)
{
    struct Case { int from, to; float tone; };
    const Case cases[] = {
        { 0, 1, 0.0f }, { 1, 2, 1.0f }, { 2, 3, 0.5f }, { 3, 0, 0.8f },
        { 0, 4, 0.3f }, { 4, 2, 0.6f }, { 4, 4, 1.0f }, { 2, 4, 0.0f },
    };
    for (const auto& c : cases)
    {
        BassVoice bass;
        bass.prepare (48000.0);
        bass.setRange (false, 0, 127, false);
        bass.configure (1, 0, 0, 30.0f, 5.0f, 60.0f);
        bass.setTimbre (c.tone, c.from);
        const uint8_t low[3] { 0x90, 28, 110 }, high[3] { 0x90, 55, 90 }, bend[3] { 0xe0, 0, 100 };
        bass.handleMidi (low, 3, 0, true);
        // A fading timbre passes 1e-5 after about 23000 samples of a 40 ms glide, and stops moving
        // altogether (far below any float's hearing) after about 190000.
        for (int n = 0; n < 400000; ++n)
        {
            if (n == 200000)
                bass.setTimbre (c.tone, c.to);       // the crossfade, while the first note sounds
            if (n == 203000)
                bass.handleMidi (high, 3, 0, false); // a glide up
            if (n == 215000)
                bass.handleMidi (bend, 3, 0, false);
            const float out = bass.synthesise (true, false);
            ASSERT_EQ (testing_support::bitsOf (out), testing_support::bitsOf (plainSound (bass)))
                << "from " << c.from << " to " << c.to << " tone " << c.tone << " sample " << n;
        }
    }
}
