// The mixer's and the effect units' block forms against their sample-by-sample forms: the same
// settings, glides, rests and sounds give the same bits, the same meters and the same states.
#include "engine/SpaceReverb.h"
#include "engine/StereoMixer.h"
#include "engine/TextureFX.h"

#include "SignalProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Each test drives two identically prepared instances of a unit, one through its per-sample call
// and one through its block call, and stops at the first sample whose bits differ. Input and
// settings are drawn once per block into buffers that both instances read, so the two forms need
// not draw in step. The instances live on from block to block, so a state that drifts apart
// without being heard at once can still surface later. Counters of resting or settled blocks make
// a run fail when it hardly reaches those states.
constexpr double rate = 48000.0;
using Stereo = StereoMixer::Stereo;

// Compares representations, not values: +0 and -0 count as different here though == calls them
// equal, and a NaN matches a NaN of the same bits.
bool sameBits (float a, float b) { return std::memcmp (&a, &b, sizeof (a)) == 0; }

// A small deterministic generator for settings and bursts.
struct Dice
{
    // The fixed seed makes every run roll the same settings, so a failure reported at some block
    // comes back at that block.
    uint32_t state = 12345;
    // Unsigned overflow wraps modulo 2^32, which the generator relies on. The low bits of such a
    // generator repeat after short periods, so the lowest eight are dropped and 24 bits are
    // returned.
    uint32_t next() { state = state * 1664525u + 1013904223u; return state >> 8; }
    // Gives steps of 0.0001 from 0 to 0.9999; 1 itself is not reached.
    float unit() { return (float) (next() % 10000) / 10000.0f; }
    // Uses up one roll whatever the outcome; p = 0 is never true and p = 1 always is.
    bool chance (float p) { return unit() < p; }
};
}

