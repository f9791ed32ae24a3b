// Factory presets: one undo step each, locks and kept preferences, the init preset, and sound.
#include <gtest/gtest.h>

#include "EditTestSupport.h"
#include "TestSupport.h"
#include "content/SoundLibrary.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
using testing_support::plainValue;
using testing_support::renderBlocks;
using testing_support::setPlain;

constexpr const char* lockSwitches[] = { "lockSound", "lockHarmony", "lockMix", "lockRhythm" };

// Normalised values in the fixed order of the edit snapshot, to be compared with
// EditTesting::expectSameValues.
std::vector<float> values (OrvelProcessor& processor) { return processor.editState().parameterValues; }

// Peak and mean square of `seconds` rendered at 48 kHz in blocks of 512.
struct Heard { bool finite = true; float peak = 0.0f; double meanSquare = 0.0; };

// The caller must have prepared the processor for 48 kHz and blocks of 512. The time is rounded up
// to whole blocks: 10 seconds are 937.5 blocks and render as 938, 4 seconds are exactly 375.
Heard render (OrvelProcessor& processor, double seconds)
{
    Heard heard;
    const int blocks = (int) std::ceil (seconds * 48000.0 / 512.0);
    double sum = 0.0;
    renderBlocks (processor, 512, blocks, [&] (const juce::AudioBuffer<float>& buffer)
    {
        // Once false it stays false. It is needed beside the peak, because std::max keeps its
        // first argument when the second is NaN, so a NaN sample would not show in `peak`.
        heard.finite = heard.finite && testing_support::allFinite (buffer);
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < buffer.getNumSamples(); ++n)
            {
                const float x = buffer.getSample (ch, n);
                heard.peak = std::max (heard.peak, std::abs (x));
                sum += (double) x * x;
            }
    });
    // Divides by the samples of both channels, hence the factor 2.
    heard.meanSquare = sum / (2.0 * blocks * 512.0);
    return heard;
}

// Names a preset for failure messages. The ambient names come first, the creation names follow
// with their own index from zero, and from the init preset on just the number is given.
std::string presetName (int p)
{
    if (p < SoundLibrary::numAmbientPresetNames)
        return SoundLibrary::ambientPresetNames[p];
    if (p < SoundLibrary::initPreset)
        return SoundLibrary::creationNames[p - SoundLibrary::numAmbientPresetNames];
    return "preset " + std::to_string (p);
}
}

// Every preset of a bank, loaded in turn with the sound lock on (no synthesis), then played.
class FactoryPresetBank : public testing::TestWithParam<int> {};

TEST_P (FactoryPresetBank, EachPresetIsOneStepOfFiniteValuesAndPlays)
{
    const int bank = GetParam();
    OrvelProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    setPlain (processor, "lockSound", 1.0f);

    // A bank runs from its own start up to, but not including, the next one, so the table of
    // starts needs one entry more than there are banks.
    for (int p = SoundLibrary::presetBankStarts[bank]; p < SoundLibrary::presetBankStarts[bank + 1]; ++p)
    {
        SCOPED_TRACE (presetName (p));
        const auto steps = processor.undoStack.size();
        processor.applyPreset (p);

        // Counting up like this works while a bank fits in the history: ordinary edits keep at
        // most 40 steps, after which the size would no longer grow.
        ASSERT_EQ (processor.undoStack.size(), steps + 1);
        EXPECT_EQ (processor.undoStack.back().label, "Load preset");
        EXPECT_EQ (processor.preset.load(), p);
        EXPECT_EQ (plainValue (processor, "playing"), 1.0f);
        const bool ambient = p != SoundLibrary::initPreset;
        // The lock is switched on once, before the loop. A preset that followed the init preset in
        // the same bank would find it off, so this expectation relies on the init preset being the
        // last of its bank.
        EXPECT_EQ (plainValue (processor, "lockSound"), ambient ? 1.0f : 0.0f) << "only the init preset drops the locks";
        EXPECT_EQ (processor.hasSceneA.load(), ambient);
        EXPECT_EQ (processor.hasSceneB.load(), ambient);
        for (auto* parameter : processor.getParameters())
        {
            const float v = parameter->getValue();
            EXPECT_TRUE (std::isfinite (v) && v >= 0.0f && v <= 1.0f) << parameter->getName (64) << " = " << v;
        }

        const auto heard = render (processor, 10.0);
        EXPECT_TRUE (heard.finite);
        // The peak limits catch silence and runaway levels. The mean square catches a lone click:
        // 1e-7 is an RMS of about 0.0003, or -70 dB, over the whole 10 seconds.
        EXPECT_GT (heard.peak, 0.01f);
        EXPECT_LT (heard.peak, 4.0f);
        EXPECT_GT (heard.meanSquare, 1.0e-7);
    }
}

