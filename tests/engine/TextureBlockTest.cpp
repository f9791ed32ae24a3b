// The texture unit's block forms against its tick, sample for sample and bit for bit, under
// settings that move while sound and silence come and go: every tape effect, glides in flight,
// rests beginning and ending inside blocks, and block sizes that split the unit's stretches.
#include "engine/TextureFX.h"

#include "EffectSettings.h"
#include "SignalProbe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

// Compares the stored bytes rather than the values: 0.0f and -0.0f differ here though == calls
// them equal, and a NaN matches only a NaN of the same bits.
bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (a)) == 0; }

// A seeded generator, so each run draws the same sounds and settings. Every draw advances the
// state: adding or removing one changes all that follow it.
struct Dice
{
    uint32_t state = 777;
    // The unsigned arithmetic wraps modulo 2^32. The shift drops the low eight bits, which repeat
    // after short periods in a generator of this kind.
    uint32_t next() { state = state * 1664525u + 1013904223u; return state >> 8; }
    // Gives 0 to 0.9999 in steps of 1/10000, never 1. So chance (0.0f) never succeeds and chance
    // (1.0f) always does.
    float unit() { return (float) (next() % 10000) / 10000.0f; }
    bool chance (float p) { return unit() < p; }
};

// Bursts of noise at changing levels with silences long enough for a unit to come to rest.
std::vector<float> bursts (int total, uint32_t seed)
{
    SignalProbe::Noise noise;
    // Moves the noise's starting state by the seed, so that channels made with different seeds
    // carry different noise.
    noise.state += 7919u * seed;
    Dice dice { seed };
    // Starts as zeros; the silences are made by stepping over samples, not by writing them.
    std::vector<float> x ((size_t) total);
    int n = 0;
    while (n < total)
    {
        const int sound = 2000 + (int) (dice.next() % 20000);
        // Half the silences last 30000 to 49999 samples, 0.6 to 1 s at 48 kHz; the others are gaps
        // of at most 299 samples.
        const int silence = dice.chance (0.5f) ? 30000 + (int) (dice.next() % 20000) : (int) (dice.next() % 300);
        // One burst in five goes past full scale at 1.5; the others stay below 0.5.
        const float gain = dice.chance (0.2f) ? 1.5f : 0.5f * dice.unit();
        for (int k = 0; k < sound && n < total; ++k, ++n)
            x[(size_t) n] = gain * noise.next();
        // This may carry n past the end. Nothing is written there, since the loop above also
        // checks n, and the outer loop then stops.
        n += silence;
    }
    return x;
}
}

