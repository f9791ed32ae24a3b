// The texture unit's block forms read the tape and shimmer lines eight samples at a time
// (gathered where the processor can) and take a plain tape (no crinkle, dropout or 8-bit) in
// one pass over eights of samples. Both must give what the unit's tick gives, bit for bit, at
// every block length, with the tape's reads inside and beyond the line's fast reach, and the
// gathered and the plain loads must give the same bits.
#include "engine/TextureFX.h"
#include "engine/WideLoads.h"

#include "EffectSettings.h"
#include "SignalProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (a)) == 0; }

// Noise bursts with silences between them (short gaps, and one long enough for a rest).
std::vector<float> bursts (int total, uint32_t seed)
{
    SignalProbe::Noise noise;
    noise.state += 7919u * seed;
    std::vector<float> x ((size_t) total);
    for (int n = 0; n < total; ++n)
    {
        const int phase = n % 9000;
        noise.amplitude = phase < 5000 ? 0.8f : phase < 5200 ? 0.0f : 0.05f;
        const bool longSilence = n >= 40000 && n < 62000;
        x[(size_t) n] = longSilence ? 0.0f : noise.next();
    }
    return x;
}

// The grain insert's plain tape: saturation, wow and flutter, filters, EQ and a compressor that
// works, optionally with hiss.
TextureFX::Settings plainTape (float hiss)
{
    auto s = EffectSettings::insert();
    s.crinkle = 0.0f;
    s.dropout = 0.0f;
    s.bit8 = false;
    s.hiss = hiss;
    s.wow = 0.7f;
    s.flutter = 0.5f;
    s.saturation = 0.6f;
    s.compression = 0.7f;
    s.threshold = -24.0f;
    s.lowDb = 3.0f;
    s.highDb = -4.0f;
    return s;
}
}

TEST (TextureWideReads, PlainTapeBlocksKeepTheTickBits)
{
    struct Case
    {
        const char* name;
        double rate;
        float hiss;
    };
    // At 600 Hz the wow reaches further back than the tape line's fast reach.
    const Case cases[] = { { "no hiss", 48000.0, 0.0f }, { "hiss", 48000.0, 0.4f }, { "reads beyond the fast reach", 600.0, 0.2f } };
    const std::vector<int> patterns[] = { { 16 }, { 8 }, { 13 }, { 1 }, { 128 }, { 300 }, { 16, 3, 64, 9, 1, 24, 128, 7 } };
    constexpr int total = 96000;
    const auto left = bursts (total, 1), right = bursts (total, 2);

    for (const auto& c : cases)
        for (const auto& pattern : patterns)
        {
            SCOPED_TRACE (testing::Message() << c.name << ", blocks of " << pattern[0] << (pattern.size() > 1 ? " and more" : ""));
            TextureFX perSample { TextureFX::Role::insert }, inBlocks { TextureFX::Role::insert };
            for (auto* fx : { &perSample, &inBlocks })
            {
                fx->prepare (c.rate);
                fx->setSeed (5);
                fx->setSettings (plainTape (c.hiss));
            }
            std::vector<float> blockLeft (300), blockRight (300);
            for (int start = 0, block = 0; start < total; ++block)
            {
                const int size = std::min (pattern[(size_t) block % pattern.size()], total - start);
                std::copy_n (left.begin() + start, size, blockLeft.begin());
                std::copy_n (right.begin() + start, size, blockRight.begin());
                inBlocks.tickBlock (blockLeft.data(), blockRight.data(), size);
                for (int i = 0; i < size; ++i)
                {
                    float l = left[(size_t) (start + i)], r = right[(size_t) (start + i)];
                    perSample.tick (l, r);
                    ASSERT_TRUE (sameBits (blockLeft[(size_t) i], l) && sameBits (blockRight[(size_t) i], r))
                        << "sample " << start + i << " in a block of " << size;
                }
                ASSERT_EQ (inBlocks.isResting(), perSample.isResting()) << "after sample " << start + size;
                start += size;
            }
        }
}

TEST (TextureWideReads, GatheredAndPlainLoadsGiveTheSameBits)
{
    struct Case
    {
        const char* name;
        TextureFX::Role role;
        TextureFX::Settings settings;
        bool shimmerInput;
    };
    auto send = EffectSettings::send();
    send.delay = 0.5f;
    send.feedback = 0.6f;
    send.shimmer = 0.8f;
    send.shimmerFeedback = 0.5f;
    send.voice2 = 0.7f;
    send.delayTime = 120.0f;
    const Case cases[] = { { "insert", TextureFX::Role::insert, plainTape (0.3f), false },
                           { "send", TextureFX::Role::send, send, false },
                           { "send, own shimmer input", TextureFX::Role::send, send, true } };
    constexpr int total = 72000;
    const auto left = bursts (total, 3), right = bursts (total, 4), shimmerLeft = bursts (total, 5), shimmerRight = bursts (total, 6);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<float> out[2];
        for (const bool gathered : { false, true })
        {
            const bool wasEnabled = WideLoads::enabled;
            WideLoads::enabled = gathered;
            TextureFX fx { c.role };
            fx.prepare (48000.0);
            fx.setSettings (c.settings);
            auto& rendered = out[gathered ? 1 : 0];
            rendered.assign ((size_t) (2 * total), 0.0f);
            for (int start = 0; start < total; start += 16)
            {
                const auto k = (size_t) start;
                float* const l = rendered.data() + k;
                float* const r = rendered.data() + (size_t) total + k;
                if (c.role == TextureFX::Role::insert)
                {
                    std::copy_n (left.begin() + start, 16, l);
                    std::copy_n (right.begin() + start, 16, r);
                    fx.tickBlock (l, r, 16);
                }
                else
                    fx.wetBlock (left.data() + k, right.data() + k, c.shimmerInput ? shimmerLeft.data() + k : nullptr,
                                 c.shimmerInput ? shimmerRight.data() + k : nullptr, l, r, 16);
            }
            WideLoads::enabled = wasEnabled;
        }
        for (size_t i = 0; i < out[0].size(); ++i)
            ASSERT_TRUE (sameBits (out[0][i], out[1][i])) << "value " << i;
    }
}
