// The texture unit's block forms keep what they can between blocks: the insert's levels while no
// glide moves (and which form of the tape they allow), each line's write index, the filters'
// states carried through a block as one chain. Against the unit's tick, sample for sample and
// bit for bit, at the short blocks a host gives, while glides land inside blocks, the tape's
// form flips, the unit is prepared again and sends wake and rest.
#include "engine/TextureFX.h"
#include "engine/WideLoads.h"

#include "EffectSettings.h"
#include "SignalProbe.h"
#include "TextureComparison.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
struct Dice
{
    uint32_t state;
    uint32_t next() { state = state * 1664525u + 1013904223u; return state >> 8; }
    float unit() { return (float) (next() % 10000) / 10000.0f; }
    bool chance (float p) { return unit() < p; }
};

// Noise at changing levels with short silences, and when `resting`, silences long enough for a
// send to rest (its longest line, 3 s, and the echoes' decay).
std::vector<float> bursts (int total, uint32_t seed, bool resting)
{
    SignalProbe::Noise noise;
    noise.state += 7919u * seed;
    Dice dice { seed };
    std::vector<float> x ((size_t) total);
    for (int n = 0; n < total;)
    {
        const int sound = 1500 + (int) (dice.next() % 12000);
        const float gain = dice.chance (0.2f) ? 1.5f : 0.6f * dice.unit();
        for (int k = 0; k < sound && n < total; ++k, ++n)
            x[(size_t) n] = gain * noise.next();
        n += resting && dice.chance (0.4f) ? 230000 + (int) (dice.next() % 10000) : (int) (dice.next() % 200);
    }
    return x;
}
}