// Each case runs two insert units with equal seeds and settings over the same sound, one through
// tickBlock and one through tick. After each block the outputs and the resting states must agree,
// so a state that has drifted shows up in a later block even if its own block sounded right.
TEST (TextureBlocks, InsertBlocksKeepTheTickBits)
{
    using Edit = std::function<void (TextureFX::Settings&, Dice&)>;
    struct Case
    {
        const char* name;
        Edit edit;      // applied every `every` blocks
        // 0 leaves the settings as the one edit before the first sample made them.
        int every;
    };
    // A case's place in this list sets its dice seed, so a case put in the middle changes the
    // random settings of those after it. New ones at the end leave the others as they are.
    const Case cases[] = {
        { "held defaults with hiss", [] (TextureFX::Settings& s, Dice&) { s.hiss = 0.3f; s.compression = 0.8f; s.threshold = -30.0f; }, 0 },
        { "held plain tape without hiss",
          [] (TextureFX::Settings& s, Dice&)
          {
              s.hiss = 0.0f;
              s.wow = 0.7f;
              s.saturation = 0.6f;
              s.compression = 0.7f;
              s.threshold = -24.0f;
              s.lowDb = 3.0f;
              s.highDb = -4.0f;
          },
          0 },
        { "every tape effect", [] (TextureFX::Settings& s, Dice&) { s = EffectSettings::extreme (s); }, 0 },
        // Wow and flutter past their range swing the tape's delay below zero: reads ahead.
        { "tape reads ahead of its writes", [] (TextureFX::Settings& s, Dice&) { s.wow = 1.0f; s.flutter = 12.0f; }, 0 },
        { "tape reads often ahead of its writes", [] (TextureFX::Settings& s, Dice&) { s.wow = 1.0f; s.flutter = 40.0f; }, 0 },
        { "silent hiss, so it rests",
          [] (TextureFX::Settings& s, Dice& d)
          {
              s.hiss = 0.0f;
              // At 1:1 the compressor's gain, (level / threshold)^(1 / ratio - 1), has an exponent
              // of 0 and stays at 1.
              s.ratio = 1.0f;
              s.delayTime = 10.0f + 1000.0f * d.unit();  // the insert reads no echo, but waits for its glide
          },
          1000 },
        { "tape switched on and off", [] (TextureFX::Settings& s, Dice& d) { s.tapeOn = d.chance (0.5f); s.bit8 = d.chance (0.3f); }, 37 },
        { "everything moving",
          [] (TextureFX::Settings& s, Dice& d)
          {
              s.wow = d.unit();
              s.flutter = d.unit();
              // The chance of an exact 0 matters here and in the next two settings: unit() alone
              // gives 0 about once in 10000 draws, so the effect would hardly ever be fully off.
              s.hiss = d.chance (0.4f) ? 0.0f : d.unit();
              s.dropout = d.chance (0.5f) ? 0.0f : d.unit();
              s.crinkle = d.chance (0.5f) ? 0.0f : d.unit();
              s.saturation = d.unit();
              s.compression = d.unit();
              s.threshold = -40.0f * d.unit();
              s.ratio = 1.0f + 8.0f * d.unit();
              // Maps 0..0.9999 to -12 dB up to just under +12 dB, so that both cuts and boosts
              // occur.
              s.lowDb = 12.0f * (2.0f * d.unit() - 1.0f);
              s.highDb = 12.0f * (2.0f * d.unit() - 1.0f);
              s.highpass = 20.0f + 400.0f * d.unit();
              s.lowpass = 2000.0f + 18000.0f * d.unit();
              s.delayTime = 10.0f + 1000.0f * d.unit();
          },
          11 },
    };
    // One round of the seven sizes is 1077 samples, so the 384000 samples take 2499 blocks. An
    // edit every 1000 blocks therefore comes at blocks 0, 1000 and 2000.
    const int blockSizes[] = { 1, 7, 64, 65, 128, 300, 512 };
    constexpr int total = 8 * 48000;
    // Different seeds for the two sides, so that a block form mixing up left and right would not
    // pass.
    const auto left = bursts (total, 1), right = bursts (total, 2);

    int caseIndex = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TextureFX perSample { TextureFX::Role::insert }, inBlocks { TextureFX::Role::insert };
        Dice dice { (uint32_t) (100 + caseIndex++) };
        auto settings = EffectSettings::insert();
        // The cases with `every` at 0 get their settings here and nowhere else. The others are
        // edited again at block 0, before any sample runs.
        c.edit (settings, dice);
        for (auto* unit : { &perSample, &inBlocks })
        {
            unit->prepare (rate);
            // Both units need the same seed, or their random tape effects would differ from the
            // start.
            unit->setSeed (99);
            unit->setSettings (settings);
        }
        int restingBlocks = 0, blocks = 0;
        // Holds the largest block size; a larger entry in blockSizes needs larger buffers.
        std::vector<float> blockLeft (512), blockRight (512);
        for (int start = 0; start < total; ++blocks)
        {
            // The modulus must equal the number of block sizes. The last block is cut to what
            // remains: 23 samples instead of 512.
            const int size = std::min (blockSizes[blocks % 7], total - start);
            // 37, 1000 and 11 share no factor with the 7 sizes, so edits fall on different sizes
            // in turn: with 37, block 37 has 64 samples and block 74 has 128.
            if (c.every > 0 && blocks % c.every == 0)
            {
                // One edit serves both units. Editing for each of them would draw from the dice
                // twice and give them different settings.
                c.edit (settings, dice);
                perSample.setSettings (settings);
                inBlocks.setSettings (settings);
            }
            restingBlocks += inBlocks.isResting() ? 1 : 0;
            // tickBlock works in place, so it gets a copy; the per-sample unit still needs the
            // untouched input below.
            std::copy_n (left.begin() + start, size, blockLeft.begin());
            std::copy_n (right.begin() + start, size, blockRight.begin());
            inBlocks.tickBlock (blockLeft.data(), blockRight.data(), size);
            for (int i = 0; i < size; ++i)
            {
                float l = left[(size_t) (start + i)], r = right[(size_t) (start + i)];
                perSample.tick (l, r);
                // Stops the whole test at the first difference, later cases included: from there
                // on the units' states may have parted, and further mismatches would say little.
                ASSERT_TRUE (sameBits (blockLeft[(size_t) i], l) && sameBits (blockRight[(size_t) i], r))
                    << "sample " << start + i << " in a block of " << size;
            }
            // Compared at block ends, the only points where both units have taken the same
            // samples.
            ASSERT_EQ (inBlocks.isResting(), perSample.isResting()) << "after sample " << start + size;
            start += size;
        }
        // Matched by the case's name, so renaming the case in the list alone would silently drop
        // this check.
        if (std::strcmp (c.name, "silent hiss, so it rests") == 0)
        {
            // Without this the case could pass with a unit that never rests, and its blocks would
            // not have tested resting at all.
            EXPECT_GT (restingBlocks, 100) << "the insert rests in the silences";
        }
    }
}

