// The layer engines' block shortcuts: collision voices rendered in runs that go on past a block's
// end, the sounding voices counted as they start and end, the grains' published positions eight
// slots at a time, and a bass pattern that held left as it is. Each renders the same bits as the
// plain form, through the engines alone and through the whole processor, at every block size.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/AsterismEngine.h"
#include "engine/BassVoice.h"
#include "engine/GrainEngine.h"

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace
{
using testing_support::bitsOf;
using testing_support::setPlain;

// The engines' switches set together for a scope, back on at its end.
struct LayerShortcuts
{
    explicit LayerShortcuts (bool on)
    {
        AsterismEngine::blockShortcuts = GrainEngine::blockShortcuts = BassVoice::blockShortcuts = on;
    }
    ~LayerShortcuts() { AsterismEngine::blockShortcuts = GrainEngine::blockShortcuts = BassVoice::blockShortcuts = true; }
};

// Block sizes of a session: one size throughout, or a pattern that repeats.
struct BlockPattern
{
    const char* name;
    std::vector<int> sizes;
    int size (int block) const { return sizes[(size_t) block % sizes.size()]; }
};

const std::vector<BlockPattern>& blockPatterns()
{
    static const std::vector<BlockPattern> patterns {
        { "16", { 16 } }, { "1", { 1 } }, { "100", { 100 } }, { "128", { 128 } }, { "1000", { 1000 } },
        { "varying", { 16, 1, 37, 128, 3, 200, 64, 1000, 5, 2, 100 } },
    };
    return patterns;
}

// Where two recordings first part, or their common length.
size_t firstDifference (const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    return testing_support::firstDifference (a, b);
}

//==============================================================================
// The collision engine alone, in blocks: notes in every way (free, held for the step, a
// Euclidean gate, started between blocks, ADSR and plain voices that fade out inside runs), the
// field stopped and started, the instrument, release and rhythm moved between blocks, a reset,
// and reads of the voices at some block ends (which bring a run that goes on to the ticks).
struct AsterismRecord
{
    std::vector<uint32_t> output;   // left and right of every sample
    std::vector<uint32_t> state;    // per block: voices counted, notes, and at some ends the amplitudes
    int mostVoices = 0;
    uint64_t notes = 0;
};

AsterismRecord renderAsterism (const BlockPattern& pattern, bool shortcuts)
{
    const LayerShortcuts scope (shortcuts);
    auto engine = std::make_unique<AsterismEngine>();
    engine->prepare (48000.0);
    engine->reset (11);
    AsterismEngine::Settings s;
    s.gain = 0.8f;
    s.active = true;
    s.balls = 8;
    s.rotation = 400.0f;
    s.bounce = 100.0f;
    s.swarm = 2.0f;
    s.gravity = 60.0f;
    s.orbRelease = 3.0f;

    AsterismRecord record;
    const int total = 48000 * 3;
    const int stepSamples = 6000;
    int n = 0;
    bool wasReset = false;
    for (int block = 0; n < total; ++block)
    {
        // Settings move at the block's start, as the processor moves them.
        const double seconds = n / 48000.0;
        s.instrument = seconds < 0.7 ? 2 : 11;
        s.orbRelease = seconds < 1.0 ? 3.0f : (seconds < 1.6 ? 0.06f : 6.0f);
        s.active = ! (seconds > 1.9 && seconds < 2.1);
        s.rhythmic = seconds > 2.2 && seconds < 2.6;
        s.euclid = seconds > 2.4 && seconds < 2.6;
        s.orbAdsr = seconds > 2.6 && seconds < 2.8;
        if (n >= 57600 && ! wasReset)
        {
            record.notes += engine->notesStarted;
            engine->reset (29);
            wasReset = true;
        }

        // Notes started from outside between blocks, as a test or a host of the engine may.
        if (n % 5000 < pattern.size (block))
            engine->trigger (block % AsterismEngine::maxBalls, s, 0.5f, block % 3);

        const int size = std::min (pattern.size (block), total - n);
        engine->beginBlock (size);
        for (int i = 0; i < size; ++i, ++n)
        {
            s.stepIndex = n / stepSamples;
            s.stepTick = n > 0 && n % stepSamples == 0;
            s.euclidHit = s.euclid && AsterismEngine::euclideanHit (s.stepIndex, 8, 5, 0);
            float l, r;
            engine->tick (l, r, s);
            record.output.push_back (bitsOf (l));
            record.output.push_back (bitsOf (r));
        }
        record.state.push_back ((uint32_t) engine->activeVoices());
        record.state.push_back ((uint32_t) engine->notesStarted);
        record.mostVoices = std::max (record.mostVoices, engine->activeVoices());
        if (block % 97 == 13)
            for (int v = 0; v < AsterismEngine::numVoices; v += 5)
                record.state.push_back (bitsOf (engine->voiceAmplitude (v, v % AsterismEngine::numModes)));
    }
    record.notes += engine->notesStarted;
    return record;
}

//==============================================================================
// The bass alone: a pattern held for stretches and moved (its switch, its steps, only its
// intervals, values outside their ranges), the generated line stepping through it.
std::vector<uint32_t> renderBass (const BlockPattern& pattern, bool shortcuts)
{
    const LayerShortcuts scope (shortcuts);
    BassVoice bass;
    bass.prepare (48000.0);
    bass.configure (0, 0, 0, 30.0f, 5.0f, 200.0f);
    bass.setTimbre (0.4f, 1);

    struct Pattern
    {
        bool on;
        int steps[BassVoice::patternSlots], intervals[BassVoice::patternSlots];
    };
    const Pattern patterns[] = {
        { true, { 1, 2, 0, 3, 1, 4, 2, 1 }, { 0, 1, 2, 3, 4, 5, 6, 0 } },
        { true, { 1, 2, 0, 3, 1, 4, 2, 1 }, { 2, 1, 0, 3, 6, 5, 4, 0 } },   // the intervals alone
        { false, { 1, 2, 0, 3, 1, 4, 2, 1 }, { 2, 1, 0, 3, 6, 5, 4, 0 } },  // the switch alone
        { true, { 9, -3, 1, 3, 1, 7, 2, 1 }, { -4, 1, 12, 3, 6, 5, 4, 0 } }, // clamped into range
        { true, { 4, 4, 1, 3, 1, 4, 2, 1 }, { 0, 1, 6, 3, 6, 5, 4, 0 } },   // clamped, the same again
    };

    std::vector<uint32_t> output;
    const int total = 48000 * 4;
    const double beatsPerSample = 2.0 / 48000.0;
    int n = 0;
    for (int block = 0; n < total; ++block)
    {
        const auto& p = patterns[(n / 30000) % std::size (patterns)];
        bass.setPattern (p.on, p.steps, p.intervals);
        const int size = std::min (pattern.size (block), total - n);
        for (int i = 0; i < size; ++i, ++n)
        {
            const double beats = (n + 1) * beatsPerSample;
            bass.generatedNote ((n / 24000) % 7, (n / 60000) % 3, (n / 18000) % 2 == 1, 2, 0, beats, true);
            const float voice = bass.synthesise (true, false);
            const auto out = bass.present ({ voice, voice });
            output.push_back (bitsOf (out.left));
            output.push_back ((uint32_t) bass.note);
        }
    }
    return output;
}

//==============================================================================
// The whole processor: a factory preset (or the default patch) with every layer sounding, the
// grains' density and size, the collision field's instrument, release and particles and the
// bass pattern moved mid-session. Recorded: the output, and per block the published grain
// positions and the counts of sounding grains and collision voices.
struct ProcessorRecord
{
    std::vector<uint32_t> output;
    std::vector<uint32_t> published;
};

ProcessorRecord renderProcessor (int preset, const BlockPattern& pattern, double seconds, bool shortcuts)
{
    const LayerShortcuts scope (shortcuts);
    auto processor = testing_support::playingProcessor (preset, true);
    auto& p = *processor;
    setPlain (p, "grainOn", 1.0f);
    setPlain (p, "drone", 1.0f);
    setPlain (p, "orbOn", 1.0f);
    setPlain (p, "orbVolume", 0.9f);
    setPlain (p, "balls", 6.0f);
    setPlain (p, "bassLevel", 0.8f);
    setPlain (p, "bassPattern", 1.0f);
    p.prepareToPlay (48000.0, 1000);

    ProcessorRecord record;
    juce::AudioBuffer<float> storage (juce::jmax (2, p.getTotalNumInputChannels()), 1000);
    juce::MidiBuffer midi;
    const int total = (int) (seconds * 48000.0);
    const auto at = [total] (double fraction) { return (int) (fraction * total); };
    bool moved[5] {};
    const auto once = [&] (int k, int n, double fraction) { return n >= at (fraction) && ! moved[k] ? (moved[k] = true) : false; };
    int n = 0;
    for (int block = 0; n < total; ++block)
    {
        if (once (0, n, 0.2))
        {
            setPlain (p, "density", 60.0f);
            setPlain (p, "size", 900.0f);
        }
        if (once (1, n, 0.35))
        {
            setPlain (p, "orbRelease", 0.08f);
            setPlain (p, "balls", 8.0f);
        }
        if (once (2, n, 0.5))
            setPlain (p, "bassPattern", 0.0f);
        if (once (3, n, 0.65))
        {
            setPlain (p, "orbRelease", 6.0f);
            setPlain (p, "shape", 10.0f);
            setPlain (p, "bassPattern", 1.0f);
        }
        if (once (4, n, 0.8))
            setPlain (p, "orbOn", 0.0f);

        const int size = std::min (pattern.size (block), total - n);
        juce::AudioBuffer<float> buffer (storage.getArrayOfWritePointers(), storage.getNumChannels(), size);
        buffer.clear();
        midi.clear();
        p.processBlock (buffer, midi);
        for (int i = 0; i < size; ++i)
        {
            record.output.push_back (bitsOf (buffer.getSample (0, i)));
            record.output.push_back (bitsOf (buffer.getSample (1, i)));
        }
        record.published.push_back ((uint32_t) p.activeGrains.load());
        record.published.push_back ((uint32_t) p.asterismVoices.load());
        for (const auto& position : p.grainPositions)
            record.published.push_back (bitsOf (position.load()));
        n += size;
    }
    return record;
}
}

