// The collision instrument through the real processor: it sounds through its mixer channel,
// publishes its field, follows the transport, the rhythm gate, the seed and the drawn outline.
#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "SignalProbe.h"
#include "TestSupport.h"

#include <functional>
#include <vector>

namespace
{
using testing_support::setPlain;
constexpr int asterismChannel = 1;
constexpr int blockSize = 240;

struct AsterismLayer : ::testing::Test
{
    OrvelProcessor processor;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;

    void SetUp() override
    {
        setPlain (processor, "playing", 1.0f);
        setPlain (processor, "grainOn", 0.0f); // the collision instrument alone
    }

    void prepare() { processor.prepareToPlay (48000.0, blockSize); }

    // Renders `seconds` in blocks of 240 samples, calling `afterBlock` with the block's index.
    void render (double seconds, const std::function<void (int)>& afterBlock = {})
    {
        const int blocks = (int) (seconds * 48000.0 / blockSize);
        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            midi.clear();
            processor.processBlock (buffer, midi);
            if (afterBlock)
                afterBlock (b);
        }
    }

    float channelPeak (double seconds)
    {
        float peak = 0.0f;
        render (seconds, [&] (int) { peak = std::max (peak, processor.channelPeaks[asterismChannel].load()); });
        return peak;
    }
};
}

TEST_F (AsterismLayer, SoundsThroughItsChannelAndPublishesItsField)
{
    prepare();
    float peak = 0.0f, outputPeak = 0.0f;
    int mostVoices = 0;
    float angle = processor.wallAngle;
    bool angleMoved = false;
    float resting = 0.0f;
    render (4.0, [&] (int b)
    {
        if (b == 0)
            resting = processor.particleX[6];
        peak = std::max (peak, processor.channelPeaks[asterismChannel].load());
        outputPeak = std::max (outputPeak, processor.outputPeakLeft.load());
        mostVoices = std::max (mostVoices, processor.asterismVoices.load());
        angleMoved = angleMoved || processor.wallAngle.load() != angle;
        for (int j = 0; j < OrvelProcessor::maxParticles; ++j)
        {
            const float x = processor.particleX[j], y = processor.particleY[j];
            EXPECT_LE (std::sqrt (x * x + y * y), 0.92f);
            EXPECT_GE (processor.particleEnergy[j].load(), 0.0f);
            EXPECT_LE (processor.particleEnergy[j].load(), 1.0f);
        }
        EXPECT_TRUE (testing_support::allFinite (buffer));
    });
    EXPECT_GT (peak, 0.01f);
    EXPECT_GT (outputPeak, 0.01f);
    EXPECT_GT (mostVoices, 0);
    EXPECT_TRUE (angleMoved);
    EXPECT_GT (processor.bounceCount.load(), 5u);
    EXPECT_GT (processor.noteCount.load(), 2u);
    EXPECT_LE (processor.noteCount.load(), processor.bounceCount.load());
    EXPECT_GE (processor.lastNote.load(), 12);
    EXPECT_LE (processor.lastNote.load(), 108);
    // Four particles move by default; the other four stay where the seed put them.
    EXPECT_EQ (processor.particleX[6].load(), resting);

    // Turned off, the field freezes, no note starts and the voices ring out.
    setPlain (processor, "orbOn", 0.0f);
    render (0.1);
    const auto bounces = processor.bounceCount.load();
    const auto notes = processor.noteCount.load();
    angle = processor.wallAngle;
    EXPECT_GT (channelPeak (0.2), 1.0e-4f) << "the voices ring on";
    render (6.0);
    EXPECT_LT (channelPeak (0.5), 1.0e-6f);
    EXPECT_EQ (processor.bounceCount.load(), bounces);
    EXPECT_EQ (processor.noteCount.load(), notes);
    EXPECT_EQ (processor.wallAngle.load(), angle);
    EXPECT_EQ (processor.asterismVoices.load(), 0);

    // The same with the transport stopped.
    setPlain (processor, "orbOn", 1.0f);
    setPlain (processor, "playing", 0.0f);
    render (1.0);
    EXPECT_EQ (processor.bounceCount.load(), bounces);
    EXPECT_EQ (processor.wallAngle.load(), angle);
}