// The same comparison for the send. wetBlock leaves its input alone and writes the wet pair to
// separate buffers, which are held against what wet() gives after each tick.
TEST (TextureBlocks, SendEchoBlocksKeepTheTickBits)
{
    struct Case
    {
        const char* name;
        bool shimmerInput;
        float delayTime;  // ms; 0: moving with the rest
        // One short burst and then silence, the shimmer without feedback: the shimmer and its
        // all-passes fall silent long before the echoes, which alone keep the unit awake until
        // they too die away and it rests. Blocks of 16 while the echoes ring, then single
        // samples: the rest must begin on the very sample the per-sample unit's does.
        bool echoesOutliveShimmer = false;
        int lead = 0;  // samples in the first block, which moves the stretches' eights along the sound
    };
    // At 48 kHz the delay of 0.5 ms is 24 samples, less than most of the block sizes, so echoes
    // return within the block that wrote them.
    const Case cases[] = {
        { "held settings", false, 650.0f },
        { "own shimmer input, a short delay", true, 10.0f },
        { "a delay shorter than a stretch", false, 0.5f },
        { "moving settings", false, 0.0f },
        { "moving settings, own shimmer input", true, 0.0f },
        { "echoes outlive the shimmer, then rest", false, 100.0f, true },
        { "echoes outlive the shimmer, then rest, half an eight later", false, 100.0f, true, 4 },
    };
    const int blockSizes[] = { 1, 7, 64, 65, 128, 300, 512 };
    constexpr int total = 10 * 48000;
    const auto noise = bursts (total, 3), otherNoise = bursts (total, 4), shimmerLeft = bursts (total, 5), shimmerRight = bursts (total, 6);
    auto burst = noise, otherBurst = otherNoise;
    // Leaves at most the first quarter second of sound, and 9.75 s of silence for the echoes to
    // die away in.
    std::fill (burst.begin() + 12000, burst.end(), 0.0f);
    std::fill (otherBurst.begin() + 12000, otherBurst.end(), 0.0f);

    int caseIndex = 0;
    for (const auto& c : cases)
    {
        const auto& left = c.echoesOutliveShimmer ? burst : noise;
        const auto& right = c.echoesOutliveShimmer ? otherBurst : otherNoise;
        SCOPED_TRACE (c.name);
        TextureFX perSample { TextureFX::Role::send }, inBlocks { TextureFX::Role::send };
        Dice dice { (uint32_t) (200 + caseIndex++) };
        auto settings = EffectSettings::send();
        settings.delay = 0.5f;
        settings.feedback = 0.6f;
        settings.shimmer = 0.7f;
        settings.shimmerFeedback = 0.5f;
        settings.delayTime = c.delayTime;
        if (c.echoesOutliveShimmer)
            settings.shimmerFeedback = 0.0f;
        // Draws a full set of send settings. It is called once per move and the result given to
        // both units, so they stay alike.
        const auto move = [&settings, &dice]
        {
            settings.delay = dice.unit();
            // Stays below 0.9, so the echoes fade between moves instead of building up.
            settings.feedback = 0.9f * dice.unit();
            settings.shimmer = dice.unit();
            settings.shimmerFeedback = 0.8f * dice.unit();
            settings.shimmerShift = 24.0f * dice.unit() - 12.0f;
            settings.shimmerShift2 = 24.0f * dice.unit() - 12.0f;
            settings.dual = dice.chance (0.7f);
            // Drawn even when `dual` is off, where the second voice's level changes nothing; the
            // number of draws per move thus stays the same.
            settings.voice2 = dice.unit();
            settings.diffusion = dice.unit();
            settings.cutoff = 200.0f + 19000.0f * dice.unit();
            settings.delayTime = 10.0f + 1990.0f * dice.unit();
        };
        // A delay time of 0 only marks the moving cases. This replaces it before the units see the
        // settings.
        if (c.delayTime == 0.0f)
            move();
        for (auto* unit : { &perSample, &inBlocks })
        {
            unit->prepare (rate);
            unit->setSettings (settings);
        }
        int blocks = 0;
        std::vector<float> wetLeft (512), wetRight (512);
        for (int start = 0; start < total; ++blocks)
        {
            // Ordinary cases cycle through the sizes. The echo cases take the lead block if there
            // is one, then 16s, then single samples from 400000 on. With a lead of 4 the blocks
            // start at 4, 20, 36 and so on; the last 16 starts at 399988, so the single samples
            // begin at 400004.
            const int size = std::min (!c.echoesOutliveShimmer ? blockSizes[blocks % 7]
                                       : blocks == 0 && c.lead > 0 ? c.lead
                                       : start < 400000 ? 16 : 1,
                                       total - start);
            if (c.delayTime == 0.0f && blocks % 23 == 0)
            {
                move();
                perSample.setSettings (settings);
                inBlocks.setSettings (settings);
            }
            inBlocks.wetBlock (left.data() + start, right.data() + start, c.shimmerInput ? shimmerLeft.data() + start : nullptr,
                               c.shimmerInput ? shimmerRight.data() + start : nullptr, wetLeft.data(), wetRight.data(), size);
            for (int i = 0; i < size; ++i)
            {
                const auto k = (size_t) (start + i);
                float l = left[k], r = right[k];
                const StereoSample shimmer { shimmerLeft[k], shimmerRight[k] };
                // The tick must come before wet() is read below, as it makes the pair for this
                // sample. A null shimmer matches the null pointers given to wetBlock.
                perSample.tick (l, r, c.shimmerInput ? &shimmer : nullptr);
                ASSERT_TRUE (sameBits (wetLeft[(size_t) i], perSample.wet().left) && sameBits (wetRight[(size_t) i], perSample.wet().right))
                    << "sample " << start + i << " in a block of " << size;
            }
            ASSERT_EQ (inBlocks.isResting(), perSample.isResting()) << "after sample " << start + size;
            start += size;
        }
        if (c.echoesOutliveShimmer)
        {
            // Makes sure that the rest was reached within the run, so that the comparison of
            // resting states above covered its beginning.
            EXPECT_TRUE (inBlocks.isResting()) << "the echoes died away and the unit rests";
        }
    }
}