// Runs 400 blocks of 64 samples through both mixers, comparing the dry mix, the bus, three layer
// sends, the FX return, then each channel's meters and rest flags. The channel array is shared and
// keeps its values between rolls, so both mixers see the same targets.
TEST (BlockForms, MixerStripsKeepTheSampleWiseBits)
{
    StereoMixer sampleWise, blockWise;
    sampleWise.prepare (rate);
    blockWise.prepare (rate);
    StereoMixer::Channel channels[StereoMixer::numChannels];
    Dice dice;
    SignalProbe::Noise noise;
    constexpr int blockSize = 64;
    // One run of blockSize samples per side: source k has its left side at run 2k and its right
    // side at run 2k + 1. With 64 samples, source 1 starts at 128 on the left and 192 on the
    // right.
    std::vector<float> lanes (2 * StereoMixer::numSources * blockSize);
    // The per-sample results by lane: dry left and right, bus left and right, then the three send
    // pairs in lanes 4 to 9. The block form's got uses the same numbering, so one loop compares
    // them all.
    float out[10][blockSize];
    float returnLeft[blockSize], returnRight[blockSize];

    for (int b = 0; b < 400; ++b)
    {
        // Every few blocks the channels move: gains (to 0 too), pans, mutes, solos, corners,
        // voice filters and sends; in between they rest and their glides land.
        const bool sends = b % 50 >= 10;
        // A roll lasts seven blocks, 448 samples or about 9 ms, before the next one moves the
        // targets.
        if (b % 7 == 0)
            for (int c = 0; c < StereoMixer::numChannels; ++c)
            {
                auto& ch = channels[c];
                // An exact 0 is rolled on purpose one time in five, since unit() alone would
                // seldom give it.
                ch.gain = dice.chance (0.2f) ? 0.0f : dice.unit();
                ch.pan = 2.0f * dice.unit() - 1.0f;
                ch.mute = dice.chance (0.1f);
                ch.solo = dice.chance (0.05f);
                ch.highpass = dice.chance (0.6f) ? 0.0f : 500.0f * dice.unit();
                ch.lowpass = dice.chance (0.6f) ? 20000.0f : 2000.0f + 10000.0f * dice.unit();
                // Mode 0 comes up about two times in three: 0.6 from the first roll, plus one in
                // seven of the remaining 0.4. The other results are modes 1 to 6.
                ch.filter.mode = dice.chance (0.6f) ? 0 : (int) (dice.next() % 7);
                ch.filter.cutoff = 200.0f + 5000.0f * dice.unit();
                ch.reverbSend = dice.unit();
                ch.delaySend = dice.chance (0.5f) ? 0.0f : dice.unit();
                ch.shimmerSend = dice.chance (0.5f) ? 0.0f : dice.unit();
                ch.spaceSend = dice.unit();
            }
        // True in exactly the blocks that rolled new settings, including block 0, so the first
        // settings are announced as moved too.
        const bool moved = b % 7 == 0;
        sampleWise.beginBlock (channels, moved);
        blockWise.beginBlock (channels, moved);

        // Sources: sound, silence, or silence that turns to sound inside the block.
        for (int k = 0; k < StereoMixer::numSources; ++k)
        {
            // Fifteen blocks in every forty are silent throughout. In the others a source has a 30
            // percent chance of starting at a sample from 0 to 63, and otherwise sounds from the
            // first. The roll is made per source, so within one block some may wake while others
            // already sound.
            const int silentUntil = b % 40 < 15 ? blockSize : (dice.chance (0.3f) ? (int) (dice.next() % blockSize) : 0);
            for (int i = 0; i < blockSize; ++i)
            {
                lanes[(size_t) (2 * k) * blockSize + (size_t) i] = i < silentUntil ? 0.0f : 0.5f * noise.next();
                // The right side's silence is -0 where the left's is +0, so a block form that
                // treats the two zeros differently from the per-sample form shows up in the bits.
                lanes[(size_t) (2 * k + 1) * blockSize + (size_t) i] = i < silentUntil ? -0.0f : 0.5f * noise.next();
            }
        }

        // Sample by sample.
        for (int i = 0; i < blockSize; ++i)
        {
            Stereo x[StereoMixer::numSources];
            for (int k = 0; k < StereoMixer::numSources; ++k)
                x[k] = { lanes[(size_t) (2 * k) * blockSize + (size_t) i], lanes[(size_t) (2 * k + 1) * blockSize + (size_t) i] };
            Stereo bus, layerSends[3];
            const Stereo dry = sampleWise.mixSources (x, bus, nullptr, sends ? layerSends : nullptr);
            // The return is fed from this mixer's own output, sample by sample, while the block
            // path mixes the whole block before its return. Its right input is held at zero
            // through the silent blocks.
            const Stereo ret = sampleWise.mixReturn ({ 0.5f * dry.left, (b % 40 < 15) ? 0.0f : 0.5f * bus.right });
            const float expected[12] = { dry.left, dry.right, bus.left, bus.right, layerSends[0].left, layerSends[0].right,
                                         layerSends[1].left, layerSends[1].right, layerSends[2].left, layerSends[2].right,
                                         ret.left, ret.right };
            for (int j = 0; j < 10; ++j)
                out[j][i] = expected[j];
            returnLeft[i] = expected[10];
            returnRight[i] = expected[11];
        }

        // The block at once.
        const float* sources[2 * StereoMixer::numSources];
        for (int k = 0; k < 2 * StereoMixer::numSources; ++k)
            sources[k] = lanes.data() + (size_t) k * blockSize;
        float got[10][blockSize];
        float* sendLanes[6] = { got[4], got[5], got[6], got[7], got[8], got[9] };
        // Without send lanes mixBlock has nowhere to write these six, and the comparison below
        // reads all ten, so they are zeroed by hand instead of being left uninitialised.
        if (! sends)
            for (int j = 4; j < 10; ++j)
                std::fill (got[j], got[j] + blockSize, 0.0f);
        blockWise.mixBlock (sources, blockSize, got[0], got[1], got[2], got[3], sends ? sendLanes : nullptr);
        float retLeft[blockSize], retRight[blockSize];
        for (int i = 0; i < blockSize; ++i)
        {
            // The same products as in the per-sample feed above; another factor or order here
            // could change the input's bits and blame the return for it.
            retLeft[i] = 0.5f * got[0][i];
            retRight[i] = (b % 40 < 15) ? 0.0f : 0.5f * got[3][i];
        }
        blockWise.mixReturnBlock (retLeft, retRight, blockSize);

        for (int j = 0; j < 10; ++j)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_TRUE (sameBits (got[j][i], out[j][i])) << "block " << b << ", lane " << j << ", sample " << i;
        for (int i = 0; i < blockSize; ++i)
            ASSERT_TRUE (sameBits (retLeft[i], returnLeft[i]) && sameBits (retRight[i], returnRight[i])) << "block " << b << ", sample " << i;
        for (int c = 0; c < StereoMixer::numChannels; ++c)
        {
            ASSERT_TRUE (sameBits (blockWise.getPeak (c), sampleWise.getPeak (c))) << "block " << b << ", channel " << c;
            // The sums must be exactly equal, without tolerance. Floating-point addition rounds at
            // each step, so adding the squares in another order may already fail here.
            ASSERT_EQ (blockWise.getSumSquares (c), sampleWise.getSumSquares (c)) << "block " << b << ", channel " << c;
            // The rest flags are compared as well as the sound, because a unit that rests a block
            // too early or late may still give the same samples for a while.
            ASSERT_EQ (blockWise.isResting (c), sampleWise.isResting (c)) << "block " << b << ", channel " << c;
            ASSERT_EQ (blockWise.isSilent (c), sampleWise.isSilent (c)) << "block " << b << ", channel " << c;
        }
    }
}

