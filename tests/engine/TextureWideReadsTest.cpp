// The texture unit's block forms read the tape and shimmer lines eight samples at a time,
// with the processor's gathers where it has them: the gathered and the plain loads must give
// the same bits, for the grain insert's tape and for a send's shimmer and echoes.
#include "engine/TextureFX.h"
#include "engine/WideLoads.h"

#include "EffectSettings.h"
#include "SignalProbe.h"

#include <gtest/gtest.h>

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
    // A plain tape (the one-pass form) with hiss and a compressor that works.
    auto insert = EffectSettings::insert();
    insert.hiss = 0.3f;
    insert.wow = 0.7f;
    insert.saturation = 0.6f;
    insert.compression = 0.7f;
    insert.threshold = -24.0f;
    auto send = EffectSettings::send();
    send.delay = 0.5f;
    send.feedback = 0.6f;
    send.shimmer = 0.8f;
    send.shimmerFeedback = 0.5f;
    send.voice2 = 0.7f;
    send.delayTime = 120.0f;
    const Case cases[] = { { "insert", TextureFX::Role::insert, insert, false },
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
        size_t same = 0;
        while (same < out[0].size() && sameBits (out[0][same], out[1][same]))
            ++same;
        EXPECT_EQ (same, out[0].size()) << "the first value that differs";
    }
}