// Short blocks, as a host at small buffer sizes gives them: every stretch is cut short, and the
// lines' wrap points fall inside some stretches and between others. The grain insert and a send
// (its own shimmer input, then none) against their ticks, with glides moving now and then.
TEST (TextureBlocks, ShortBlocksKeepTheTickBits)
{
    // Nine sizes, 132 samples a round, none above the 32 that the buffers below hold.
    const int blockSizes[] = { 16, 16, 8, 32, 16, 3, 24, 16, 1 };
    constexpr int total = 6 * 48000;
    const auto left = bursts (total, 7), right = bursts (total, 8), shimmerLeft = bursts (total, 9), shimmerRight = bursts (total, 10);
    const std::pair<TextureFX::Role, bool> cases[] = { { TextureFX::Role::insert, false }, { TextureFX::Role::send, false }, { TextureFX::Role::send, true } };
    for (const auto& [role, shimmerInput] : cases)
        {
            SCOPED_TRACE (testing::Message() << (role == TextureFX::Role::insert ? "insert" : "send") << (shimmerInput ? ", own shimmer input" : ""));
            auto settings = role == TextureFX::Role::insert ? EffectSettings::insert() : EffectSettings::send();
            settings.hiss = role == TextureFX::Role::insert ? 0.2f : 0.0f;
            settings.compression = role == TextureFX::Role::insert ? 0.7f : 0.0f;
            settings.threshold = -30.0f;
            settings.delay = role == TextureFX::Role::send ? 0.5f : 0.0f;
            settings.shimmer = role == TextureFX::Role::send ? 0.6f : 0.0f;
            // Short, quickly fading echoes: the tails reach the flush level inside the silences.
            settings.feedback = 0.2f;
            settings.shimmerFeedback = 0.05f;
            // 240 samples at 48 kHz. With the feedback at 0.2, ten passes take 50 ms and scale an
            // echo by about 1e-7, while the long silences last at least 0.6 s.
            settings.delayTime = 5.0f;
            TextureFX perSample { role }, inBlocks { role };
            for (auto* unit : { &perSample, &inBlocks })
            {
                unit->prepare (rate);
                unit->setSeed (5);
                unit->setSettings (settings);
            }
            // Seeded alike for each case, so both sends move through the same settings. The insert
            // draws one number fewer per move, having no shimmer, and so gets other values from
            // its first delay time on.
            Dice dice { 300 };
            std::vector<float> blockLeft (32), blockRight (32), wetLeft (32), wetRight (32);
            int blocks = 0;
            for (int start = 0; start < total; ++blocks)
            {
                const int size = std::min (blockSizes[blocks % 9], total - start);
                // First true at block 1999, which lets the starting settings run for about 0.6 s.
                // The 19636 blocks of a case hold nine such moves.
                if (blocks % 2000 == 1999)
                {
                    settings.saturation = dice.unit();
                    settings.lowDb = 12.0f * dice.unit() - 6.0f;
                    settings.feedback = 0.3f * dice.unit();
                    settings.shimmer = role == TextureFX::Role::send ? dice.unit() : 0.0f;
                    settings.delayTime = 3.0f + 40.0f * dice.unit();
                    perSample.setSettings (settings);
                    inBlocks.setSettings (settings);
                }
                const auto k0 = (size_t) start;
                if (role == TextureFX::Role::insert)
                {
                    std::copy_n (left.begin() + start, size, blockLeft.begin());
                    std::copy_n (right.begin() + start, size, blockRight.begin());
                    inBlocks.tickBlock (blockLeft.data(), blockRight.data(), size);
                }
                else
                    inBlocks.wetBlock (left.data() + k0, right.data() + k0, shimmerInput ? shimmerLeft.data() + k0 : nullptr,
                                       shimmerInput ? shimmerRight.data() + k0 : nullptr, wetLeft.data(), wetRight.data(), size);
                for (int i = 0; i < size; ++i)
                {
                    const auto k = k0 + (size_t) i;
                    float l = left[k], r = right[k];
                    const StereoSample shimmer { shimmerLeft[k], shimmerRight[k] };
                    perSample.tick (l, r, shimmerInput ? &shimmer : nullptr);
                    // The insert's result is the pair that tick changed in place; the send's is
                    // read from wet(), since its block form gives out only the wet pair.
                    const bool same = role == TextureFX::Role::insert
                                          ? sameBits (blockLeft[(size_t) i], l) && sameBits (blockRight[(size_t) i], r)
                                          : sameBits (wetLeft[(size_t) i], perSample.wet().left) && sameBits (wetRight[(size_t) i], perSample.wet().right);
                    ASSERT_TRUE (same) << "sample " << k << " in a block of " << size;
                }
                ASSERT_EQ (inBlocks.isResting(), perSample.isResting()) << "after sample " << start + size;
                start += size;
            }
        }
}
