// The pad and atmosphere layers through the real processor: their mixer channels, the chords
// the harmony engine hands them, the A/B blend and the published atmosphere notes.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 128;
constexpr int padChannel = 2, atmosphereChannel = 3;

struct BedLayer : ::testing::Test
{
    std::unique_ptr<OrvelProcessor> processor = std::make_unique<OrvelProcessor>();

    void SetUp() override
    {
        set ("playing", 1.0f);
        set ("grainOn", 0.0f);
    }

    void set (const char* id, float plain) { set (*processor, id, plain); }
    static void set (OrvelProcessor& p, const char* id, float plain) { testing_support::setPlain (p, id, plain); }

    void render (double seconds, OrvelProcessor* which = nullptr)
    {
        testing_support::renderBlocks (which != nullptr ? *which : *processor, blockSize, (int) (seconds * rate / blockSize));
    }

    // Largest block peak of a mixer channel over the time.
    float channelPeak (int channel, double seconds)
    {
        float peak = 0.0f;
        testing_support::renderBlocks (*processor, blockSize, (int) (seconds * rate / blockSize), [&] (const juce::AudioBuffer<float>& b)
        {
            EXPECT_TRUE (testing_support::allFinite (b));
            peak = std::max (peak, processor->channelPeaks[channel].load());
        });
        return peak;
    }

    void checkChordsAtTheBar (bool tonicPad);
};
}

// A fresh patch plays the "WARM" pad and "RAIN" behind channels at level 0: raised, both sound
// at once, and the default levels keep them silent.
TEST_F (BedLayer, DefaultPatchSoundsThroughThePadAndAtmosphereChannels)
{
    processor->prepareToPlay (rate, blockSize);
    EXPECT_EQ (channelPeak (padChannel, 2.0), 0.0f);
    EXPECT_EQ (channelPeak (atmosphereChannel, 0.1), 0.0f);
    EXPECT_EQ (BedEngine::lane (processor->padEngine.phases, 0), 0.0f);   // unheard, it computed nothing

    set ("padVolume", 0.8f);
    set ("textureVolume", 0.8f);
    const float pad = channelPeak (padChannel, 0.05), atmosphere = channelPeak (atmosphereChannel, 0.05);
    EXPECT_GT (pad, 0.05f);   // the pad's gate opened meanwhile
    EXPECT_GT (atmosphere, 0.01f);
    EXPECT_GT (processor->outputPeakLeft.load(), 0.01f);

    // Stopping the transport releases them with time constants of 4 s and 0.7 s.
    const float padGate = processor->padEngine.padGate, textureGate = processor->padEngine.textureGate;
    set ("playing", 0.0f);
    render (2.0);
    EXPECT_NEAR (processor->padEngine.padGate / padGate, std::exp (-2.0 / 4.0), 0.005);
    EXPECT_NEAR (processor->padEngine.textureGate / textureGate, std::exp (-2.0 / 0.7), 0.005);
    EXPECT_GT (channelPeak (padChannel, 0.05), 0.01f);
}

// Journey 1 (degrees 0 5 3 4), one bar per chord, 120 BPM, C major: the pad moves from C
// (36 40 43) to A minor (45 48 52) at the first bar line, and the pitched textures ("SYNTH
// DESIGNER" on the chord root) from 36 to 45 with it. With the pad held on the tonic, the
// textures still move.
TEST_F (BedLayer, ChordsReachThePadAndTexturesAtTheBar)
{
    for (bool tonicPad : { false, true })
    {
        processor = std::make_unique<OrvelProcessor>();
        for (auto [id, value] : { std::pair { "playing", 1.0f }, { "tempo", 120.0f }, { "scale", 1.0f },
                                  { "progression", 1.0f }, { "bars", 1.0f }, { "textureType", 35.0f },
                                  { "textureBOn", 1.0f }, { "textureTypeB", 35.0f } })
            set (id, value);
        if (tonicPad)
            for (auto [id, value] : { std::pair { "evolveOn", 1.0f }, { "evolvePad", 0.0f }, { "followPad", 2.0f } })
                set (id, value);
        checkChordsAtTheBar (tonicPad);
    }
}