// The FX return through blocks of many lengths, panned off centre so its sides differ: while its
// glides move, once they have landed (balance and gain alone), and with silence leading some
// blocks after it has come to rest. Each block's output is also added into a mix that holds
// sound, +0 and -0 (a silent return still adds its +0).
TEST (BlockForms, MixerReturnKeepsTheSampleWiseBitsAtEveryLength)
{
    StereoMixer sampleWise, blockWise;
    sampleWise.prepare (rate);
    blockWise.prepare (rate);
    StereoMixer::Channel channels[StereoMixer::numChannels];
    channels[StereoMixer::returnChannel].gain = 0.7f;
    channels[StereoMixer::returnChannel].pan = 0.4f;
    SignalProbe::Noise noise;
    // The buffers below hold 100 samples, the longest entry; a longer one needs larger buffers.
    // Ten blocks make one cycle of 269 samples.
    const int lengths[] = { 1, 5, 8, 13, 16, 31, 64, 100, 7, 24 };
    float left[100], right[100], expectedLeft[100], expectedRight[100], firstIn = 0.0f;
    float mixLeft[100], mixRight[100], expectedMixLeft[100], expectedMixRight[100];
    int plainBlocks = 0;
    for (int b = 0; b < 2400; ++b)
    {
        // The choice of call below goes by the parity of b and the cycle has ten entries, so 1, 8,
        // 16, 64 and 7 go with the plain call, and 5, 13, 31, 100 and 24 with the mixing one.
        const int n = lengths[b % 10];
        // Blocks 1500 to 1599 are silent so the return comes to rest; then sound returns part way
        // into some blocks.
        const int silentUntil = b >= 1500 && b < 1600 ? n : b >= 1600 && b % 3 == 0 ? n / 2 : 0;
        for (int i = 0; i < n; ++i)
        {
            left[i] = i < silentUntil ? 0.0f : 0.5f * noise.next();
            right[i] = i < silentUntil ? 0.0f : 0.25f * noise.next();
        }
        // Kept aside because mixReturnBlock overwrites left in place, and the gain check at the
        // end of the loop needs the input.
        firstIn = left[0];
        for (int i = 0; i < n; ++i)
        {
            // A -0 in the mix plus a +0 from the return gives +0, so leaving out the addition for
            // a silent return would keep the -0 and fail the comparison.
            mixLeft[i] = i % 3 == 0 ? -0.0f : i % 3 == 1 ? 0.0f : 0.1f * noise.next();
            mixRight[i] = i % 2 == 0 ? -0.0f : 0.1f * noise.next();
        }
        // Only block 0 is announced as moved; the settings then stand still, which lets the glides
        // land.
        sampleWise.beginBlock (channels, b == 0);
        blockWise.beginBlock (channels, b == 0);
        for (int i = 0; i < n; ++i)
        {
            const Stereo out = sampleWise.mixReturn ({ left[i], right[i] });
            expectedLeft[i] = out.left;
            expectedRight[i] = out.right;
            // Worked out before the block call, which adds into these same mix buffers.
            expectedMixLeft[i] = mixLeft[i] + out.left;
            expectedMixRight[i] = mixRight[i] + out.right;
        }
        if (b % 2 == 0)
            blockWise.mixReturnBlock (left, right, n);
        else
        {
            blockWise.mixReturnBlock (left, right, n, mixLeft, mixRight);
            for (int i = 0; i < n; ++i)
                ASSERT_TRUE (sameBits (mixLeft[i], expectedMixLeft[i]) && sameBits (mixRight[i], expectedMixRight[i])) << "block " << b << ", sample " << i;
        }
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE (sameBits (left[i], expectedLeft[i]) && sameBits (right[i], expectedRight[i])) << "block " << b << ", sample " << i;
        const int c = StereoMixer::returnChannel;
        ASSERT_TRUE (sameBits (blockWise.getPeak (c), sampleWise.getPeak (c))) << "block " << b;
        ASSERT_EQ (blockWise.getSumSquares (c), sampleWise.getSumSquares (c)) << "block " << b;
        ASSERT_EQ (blockWise.isResting (c), sampleWise.isResting (c)) << "block " << b;
        // Landed: the two sides no longer carry the same balance.
        plainBlocks += firstIn != 0.0f && std::abs (expectedLeft[0] / firstIn - 0.6f * 0.7f) < 1.0e-6f ? 1 : 0;
    }
    EXPECT_GT (plainBlocks, 100);
}