INSTANTIATE_TEST_SUITE_P (AllBanks, FactoryPresetBank, testing::Range (0, SoundLibrary::numPresetBanks));

// With nothing locked each preset installs its own source and designer voices: one per bank.
TEST (FactoryPresets, UnlockedPresetsLoadTheirSourceAndPlay)
{
    OrvelProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    for (int bank = 0; bank < SoundLibrary::numPresetBanks; ++bank)
    {
        // The last preset of each bank. The processor is shared by all banks, so each load also
        // has to replace the source left by the one before.
        const int p = SoundLibrary::presetBankStarts[bank + 1] - 1;
        SCOPED_TRACE (presetName (p));
        processor.applyPreset (p);
        // From 57 on, presets use the table of identities again from its beginning: preset 104
        // takes entry 48. Preset 56 is the init preset, which has source 0 and no entry of its own
        // here.
        const int expectedSource = p == SoundLibrary::initPreset ? 0 : AmbientPatches::identities[p < 56 ? p : p - 56].source;
        EXPECT_EQ (processor.factorySource.load(), expectedSource);
        EXPECT_EQ (plainValue (processor, "sampleNote"), (float) SoundLibrary::sampleNote (expectedSource));
        const auto heard = render (processor, 4.0);
        EXPECT_TRUE (heard.finite);
        EXPECT_GT (heard.peak, 0.01f);
    }
}

TEST (FactoryPresets, SoundLockKeepsTheSampleButTheInitPresetReplacesIt)
{
    OrvelProcessor processor;
    EditTesting::install (processor, 0.3f, "Mine");
    setPlain (processor, "sampleNote", 61.0f);
    setPlain (processor, "trimStart", 0.2f);
    setPlain (processor, "trimEnd", 0.7f);
    setPlain (processor, "lockSound", 1.0f);
    // Holding the pointer lets the test ask for the very same sample object after the locked load,
    // not merely one with equal content.
    const auto mine = processor.currentSample();

    processor.applyPreset (20);
    EXPECT_EQ (processor.currentSample(), mine);
    EXPECT_EQ (plainValue (processor, "sampleNote"), 61.0f);
    EXPECT_NEAR (plainValue (processor, "trimStart"), 0.2f, 1.0e-6f);
    EXPECT_NEAR (plainValue (processor, "trimEnd"), 0.7f, 1.0e-6f);
    EXPECT_EQ (plainValue (processor, "lockSound"), 1.0f);

    // A second lock is switched on so that the init preset has more than the sound lock to clear.
    setPlain (processor, "lockMix", 1.0f);
    processor.applyPreset (56);
    EXPECT_NE (processor.currentSample(), mine);
    EXPECT_EQ (processor.factorySource.load(), 0);
    EXPECT_EQ (plainValue (processor, "sampleNote"), 48.0f);
    for (auto* id : lockSwitches)
        EXPECT_EQ (plainValue (processor, id), 0.0f) << id;
}