void BedLayer::checkChordsAtTheBar (bool tonicPad)
{
    processor->prepareToPlay (rate, blockSize);

    auto renderSamples = [&] (int samples)
    {
        while (samples > 0)
        {
            const int n = std::min (samples, blockSize);
            testing_support::renderBlocks (*processor, n, 1);
            samples -= n;
        }
    };

    renderSamples (4 * 24000 - 10);   // just before beat 4
    EXPECT_EQ (processor->padEngine.noteMemory[0], 36);
    EXPECT_EQ (processor->padEngine.noteMemory[1], 40);
    EXPECT_EQ (processor->padEngine.noteMemory[2], 43);
    EXPECT_EQ (processor->padEngine.textureNote, 36);
    EXPECT_EQ (processor->atmosphereBEngine.textureNote, 36);

    renderSamples (20);               // just after it
    EXPECT_EQ (processor->chordDegree.load(), 5);
    EXPECT_EQ (processor->padEngine.noteMemory[0], tonicPad ? 36 : 45);
    EXPECT_EQ (processor->padEngine.noteMemory[1], tonicPad ? 40 : 48);
    EXPECT_EQ (processor->padEngine.noteMemory[2], tonicPad ? 43 : 52);
    EXPECT_EQ (processor->padEngine.textureNote, 45);
    EXPECT_EQ (processor->atmosphereBEngine.textureNote, 45);
}

// An atmosphere's note is published while it plays with its evolution clock set.
TEST_F (BedLayer, AtmosphereNotesArePublishedWhileTheirClocksRun)
{
    set ("textureType", 35.0f);
    set ("textureTypeB", 29.0f);
    processor->prepareToPlay (rate, blockSize);

    struct Step { const char* id; float value; int notes[2]; };
    const Step steps[] = {
        { "textureOn", 1.0f, { -1, -1 } },              // no clock set
        { "evolveTextureRateA", 1.0f, { 36, -1 } },
        { "evolveTextureRateB", 1.0f, { 36, -1 } },     // B is off
        { "textureBOn", 1.0f, { 36, 36 } },
        { "textureOn", 0.0f, { -1, -1 } },              // B follows A's switch
        { "textureOn", 1.0f, { 36, 36 } },
        { "playing", 0.0f, { -1, -1 } },
    };
    for (const auto& step : steps)
    {
        set (step.id, step.value);
        render (0.01);
        EXPECT_EQ (processor->atmosphereNotes[0].load(), step.notes[0]) << step.id << " " << step.value;
        EXPECT_EQ (processor->atmosphereNotes[1].load(), step.notes[1]) << step.id << " " << step.value;
    }
}

// Atmosphere A at cos t and B at sin t, t = blend x pi / 2: compared in power on the
// atmosphere channel with a second processor at a reference blend; the other side's level is
// 0 so that each side is heard alone.
TEST_F (BedLayer, BlendGainsAreEqualPower)
{
    struct Case { float blend, trimA, trimB, reference; double powerRatio; };
    const Case cases[] = {
        { 0.5f, 1.0f, 0.0f, 0.0f, 0.5 },   // A at cos 45 degrees
        { 1.0f, 1.0f, 0.0f, 0.0f, 0.0 },   // A at cos 90 degrees: nothing
        { 0.5f, 0.0f, 1.0f, 1.0f, 0.5 },   // B at sin 45 degrees
        { 0.0f, 0.0f, 1.0f, 1.0f, 0.0 },   // B at sin 0
        { 0.25f, 1.0f, 0.0f, 0.0f, 0.8535534 },   // cos^2 22.5 degrees
    };
    for (const auto& c : cases)
    {
        auto make = [&] (float blend)
        {
            auto p = std::make_unique<OrvelProcessor>();
            for (auto [id, value] : { std::pair { "playing", 1.0f }, { "grainOn", 0.0f }, { "textureVolume", 1.0f },
                                      { "textureBOn", 1.0f }, { "textureTypeB", 3.0f }, { "textureBlend", blend },
                                      { "textureTrimA", c.trimA }, { "textureTrimB", c.trimB } })
                set (*p, id, value);
            p->prepareToPlay (rate, blockSize);
            render (1.0, p.get());
            return p;
        };
        auto measured = make (c.blend), reference = make (c.reference);
        double sum = 0.0, referenceSum = 0.0;
        for (int b = 0; b < 100; ++b)
        {
            render ((double) blockSize / rate, measured.get());
            render ((double) blockSize / rate, reference.get());
            sum += measured->mixer.getSumSquares (atmosphereChannel);
            referenceSum += reference->mixer.getSumSquares (atmosphereChannel);
        }
        ASSERT_GT (referenceSum, 0.0) << c.blend;
        EXPECT_NEAR (sum / referenceSum, c.powerRatio, 1e-5) << "blend " << c.blend;
    }
}