TEST_F (AsterismLayer, MuteChannelAndBassWalls)
{
    // Every wall a "BASS" wall: hits become counted pulses, never voices.
    for (int i = 0; i < 64; ++i)
        setPlain (processor, OrvelProcessor::indexedId ("wall", i, 0), 5.0f);
    prepare();
    float accent = 0.0f;
    float peak = 0.0f;
    render (3.0, [&] (int)
    {
        peak = std::max (peak, processor.channelPeaks[asterismChannel].load());
        accent = std::max (accent, processor.bass.accentLevel);
    });
    EXPECT_LT (peak, 1.0e-6f);
    EXPECT_GT (processor.noteCount.load(), 2u);
    EXPECT_EQ (processor.lastNote.load(), -1);
    EXPECT_GE (accent, 0.15f) << "the pulses accent the generated bass";

    // "MUTE" walls: impacts, but nothing counted as a note.
    for (int i = 0; i < 64; ++i)
        setPlain (processor, OrvelProcessor::indexedId ("wall", i, 0), 6.0f);
    processor.replayCounter += 1;
    EXPECT_LT (channelPeak (3.0), 1.0e-6f);
    EXPECT_GT (processor.bounceCount.load(), 5u);
    EXPECT_EQ (processor.noteCount.load(), 0u);
}

TEST_F (AsterismLayer, EuclideanRhythmSoundsOnlyOnHitSteps)
{
    setPlain (processor, "rhythm", 5.0f);       // "EUCLIDEAN"
    setPlain (processor, "euclidClock", 0.0f);  // "1 BEAT"
    setPlain (processor, "euclidSteps", 8.0f);
    setPlain (processor, "euclidHits", 3.0f);
    setPlain (processor, "tempo", 120.0f);
    setPlain (processor, "balls", 8.0f);
    setPlain (processor, "probability", 1.0f);
    prepare();

    // A beat is 24000 samples, 100 blocks; hits fall on beats 0, 3 and 6 of every eight.
    std::vector<int> notesPerBeat (32, 0);
    uint64_t notes = 0;
    render (16.0, [&] (int b)
    {
        const auto now = processor.noteCount.load();
        notesPerBeat[(size_t) (b / 100)] += (int) (now - notes);
        notes = now;
    });
    int total = 0;
    for (size_t beat = 0; beat < notesPerBeat.size(); ++beat)
    {
        const bool hit = beat % 8 == 0 || beat % 8 == 3 || beat % 8 == 6;
        EXPECT_LE (notesPerBeat[beat], hit ? 1 : 0) << "beat " << beat;
        total += notesPerBeat[beat];
    }
    EXPECT_GT (total, 4);
}

TEST_F (AsterismLayer, ReplayRestartsTheFieldIdentically)
{
    setPlain (processor, "balls", 8.0f);
    prepare();
    std::vector<uint64_t> bounces;
    std::vector<float> angles;
    render (2.0, [&] (int) { bounces.push_back (processor.bounceCount); angles.push_back (processor.wallAngle); });
    ASSERT_GT (bounces.back(), 5u);

    processor.replayCounter += 1;
    std::vector<uint64_t> replayed;
    std::vector<float> replayedAngles;
    render (2.0, [&] (int) { replayed.push_back (processor.bounceCount); replayedAngles.push_back (processor.wallAngle); });
    EXPECT_EQ (replayed, bounces);
    EXPECT_EQ (replayedAngles, angles);

    // Another seed, another field.
    setPlain (processor, "seed", 77.0f);
    std::vector<uint64_t> reseeded;
    render (2.0, [&] (int) { reseeded.push_back (processor.bounceCount); });
    EXPECT_NE (reseeded, bounces);
}

TEST_F (AsterismLayer, DrawnOutlineReachesTheFieldOnTheNextBlock)
{
    AsterismEngine::Outline pentagon;
    pentagon.count = 5;
    for (int i = 0; i < 5; ++i)
        pentagon.points[(size_t) i] = { 0.6f * std::cos (1.2566371f * (float) i), 0.6f * std::sin (1.2566371f * (float) i) };
    ASSERT_TRUE (processor.setCollisionOutline (pentagon));
    setPlain (processor, "shape", 5.0f); // "DRAWN"
    prepare();

    float farthest = 0.0f;
    render (3.0, [&] (int)
    {
        for (int j = 0; j < OrvelProcessor::maxParticles; ++j)
            farthest = std::max (farthest, std::sqrt (processor.particleX[j] * processor.particleX[j]
                                                      + processor.particleY[j] * processor.particleY[j]));
    });
    EXPECT_EQ (processor.asterismSettings.outline.count, 5);
    EXPECT_GT (processor.bounceCount.load(), 5u);
    EXPECT_LE (farthest, 0.6f * 0.92f);
}