TEST (FactoryPresets, LocksPreferencesAndGlides)
{
    OrvelProcessor processor;
    // The values below are set so that each outcome can be seen: 97 would be lost without the
    // lock, the glides are not zero before the load, and the transport is stopped.
    setPlain (processor, "lockHarmony", 1.0f);
    setPlain (processor, "tempo", 97.0f);
    setPlain (processor, "harmonyGlide", 500.0f);
    setPlain (processor, "bassGlide", 120.0f);
    setPlain (processor, "reducedMotion", 1.0f);
    setPlain (processor, "hostSync", 1.0f);
    setPlain (processor, "playing", 0.0f);
    setPlain (processor, "sceneOn", 1.0f);

    processor.applyPreset (7);
    EXPECT_EQ (plainValue (processor, "tempo"), 97.0f) << "the harmony lock keeps the tempo";
    EXPECT_EQ (plainValue (processor, "harmonyGlide"), 0.0f) << "a lock never keeps a glide";
    EXPECT_EQ (plainValue (processor, "bassGlide"), 0.0f);
    EXPECT_EQ (plainValue (processor, "reducedMotion"), 1.0f);
    EXPECT_EQ (plainValue (processor, "hostSync"), 1.0f);
    EXPECT_EQ (plainValue (processor, "playing"), 1.0f) << "a preset starts the transport";
    EXPECT_EQ (plainValue (processor, "sceneOn"), 0.0f);
    EXPECT_EQ (plainValue (processor, "lockHarmony"), 1.0f);
    // Both scenes are filled although sceneOn was just switched off: a preset supplies the scenes
    // without turning them on.
    EXPECT_TRUE (processor.hasSceneA.load() && processor.hasSceneB.load());
}

TEST (FactoryPresets, IndicesClampAndTheSameIndexGivesTheSameValues)
{
    OrvelProcessor processor;
    // 104 is the highest index, so 105 must load the same preset again.
    processor.applyPreset (104);
    const auto last = values (processor);
    const auto counter = processor.replayCounter.load();
    const auto steps = processor.undoStack.size();

    processor.applyPreset (105);
    EXPECT_EQ (processor.preset.load(), 104);
    EditTesting::expectSameValues (values (processor), last);
    // The counter rises by one with each load, even when the index is clamped to the preset
    // already loaded. The loads of 105, 0 and -3 therefore end at counter + 3.
    EXPECT_EQ (processor.replayCounter.load(), counter + 1);
    EXPECT_EQ (processor.undoStack.size(), steps + 1) << "a freshly synthesised sample is a new sound";

    processor.applyPreset (0);
    const auto first = values (processor);
    processor.applyPreset (-3);
    EXPECT_EQ (processor.preset.load(), 0);
    EditTesting::expectSameValues (values (processor), first);
    EXPECT_EQ (processor.replayCounter.load(), counter + 3);
}

TEST (FactoryPresets, InitPresetIsASparseStart)
{
    OrvelProcessor processor;
    // Loads another preset first, so that the init preset has to reset values and empty the scenes
    // instead of finding the defaults of a new processor.
    processor.applyPreset (3);
    processor.applyPreset (56);

    const std::pair<const char*, float> expected[] = {
        { "tempo", 60 }, { "grainVolume", 0.34f }, { "size", 800 }, { "density", 5 }, { "pitchScatter", 0 },
        { "padVolume", 0.32f }, { "padBrightness", 0.25f }, { "padDetune", 0.1f }, { "padHP", 100 }, { "grainHP", 120 },
        { "lowpass", 4200 }, { "orbOn", 0 }, { "orbVolume", 0.3f }, { "brightness", 0.28f }, { "textureOn", 0 },
        { "drumsOn", 0 }, { "tapeOn", 0 }, { "shimmer", 0 }, { "delay", 0 }, { "reverb", 0.22f }, { "outputTrim", 5 },
        { "evolveOn", 0 }, { "harmonic", 1 }, { "playing", 1 }, { "grainSynthOn", 1 }, { "designGrain2Level", 0 },
        { "designPad2Level", 0 }, { "designGrain3Level", 0 }, { "designPad3Level", 0 }, { "designGrain4Level", 0 },
        { "designPad4Level", 0 }, { "sampleNote", 48 }, { "customPhrase", 0 },
    };
    for (auto [id, value] : expected)
        EXPECT_NEAR (plainValue (processor, id), value, std::abs (value) * 1.0e-5f + 1.0e-6f) << id;
    EXPECT_FALSE (processor.hasSceneA.load());
    EXPECT_FALSE (processor.hasSceneB.load());
    EXPECT_EQ (processor.preset.load(), 56);
}