// Switched off, atmosphere B fades with the blend and then stops running altogether.
TEST_F (BedLayer, AtmosphereBStopsOnceOffAndFaded)
{
    set ("textureVolume", 1.0f);
    set ("textureBOn", 1.0f);
    set ("textureBlend", 1.0f);
    processor->prepareToPlay (rate, blockSize);
    render (0.5);
    const float on = channelPeak (atmosphereChannel, 0.1);
    EXPECT_GT (on, 0.001f);

    set ("textureBOn", 0.0f);
    auto state = processor->atmosphereBEngine.random;
    render (0.02);
    EXPECT_NE (processor->atmosphereBEngine.random, state);   // still fading out
    render (0.5);
    state = processor->atmosphereBEngine.random;
    render (0.2);
    EXPECT_EQ (processor->atmosphereBEngine.random, state);
}

// A pitched texture whose note folds out of its range has no note: the callback fades it out.
TEST_F (BedLayer, PitchedTextureWithoutANoteFadesOut)
{
    set ("textureVolume", 1.0f);
    set ("textureType", 35.0f);
    set ("rangeAtmosAOn", 1.0f);
    set ("rangeAtmosALow", 61.0f);   // no C between 61 and 65
    set ("rangeAtmosAHigh", 65.0f);
    processor->prepareToPlay (rate, blockSize);
    render (0.3);
    EXPECT_EQ (processor->padEngine.textureNote, -1);
    EXPECT_LT (channelPeak (atmosphereChannel, 0.1), 1e-4f);

    set ("rangeAtmosALow", 60.0f);
    EXPECT_GT (channelPeak (atmosphereChannel, 0.3), 0.01f);
}

// Each bed engine draws its own noise sequence from the seed. Neither texture is heard here,
// so neither has drawn yet.
TEST_F (BedLayer, EachBedEngineIsSeededFromTheSeed)
{
    for (int seed : { 1739, 1, 9999 })
    {
        set ("seed", (float) seed);
        processor->prepareToPlay (rate, blockSize);
        render (0.01);
        EXPECT_EQ (processor->padEngine.random, (uint32_t) seed ^ 4884335u) << seed;
        EXPECT_EQ (processor->atmosphereBEngine.random, (uint32_t) seed ^ 5091003u) << seed;
    }
}

// The bed engines render their textures ahead in runs inside each block: the processor gives the
// same bits with the runs as sample by sample, in presets whose atmospheres, pad types, chord
// changes and evolution clocks differ, at a block size that does not divide the bar.
TEST_F (BedLayer, TexturesRenderedInRunsKeepEveryBit)
{
    for (int preset : { 0, 20, 50, 80, 97 })
    {
        std::vector<float> outputs[2];
        for (int runs = 0; runs < 2; ++runs)
        {
            auto owner = std::make_unique<OrvelProcessor>();
            auto& p = *owner;
            p.applyPreset (preset);
            set (p, "playing", 1.0f);
            p.prepareToPlay (rate, 100);
            p.padEngine.rendersInRuns = p.atmosphereBEngine.rendersInRuns = runs == 1;
            testing_support::renderBlocks (p, 100, (int) (4.0 * rate / 100), [&] (const juce::AudioBuffer<float>& b)
            {
                for (int ch = 0; ch < 2; ++ch)
                    outputs[runs].insert (outputs[runs].end(), b.getReadPointer (ch), b.getReadPointer (ch) + b.getNumSamples());
            });
        }
        ASSERT_EQ (outputs[0].size(), outputs[1].size());
        EXPECT_EQ (std::memcmp (outputs[0].data(), outputs[1].data(), outputs[0].size() * sizeof (float)), 0) << "preset " << preset;
    }
}