TEST_F (AsterismLayer, ImpactsOnTheSelectedWallsFeedEvolution)
{
    // "ALL WALLS", "CLOCK ONLY", "ODD WALLS", "EVEN WALLS", then "WALL 1" .. "WALL 64".
    for (int wall = 0; wall < 64; ++wall)
    {
        EXPECT_TRUE (OrvelProcessor::evolutionWallSelected (0, wall));
        EXPECT_FALSE (OrvelProcessor::evolutionWallSelected (1, wall));
        EXPECT_EQ (OrvelProcessor::evolutionWallSelected (2, wall), wall % 2 == 0) << "odd in the numbering shown";
        EXPECT_EQ (OrvelProcessor::evolutionWallSelected (3, wall), wall % 2 == 1);
        EXPECT_EQ (OrvelProcessor::evolutionWallSelected (6, wall), wall == 2) << "\"WALL 3\"";
    }

    setPlain (processor, "evolveOn", 1.0f);
    setPlain (processor, "evolveGrains", 1.0f);
    setPlain (processor, "evolveRate", 6.0f); // a step every 16 bars: the energy is not cleared meanwhile
    setPlain (processor, "balls", 8.0f);
    for (const auto& [selection, fed] : { std::pair { 0.0f, true }, std::pair { 1.0f, false } })
    {
        setPlain (processor, "evolveGrainWalls", selection);
        prepare();
        float energy = 0.0f;
        int heldNote = -1;
        render (3.0, [&] (int)
        {
            energy = std::max (energy, processor.grainMotion.energy);
            heldNote = std::max (heldNote, processor.grainMotion.heldNote);
        });
        EXPECT_EQ (energy > 0.0f, fed) << selection;
        EXPECT_EQ (heldNote >= 12, fed) << selection;
    }
}

TEST_F (AsterismLayer, RendersWithoutAllocating)
{
    setPlain (processor, "balls", 8.0f);
    setPlain (processor, "probability", 1.0f);
    setPlain (processor, "rotation", 100.0f);
    prepare();
    render (0.1);
    AllocationCounter counter;
    render (3.0);
    EXPECT_EQ (counter.count(), 0u);
    EXPECT_GT (processor.noteCount.load(), 3u);
}

// "SYNTH DESIGNER": every collision note also plays a designer impact voice, which takes over
// from the modal voices by the layer's designer share. Every wall plays degree II of C minor
// (D3, 146.8 Hz); the designer's one sine is tuned a fifth up (A3, 220 Hz), away from every
// mode of the "BOWED METAL" row the modal voices keep playing.
TEST_F (AsterismLayer, DesignerImpactVoicesTakeOverTheNotes)
{
    for (int i = 0; i < 64; ++i)
        setPlain (processor, OrvelProcessor::indexedId ("wall", i, 0), 7.0f);  // "II"
    for (auto [id, value] : { std::pair { "balls", 8.0f }, { "probability", 1.0f }, { "root", 0.0f }, { "scale", 0.0f },
                              { "octave", 0.0f }, { "reverb", 0.0f }, { "delay", 0.0f }, { "padOn", 0.0f },
                              { "textureOn", 0.0f }, { "textureBOn", 0.0f }, { "drumsOn", 0.0f }, { "bassLevel", 0.0f },
                              { "designAster1Shape", 3.0f }, { "designAster1Level", 1.0f }, { "designAster1Tune", 7.0f } })
        setPlain (processor, id, value);
    prepare();

    const auto listen = [&] (float instrument)
    {
        setPlain (processor, "instrument", instrument);
        render (1.0);  // the share settles, the previous voices die down
        std::vector<float> out;
        render (1.0, [&] (int) { out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize); });
        return std::pair { SignalProbe::bandEnergy (out, 216, 224, 48000.0, 0), SignalProbe::bandEnergy (out, 143, 150, 48000.0, 0) };
    };

    const auto [modalFifth, modalNote] = listen (16.0f);  // "BOWED METAL"
    EXPECT_GT (modalNote, 100.0 * modalFifth);
    EXPECT_FALSE (processor.impacts.active);

    const auto [designerFifth, designerNote] = listen (17.0f);  // "SYNTH DESIGNER"
    EXPECT_NEAR (processor.designerRuntimes[1].mix, 1.0f, 1.0e-4f);
    EXPECT_GT (designerFifth, 100.0 * designerNote);
    EXPECT_GT (designerFifth, 0.01 * modalNote) << "the designer notes are about as loud";
    int sounding = 0;
    for (const auto& slot : processor.impacts.slots)
        sounding += slot.level > 0.0f ? 1 : 0;
    EXPECT_GT (sounding, 1);

    // Back to the modal voices: once the share is 0, every designer slot is silent at once.
    setPlain (processor, "instrument", 16.0f);
    render (0.5);
    EXPECT_EQ (processor.designerRuntimes[1].mix, 0.0f);
    EXPECT_FALSE (processor.impacts.active);
    for (const auto& slot : processor.impacts.slots)
        EXPECT_EQ (slot.level, 0.0f);
}