TEST (LayerRuns, CollisionVoicesRunningOnPastBlockEndsKeepEveryBit)
{
    for (const auto& pattern : blockPatterns())
    {
        SCOPED_TRACE (pattern.name);
        const auto plain = renderAsterism (pattern, false);
        const auto shortcut = renderAsterism (pattern, true);
        EXPECT_EQ (firstDifference (plain.output, shortcut.output), plain.output.size()) << "output, left and right by turns";
        EXPECT_EQ (firstDifference (plain.state, shortcut.state), plain.state.size()) << "voices, notes and amplitudes";
        EXPECT_GT (plain.notes, 25u);
        EXPECT_GT (plain.mostVoices, 6);
    }
}

TEST (LayerRuns, BassPatternHeldOrMovedKeepsEveryBit)
{
    for (const auto& pattern : blockPatterns())
    {
        SCOPED_TRACE (pattern.name);
        const auto plain = renderBass (pattern, false);
        const auto shortcut = renderBass (pattern, true);
        EXPECT_EQ (firstDifference (plain, shortcut), plain.size()) << "output and note by turns";
    }
}

TEST (LayerRuns, PublishedGrainPositionsEightAtATimeKeepEveryBit)
{
    // Slots from the sample and from the live ring, with holes where grains ended, read for
    // fewer positions than sound, for more, and for a count that is no multiple of eight.
    auto engine = std::make_unique<GrainEngine>();
    engine->prepare (48000.0);
    std::vector<float> left (48000 * 2), right;
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = 0.3f * (float) ((i * 7919) % 1000) / 1000.0f;
    right = left;
    engine->exchangeSample (left, right, 44100.0);
    GrainEngine::Settings s;
    s.density = 900.0f;
    s.size = 60.0f;
    s.scatter = 0.9f;
    const int counts[] = { 32, 5, 13, 64, 256 };
    int checked = 0, mostSounding = 0;
    for (int n = 0; n < 48000; ++n)
    {
        s.liveInput = (n / 1500) % 2 == 1;
        s.size = n < 24000 ? 60.0f : 20.0f + (float) ((n / 700) % 5) * 30.0f;
        const float in = 0.2f * (float) ((n * 31) % 97) / 97.0f;
        float l, r;
        engine->tick (in, in, l, r, s);
        if (n % 257 != 0)
            continue;
        for (const int count : counts)
        {
            std::vector<float> plain ((size_t) count, 7.0f), shortcut ((size_t) count, 9.0f);
            GrainEngine::blockShortcuts = false;
            const int plainSounding = engine->grainPositions (plain.data(), count);
            GrainEngine::blockShortcuts = true;
            const int sounding = engine->grainPositions (shortcut.data(), count);
            ASSERT_EQ (sounding, plainSounding) << "sample " << n << ", count " << count;
            for (int i = 0; i < count; ++i)
                ASSERT_EQ (bitsOf (shortcut[(size_t) i]), bitsOf (plain[(size_t) i])) << "sample " << n << ", count " << count << ", entry " << i;
            mostSounding = std::max (mostSounding, sounding);
            ++checked;
        }
    }
    EXPECT_GT (mostSounding, 40);
    EXPECT_GT (checked, 500);
}

TEST (LayerRuns, ProcessorKeepsEveryBitWithTheLayerShortcuts)
{
    const int presets[] = { 3, 40, 101, -1 };
    for (const int preset : presets)
        for (const auto& pattern : blockPatterns())
        {
            SCOPED_TRACE (std::string (preset < 0 ? "default patch" : "preset " + std::to_string (preset)) + ", block " + pattern.name);
            const double seconds = pattern.sizes.size() == 1 && pattern.sizes[0] == 1 ? 1.0 : 2.5;
            const auto plain = renderProcessor (preset, pattern, seconds, false);
            const auto shortcut = renderProcessor (preset, pattern, seconds, true);
            EXPECT_EQ (firstDifference (plain.output, shortcut.output), plain.output.size()) << "output, left and right by turns";
            EXPECT_EQ (firstDifference (plain.published, shortcut.published), plain.published.size()) << "counts and grain positions";
            double energy = 0.0;
            for (const uint32_t bits : plain.output)
            {
                float v;
                std::memcpy (&v, &bits, sizeof (v));
                energy += (double) v * v;
            }
            EXPECT_GT (energy / (double) plain.output.size(), 1.0e-7) << "the session sounds";
        }
}