// Covers three things in turn over the same 14 seconds of input: the send unit's echoes with and
// without a shimmer input, the reverb, and the insert unit working in place.
TEST (BlockForms, EffectUnitsKeepTheirTickBits)
{
    // Bursts with silence long enough for every unit to come to rest between them.
    SignalProbe::Noise noise;
    // The total is a whole number of blocks, 6720 of 100 samples, so start + blockSize stays
    // inside the vectors.
    constexpr int total = 14 * 48000, blockSize = 100;
    std::vector<float> left (total), right (total), shimmerLeft (total), shimmerRight (total);
    for (int n = 0; n < total; ++n)
    {
        // Half a second of noise every six seconds, starting at 0, 6 and 12 s. That leaves two
        // full gaps of 5.5 s, and the bursts begin and end on block edges.
        const bool sounding = n % (12 * 24000) < 24000;  // the echoes take some 4.5 s to rest
        left[(size_t) n] = sounding ? 0.4f * noise.next() : 0.0f;
        right[(size_t) n] = sounding ? 0.4f * noise.next() : 0.0f;
        shimmerLeft[(size_t) n] = sounding ? 0.2f * noise.next() : 0.0f;
        shimmerRight[(size_t) n] = sounding ? 0.2f * noise.next() : 0.0f;
    }

    TextureFX::Settings settings;
    settings.feedback = 0.0f;
    settings.shimmerFeedback = 0.0f;
    settings.bypassTape = true;
    settings.tapeOn = false;
    settings.compression = 0.0f;
    for (const bool withShimmerInput : { false, true })
    {
        // Fresh units for each pass, so no tail from the pass without shimmer reaches the one with
        // it.
        TextureFX perSample { TextureFX::Role::send }, inBlocks { TextureFX::Role::send };
        for (auto* unit : { &perSample, &inBlocks })
        {
            unit->prepare (rate);
            unit->setSettings (settings);
        }
        int restingBlocks = 0;
        for (int start = 0; start < total; start += blockSize)
        {
            float wetLeft[blockSize], wetRight[blockSize];
            // Read before the block is processed, so it counts blocks that the unit enters at
            // rest.
            restingBlocks += inBlocks.isResting() ? 1 : 0;
            inBlocks.wetBlock (left.data() + start, right.data() + start, withShimmerInput ? shimmerLeft.data() + start : nullptr,
                               withShimmerInput ? shimmerRight.data() + start : nullptr, wetLeft, wetRight, blockSize);
            for (int i = 0; i < blockSize; ++i)
            {
                float l = left[(size_t) (start + i)], r = right[(size_t) (start + i)];
                const StereoSample shimmer { shimmerLeft[(size_t) (start + i)], shimmerRight[(size_t) (start + i)] };
                // The tick works on the local copies l and r, leaving the shared input untouched;
                // what is compared is wet(), the counterpart of wetBlock's output.
                perSample.tick (l, r, withShimmerInput ? &shimmer : nullptr);
                ASSERT_TRUE (sameBits (wetLeft[i], perSample.wet().left) && sameBits (wetRight[i], perSample.wet().right))
                    << "echoes, sample " << start + i;
            }
        }
        // With some 4.5 s to come to rest, each 5.5 s gap leaves about one second, or 480 blocks,
        // at rest, well above the limit.
        EXPECT_GT (restingBlocks, 100) << "the unit rests between the bursts";
    }

    SpaceReverb::Settings reverbSettings;
    reverbSettings.decay = 0.3f;
    // Called once the decay is set and before either unit takes the settings, so both get the same
    // finished record.
    reverbSettings.deriveGains();
    SpaceReverb perSample, inBlocks;
    for (auto* unit : { &perSample, &inBlocks })
    {
        unit->prepare (rate);
        unit->setSettings (reverbSettings);
    }
    int restingBlocks = 0;
    for (int start = 0; start < total; start += blockSize)
    {
        float wetLeft[blockSize], wetRight[blockSize];
        restingBlocks += inBlocks.isResting() ? 1 : 0;
        inBlocks.wetBlock (left.data() + start, right.data() + start, wetLeft, wetRight, blockSize);
        for (int i = 0; i < blockSize; ++i)
        {
            float l = left[(size_t) (start + i)], r = right[(size_t) (start + i)];
            perSample.tick (l, r);
            ASSERT_TRUE (sameBits (wetLeft[i], perSample.wet().left) && sameBits (wetRight[i], perSample.wet().right))
                << "reverb, sample " << start + i;
        }
    }
    EXPECT_GT (restingBlocks, 100) << "the reverb rests between the bursts";

    // The grain insert's tape and compressor, in place.
    TextureFX::Settings insertSettings;
    insertSettings.hiss = 0.3f;
    insertSettings.shimmer = 0.0f;
    insertSettings.delay = 0.0f;
    insertSettings.compression = 0.8f;
    insertSettings.threshold = -30.0f;
    TextureFX insertPerSample { TextureFX::Role::insert }, insertInBlocks { TextureFX::Role::insert };
    for (auto* unit : { &insertPerSample, &insertInBlocks })
    {
        unit->prepare (rate);
        unit->setSettings (insertSettings);
    }
    for (int start = 0; start < total; start += blockSize)
    {
        float blockLeft[blockSize], blockRight[blockSize];
        // tickBlock overwrites its buffers, so it gets copies; the per-sample unit still has to
        // read the original input afterwards.
        std::copy (left.begin() + start, left.begin() + start + blockSize, blockLeft);
        std::copy (right.begin() + start, right.begin() + start + blockSize, blockRight);
        insertInBlocks.tickBlock (blockLeft, blockRight, blockSize);
        for (int i = 0; i < blockSize; ++i)
        {
            float l = left[(size_t) (start + i)], r = right[(size_t) (start + i)];
            // Here tick's result is what it leaves in l and r, so these are compared instead of
            // wet().
            insertPerSample.tick (l, r);
            ASSERT_TRUE (sameBits (blockLeft[i], l) && sameBits (blockRight[i], r)) << "insert, sample " << start + i;
        }
    }
}