TEST (FactoryPresets, UndoPutsBackTheWholeEarlierSound)
{
    OrvelProcessor processor;
    EditTesting::install (processor, 0.4f, "Mine");
    setPlain (processor, "tempo", 91.0f);
    AsterismEngine::Outline triangle;
    triangle.points[0] = { 0.0f, 0.8f };
    triangle.points[1] = { -0.7f, -0.4f };
    triangle.points[2] = { 0.7f, -0.4f };
    triangle.count = 3;
    ASSERT_TRUE (processor.setCollisionOutline (triangle));
    // Fills scene A and leaves B empty. The preset fills both, so the undo has to restore one and
    // empty the other.
    processor.captureScene (0);
    // Set directly and not through an edit, yet the undo has to return to 9: the preset index
    // belongs to the snapshot.
    processor.preset = 9;
    const auto before = processor.editState();
    const auto steps = processor.undoStack.size();

    processor.applyPreset (44);
    ASSERT_EQ (processor.undoStack.size(), steps + 1);
    processor.undo();

    const auto after = processor.editState();
    // The sample comes back as an equal copy: the history's own asset stays untouched.
    EditTesting::expectSameValues (after.parameterValues, before.parameterValues);
    EXPECT_EQ (after.sceneA, before.sceneA);
    EXPECT_EQ (processor.currentSample()->name, "Mine");
    EXPECT_EQ (processor.currentSample()->buffer.getSample (0, 10), 0.4f);
    EXPECT_EQ (processor.customOutline.count, 3);
    EXPECT_TRUE (processor.hasSceneA.load());
    EXPECT_FALSE (processor.hasSceneB.load());
    EXPECT_EQ (processor.preset.load(), 9);
}

// What a host saves after a preset restores to the same music, sample for sample.
TEST (FactoryPresets, SavedPresetRestoresToTheSameAudio)
{
    OrvelProcessor original;
    original.applyPreset (62);
    juce::MemoryBlock state;
    original.getStateInformation (state);

    OrvelProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (restored.preset.load(), 62);

    original.prepareToPlay (48000.0, 256);
    restored.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> a (2, 256), b (2, 256);
    // Stays empty, so both processors play just what their restored state makes them play.
    juce::MidiBuffer midi;
    float peak = 0.0f;
    // 48000 * 4 / 256 gives 750 blocks, 4 seconds.
    for (int block = 0; block < 48000 * 4 / 256; ++block)
    {
        // processBlock also receives the buffer as input, so both must start from the same silence
        // in each block.
        a.clear();
        b.clear();
        original.processBlock (a, midi);
        restored.processBlock (b, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < 256; ++n)
            {
                // Exact equality, since the same state has to lead to the same arithmetic. ASSERT
                // stops at the first difference, where EXPECT could report up to 384000 of them.
                ASSERT_EQ (a.getSample (ch, n), b.getSample (ch, n)) << "block " << block << " sample " << n;
                peak = std::max (peak, std::abs (a.getSample (ch, n)));
            }
    }
    // Two silent outputs would be equal as well, so the music must be audible for the comparison
    // to count.
    EXPECT_GT (peak, 0.01f);
}