TEST (TextureHeldLevels, ShortBlocksKeepTheTickBitsWhileLevelsLandAndFormsFlip)
{
    using Edit = std::function<void (TextureFX::Settings&, Dice&)>;
    struct Case
    {
        const char* name;
        TextureFX::Role role;
        bool shimmerInput;
        Edit edit;   // applied every `every` blocks
        int every;
        int prepareAt;  // block at which both units are prepared again at 44.1 kHz (0: never)
        bool rests = false;  // the unit comes to rest in the long silences
    };
    // Echoes drawn up to the given feedback and loop feedback, with delay times from `shortest`.
    const auto echoes = [] (float feedback, float loop, float shortest, float span) -> Edit
    {
        return [=] (TextureFX::Settings& s, Dice& d)
        {
            s.feedback = feedback * d.unit();
            s.shimmerFeedback = loop * d.unit();
            s.cutoff = 200.0f + 19000.0f * d.unit();
            s.delayTime = shortest + span * d.unit();
        };
    };
    const Case cases[] = {
        // Levels glide (for over a second, to within 1e-9) and land inside blocks of 16: the
        // held levels must be the landed ones.
        { "insert, levels gliding and landing", TextureFX::Role::insert, false,
          [] (TextureFX::Settings& s, Dice& d)
          {
              s.saturation = d.unit();
              s.hiss = d.chance (0.5f) ? 0.0f : 0.4f * d.unit();
              s.compression = d.unit();
              s.lowDb = 12.0f * d.unit() - 6.0f;
              s.midDb = 12.0f * d.unit() - 6.0f;
              s.highDb = 12.0f * d.unit() - 6.0f;
          },
          5000, 0 },
        // The tape's plain form comes and goes: in turn plain, with crinkle, with dropout, with
        // 8-bit, switched off; each held long enough for its levels to land.
        { "insert, tape form flipping", TextureFX::Role::insert, false,
          [form = 0] (TextureFX::Settings& s, Dice& d) mutable
          {
              const int now = form++ % 5;
              s.crinkle = now == 1 ? 0.2f + 0.8f * d.unit() : 0.0f;
              s.dropout = now == 2 ? 0.2f + 0.8f * d.unit() : 0.0f;
              s.bit8 = now == 3;
              s.tapeOn = now != 4;
              s.saturation = d.unit();
          },
          7000, 0 },
        // Prepared again while a move glides, then given levels at the fresh unit's own: they
        // hold from the start, and are those of the fresh unit.
        { "insert, prepared again", TextureFX::Role::insert, false,
          [] (TextureFX::Settings& s, Dice&)
          {
              s.saturation = 0.8f;
              s.hiss = 0.2f;
              s.compression = 0.9f;
              s.threshold = -36.0f;
          },
          0, 4000 },
        // Short echoes that die away in the long silences.
        { "send, waking and resting", TextureFX::Role::send, false, echoes (0.25f, 0.1f, 5.0f, 60.0f), 9000, 0, true },
        { "send, long echoes", TextureFX::Role::send, false, echoes (0.8f, 0.7f, 20.0f, 600.0f), 500, 0 },
        { "send, own shimmer input, prepared again", TextureFX::Role::send, true,
          [] (TextureFX::Settings& s, Dice& d) { s.diffusion = d.unit(); }, 700, 3000 },
    };
    // Mostly 16, with a few that split the eights and stretches.
    const int blockSizes[] = { 16, 16, 16, 16, 8, 16, 24, 16, 13, 16, 32, 16 };
    constexpr int total = 14 * 48000;
    // Sound almost throughout, and with long silences.
    const std::vector<float> sound[2][2] = { { bursts (total, 1, false), bursts (total, 2, false) },
                                             { bursts (total, 1, true), bursts (total, 2, true) } };
    const auto shimmerLeft = bursts (total, 3, false), shimmerRight = bursts (total, 4, false);

    int caseIndex = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const bool insert = c.role == TextureFX::Role::insert;
        const auto& left = sound[c.rests ? 1 : 0][0];
        const auto& right = sound[c.rests ? 1 : 0][1];
        Dice dice { (uint32_t) (40 + caseIndex++) };
        auto settings = insert ? EffectSettings::insert() : EffectSettings::send();
        if (! insert)
        {
            settings.delay = 0.6f;
            settings.shimmer = 0.7f;
            settings.delayTime = 120.0f;
        }
        c.edit (settings, dice);
        TextureFX perSample { c.role }, inBlocks { c.role };
        for (auto* unit : { &perSample, &inBlocks })
        {
            unit->prepare (48000.0);
            unit->setSeed (21);
            unit->setSettings (settings);
        }
        int restingBlocks = 0;
        std::vector<float> blockLeft (32), blockRight (32);
        for (int start = 0, blocks = 0; start < total; ++blocks)
        {
            const int size = std::min (blockSizes[blocks % 12], total - start);
            if (c.every > 0 && blocks % c.every == c.every - 1)
            {
                c.edit (settings, dice);
                perSample.setSettings (settings);
                inBlocks.setSettings (settings);
            }
            if (blocks == c.prepareAt && c.prepareAt > 0)
            {
                auto moved = settings;
                moved.saturation = 0.5f * settings.saturation;
                if (insert)
                {
                    // The levels a prepared unit starts from: no saturation, hiss, compression
                    // or feedback, flat EQ, the tape on.
                    settings.saturation = settings.hiss = settings.compression = settings.feedback = 0.0f;
                    settings.lowDb = settings.midDb = settings.highDb = 0.0f;
                }
                for (auto* unit : { &perSample, &inBlocks })
                {
                    unit->setSettings (moved);
                    unit->prepare (44100.0);
                    unit->setSeed (22);
                    unit->setSettings (settings);
                }
            }
            restingBlocks += inBlocks.isResting() ? 1 : 0;
            const texture_comparison::Signal in { left, right, shimmerLeft, shimmerRight, c.shimmerInput };
            texture_comparison::runBlock (inBlocks, insert, in, start, size, blockLeft, blockRight);
            ASSERT_TRUE (texture_comparison::matchesTicks (perSample, insert, in, start, size, blockLeft, blockRight));
            ASSERT_EQ (inBlocks.isResting(), perSample.isResting()) << "after sample " << start + size;
            start += size;
        }
        if (c.rests)
        {
            EXPECT_GT (restingBlocks, 1000) << "the unit rests in the long silences";
        }
    }
}
