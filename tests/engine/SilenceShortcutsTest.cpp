// Silence taken at once: a session that plays, falls silent until every tail has died and
// plays again renders the same bits, with the same engine state, whether the callback takes
// its known silence block by block or sample by sample.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/SilenceShortcuts.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <tuple>
#include <type_traits>
#include <vector>

namespace
{
using testing_support::setPlain;

struct Session
{
    std::vector<float> output;
    int idleGrainBlocks = 0, restedInsertBlocks = 0, restingMixBlocks = 0, restingAsterismBlocks = 0;
    int restingBassBlocks = 0, restingBedBlocks = 0;
    float liveRingSum = 0.0f;
    int64_t asterismStepBeforeWaking = 0;  // the rhythm step the resting collision engine last saw
};

Session render (bool shortcuts)
{
    SilenceShortcuts::enabled = shortcuts;
    auto processor = std::make_unique<OrvelProcessor>();
    setPlain (*processor, "playing", 1.0f);
    // Short tails, so that the echoes and the space come to rest well inside the silence.
    setPlain (*processor, "decay", 0.5f);
    setPlain (*processor, "feedback", 0.0f);
    setPlain (*processor, "shimmerFeedback", 0.0f);
    // The bass plays its pattern unheard; atmosphere A is a pitched type whose clock moves its note.
    setPlain (*processor, "bassPattern", 1.0f);
    setPlain (*processor, "padRelease", 0.5f);  // the pad closes for good well inside the silence
    setPlain (*processor, "padVolume", 0.8f);
    setPlain (*processor, "textureVolume", 0.8f);
    setPlain (*processor, "textureType", 32.0f);
    setPlain (*processor, "evolveTextureRateA", 1.0f);
    processor->prepareToPlay (48000.0, 128);

    Session session;
    const char* const layers[] = { "grainOn", "orbOn", "padOn", "textureOn", "textureBOn", "drumsOn" };
    juce::AudioBuffer<float> buffer (juce::jmax (2, processor->getTotalNumInputChannels()), 128);
    juce::MidiBuffer midi;
    constexpr int blocksPerSecond = 375;
    for (int b = 0; b < 30 * blocksPerSecond; ++b)
    {
        // Every layer plays for 2 s, all fall silent for 22 s, then the grains with tape hiss, the
        // pad, the atmosphere, the collision field and the bass (unheard until then) wake: each
        // resumes from the state its silence left.
        if (b == 2 * blocksPerSecond)
            for (auto* id : layers)
                setPlain (*processor, id, 0.0f);
        if (b == 24 * blocksPerSecond)
        {
            for (auto* id : { "grainOn", "padOn", "orbOn", "textureOn" })
                setPlain (*processor, id, 1.0f);
            setPlain (*processor, "hiss", 0.5f);  // the tape noise drawn through the silence is heard
        }
        if (b == 25 * blocksPerSecond)
            setPlain (*processor, "bassLevel", 0.8f);
        buffer.clear();
        midi.clear();
        processor->processBlock (buffer, midi);
        if (b == 24 * blocksPerSecond - 1)
            session.asterismStepBeforeWaking = processor->asterismEngine.stepIndex;
        session.idleGrainBlocks += processor->block.grainIdle ? 1 : 0;
        session.restedInsertBlocks += processor->block.grainFxRested ? 1 : 0;
        session.restingMixBlocks += processor->block.mixRests ? 1 : 0;
        session.restingAsterismBlocks += processor->block.asterismRests ? 1 : 0;
        session.restingBassBlocks += processor->bassRest.ready ? 1 : 0;
        session.restingBedBlocks += processor->bedBlock.mayRest && processor->padEngine.rests() ? 1 : 0;
        for (int n = 0; n < 128; ++n)
            for (int ch = 0; ch < 2; ++ch)
                session.output.push_back (buffer.getSample (ch, n));
    }
    for (float v : processor->grainEngine.liveLeft)
        session.liveRingSum += v;
    SilenceShortcuts::enabled = true;
    return session;
}

double meanSquare (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return sum / (double) (to - from);
}
}

TEST (SilenceShortcuts, SilenceTakenAtOnceKeepsEveryBit)
{
    const auto sampleBySample = render (false);
    const auto atOnce = render (true);

    // The shortcuts ran for most of the silence (and only there), and never without them.
    EXPECT_EQ (sampleBySample.idleGrainBlocks + sampleBySample.restingMixBlocks + sampleBySample.restingAsterismBlocks, 0);
    EXPECT_EQ (sampleBySample.restingBassBlocks + sampleBySample.restingBedBlocks, 0);
    EXPECT_GT (atOnce.restingBassBlocks, 20 * 375);
    EXPECT_LT (atOnce.restingBassBlocks, 25 * 375);
    EXPECT_GT (atOnce.restingBedBlocks, 12 * 375);  // the pad's and the atmosphere's releases ring out first
    EXPECT_LT (atOnce.restingBedBlocks, 20 * 375);
    EXPECT_GT (atOnce.restingAsterismBlocks, 18 * 375);  // its voices ring out first
    EXPECT_LT (atOnce.restingAsterismBlocks, 23 * 375);
    EXPECT_GT (atOnce.idleGrainBlocks, 20 * 375);
    EXPECT_GT (atOnce.restedInsertBlocks, 10 * 375);
    EXPECT_GT (atOnce.restingMixBlocks, 5 * 375);
    EXPECT_LT (atOnce.idleGrainBlocks, 23 * 375);

    // The session sounds before and after its silence.
    const size_t perSecond = 2 * 48000;
    EXPECT_GT (meanSquare (atOnce.output, 0, 2 * perSecond), 1.0e-6);
    EXPECT_GT (meanSquare (atOnce.output, 26 * perSecond, 30 * perSecond), 1.0e-6);
    EXPECT_EQ (meanSquare (atOnce.output, 23 * perSecond, 24 * perSecond), 0.0);

    ASSERT_EQ (atOnce.output.size(), sampleBySample.output.size());
    size_t firstDifference = atOnce.output.size();
    for (size_t i = 0; i < atOnce.output.size() && firstDifference == atOnce.output.size(); ++i)
        if (atOnce.output[i] != sampleBySample.output[i])
            firstDifference = i;
    EXPECT_EQ (firstDifference, atOnce.output.size()) << "first difference at " << firstDifference / 2 / 48000.0 << " s";
    EXPECT_EQ (atOnce.liveRingSum, sampleBySample.liveRingSum);
    EXPECT_EQ (atOnce.asterismStepBeforeWaking, sampleBySample.asterismStepBeforeWaking);
}

namespace
{
// A stop with its tails, a wait at rest, moves and notes while stopped, and a start again.
struct StopSession
{
    std::vector<float> output;
    int restingGlueBlocks = 0;
    double silentAfter = -1.0;   // seconds from the stop to the first exactly silent block of a silent run to the wait's end
};

StopSession renderStop (bool shortcuts, int blockSize)
{
    SilenceShortcuts::enabled = shortcuts;
    auto processor = std::make_unique<OrvelProcessor>();
    setPlain (*processor, "playing", 1.0f);
    setPlain (*processor, "decay", 0.5f);
    setPlain (*processor, "feedback", 0.0f);
    setPlain (*processor, "shimmerFeedback", 0.0f);
    setPlain (*processor, "bassChannel", 2.0f);
    processor->prepareToPlay (48000.0, blockSize);

    StopSession session;
    juce::AudioBuffer<float> buffer (juce::jmax (2, processor->getTotalNumInputChannels()), blockSize);
    juce::MidiBuffer midi;
    const int blocksPerSecond = 48000 / blockSize;
    const auto at = [&] (double seconds) { return (int) (seconds * blocksPerSecond); };
    int firstSilentBlock = -1;
    for (int b = 0; b < at (24.0); ++b)
    {
        midi.clear();
        if (b == at (2.0))
            setPlain (*processor, "playing", 0.0f);
        // Moves while stopped: a glide of the grains' position, the output gain, the key and the
        // tempo; then the bass played from MIDI sounds and rings out, the clock still stopped.
        if (b == at (16.0))
        {
            setPlain (*processor, "position", 0.8f);
            setPlain (*processor, "gain", 0.6f);
            setPlain (*processor, "root", 3.0f);
            setPlain (*processor, "tempo", 100.0f);
            setPlain (*processor, "bassMode", 1.0f);
            setPlain (*processor, "bassLevel", 0.8f);
        }
        if (b == at (17.0))
            midi.addEvent (juce::MidiMessage::noteOn (2, 40, (juce::uint8) 100), 7);
        if (b == at (17.5))
            midi.addEvent (juce::MidiMessage::noteOff (2, 40), blockSize / 2 + 1);
        // The pad, unheard since the start, closed its gate through the wait: heard now, it opens
        // from where that left it.
        if (b == at (21.0))
        {
            setPlain (*processor, "bassMode", 0.0f);
            setPlain (*processor, "playing", 1.0f);
            setPlain (*processor, "padVolume", 0.8f);
        }
        buffer.clear();
        processor->processBlock (buffer, midi);
        session.restingGlueBlocks += processor->block.glueRests ? 1 : 0;
        const bool silent = buffer.getMagnitude (0, 0, blockSize) == 0.0f && buffer.getMagnitude (1, 0, blockSize) == 0.0f;
        if (b >= at (2.0) && b < at (16.0))
            firstSilentBlock = silent ? (firstSilentBlock < 0 ? b : firstSilentBlock) : -1;
        for (int n = 0; n < blockSize; ++n)
            for (int ch = 0; ch < 2; ++ch)
                session.output.push_back (buffer.getSample (ch, n));
    }
    if (firstSilentBlock >= 0)
        session.silentAfter = (double) (firstSilentBlock - at (2.0)) / blocksPerSecond;
    SilenceShortcuts::enabled = true;
    return session;
}
}

// At the smallest and a usual block size: the stopped instrument falls to exact silence in the
// same time, the shortcuts take most of the stopped blocks, and every bit matches the full path,
// through moves and notes while stopped and the first blocks after the start.
TEST (SilenceShortcuts, StoppedBlocksKeepEveryBitAndFallSilent)
{
    double silentAfter[2] {};
    for (int size : { 16, 128 })
    {
        SCOPED_TRACE (size);
        const auto full = renderStop (false, size);
        const auto shortcut = renderStop (true, size);
        silentAfter[size == 128] = shortcut.silentAfter;

        EXPECT_EQ (full.restingGlueBlocks, 0);
        EXPECT_GT (shortcut.restingGlueBlocks, 15 * 48000 / size);
        EXPECT_GT (shortcut.silentAfter, 0.0);
        EXPECT_LT (shortcut.silentAfter, 12.0);

        const size_t perSecond = 2 * 48000;
        EXPECT_GT (meanSquare (shortcut.output, 17 * perSecond, 18 * perSecond), 1.0e-6);   // the MIDI bass while stopped
        EXPECT_GT (meanSquare (shortcut.output, 21 * perSecond, 22 * perSecond), 1.0e-6);   // started again

        ASSERT_EQ (shortcut.output.size(), full.output.size());
        size_t firstDifference = full.output.size();
        for (size_t i = 0; i < full.output.size() && firstDifference == full.output.size(); ++i)
            if (shortcut.output[i] != full.output[i])
                firstDifference = i;
        EXPECT_EQ (firstDifference, full.output.size()) << "first difference at " << firstDifference / 2 / 48000.0 << " s";
    }
    // Counted per sample, not per block: the same second at either size.
    EXPECT_NEAR (silentAfter[0], silentAfter[1], 128.0 / 48000.0);
}

namespace
{
// A host transport that plays and stops without a parameter write.
struct HostTransport : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (72.0);
        info.setPpqPosition ((double) samples / 48000.0 * 72.0 / 60.0);
        info.setIsPlaying (playing);
        return info;
    }
    int64_t samples = 0;
    bool playing = true;
};

// A session of writes of every kind: the interface, a host's automation, a modulated stretch, a
// scrub, a host transport's stop, a state restore, a preset, an edit undone, a stop and a start. Block stages
// that skip while nothing moved must render what they render when they always run.
struct WriterSession
{
    std::vector<float> output;
    bool settledAfterQuiet = false;  // a stage found nothing moved after a quiet stretch
};

WriterSession renderWriters (bool shortcuts)
{
    SilenceShortcuts::enabled = shortcuts;
    auto processor = std::make_unique<OrvelProcessor>();
    auto& p = *processor;
    setPlain (p, "playing", 1.0f);
    setPlain (p, "drumsOn", 1.0f);
    setPlain (p, "bassLevel", 0.8f);
    setPlain (p, "evolveOn", 1.0f);
    setPlain (p, "delay", 0.4f);
    p.prepareToPlay (48000.0, 128);

    HostTransport host;
    p.setPlayHead (&host);
    setPlain (p, "hostSync", 1.0f);

    WriterSession session;
    juce::AudioBuffer<float> buffer (juce::jmax (2, p.getTotalNumInputChannels()), 128);
    juce::MidiBuffer midi;
    juce::MemoryBlock saved;
    constexpr int blocksPerSecond = 375;
    const auto at = [] (double seconds) { return (int) (seconds * blocksPerSecond); };
    for (int b = 0; b < at (12.0); ++b)
    {
        if (b == at (0.5))
            p.getStateInformation (saved);
        if (b == at (1.0))
            setPlain (p, "padVolume", 0.3f);                  // the mixer
        if (b == at (1.5))
        {
            // A plug-in host's automation of the space's tail: the value, then the listeners.
            auto* room = p.parameterTable.parameter ("room");
            room->setValue (0.2f);
            room->sendValueChangedMessageToListeners (0.2f);
        }
        if (b == at (2.0))
        {
            // An LFO on the grain size and a route on the drum density: reads are not raw values.
            setPlain (p, OrvelProcessor::lfoIds[0][2], 2.0f);
            setPlain (p, OrvelProcessor::lfoIds[0][3], 0.5f);
            setPlain (p, OrvelProcessor::indexedId ("response", 0, 0), 3.0f);
            setPlain (p, OrvelProcessor::indexedId ("response", 0, 1), 30.0f);
            setPlain (p, OrvelProcessor::indexedId ("response", 0, 2), 0.6f);
        }
        if (b == at (1.7))
            p.scrubTarget = 0.3f;  // a scrub on the sample, held still, then let go
        if (b == at (1.9))
            p.scrubTarget = -1.0f;
        if (b == at (3.0))
        {
            setPlain (p, OrvelProcessor::lfoIds[0][3], 0.0f);
            setPlain (p, OrvelProcessor::indexedId ("response", 0, 2), 0.0f);
        }
        if (b == at (3.5))
        {
            setPlain (p, "rotation", 40.0f);     // the collision field
            setPlain (p, "progression", 5.0f);   // the harmony
            setPlain (p, "drumDecay", 0.9f);     // the drums
            setPlain (p, "evolvePad", 0.8f);     // the evolution
        }
        if (b == at (3.8) || b == at (4.2))
            host.playing = ! host.playing;  // the host stops and starts again
        if (b == at (4.5))
            p.setStateInformation (saved.getData(), (int) saved.getSize());
        // Nearly a second without a write since the restore: the master stage's key holds.
        if (b == at (5.5) - 1)
            session.settledAfterQuiet = ! p.stageMoved (OrvelProcessor::settledMaster, {});
        if (b == at (5.5))
        {
            p.applyPreset (7);
            setPlain (p, "playing", 1.0f);
        }
        if (b == at (6.5))
        {
            const OrvelProcessor::ScopedEdit edit (p, "Decay");
            setPlain (p, "decay", 2.0f);
            setPlain (p, "fxWidth", 0.3f);
        }
        if (b == at (7.5))
            p.undo();
        if (b == at (8.5))
            setPlain (p, "playing", 0.0f);
        if (b == at (10.0))
            setPlain (p, "playing", 1.0f);
        buffer.clear();
        midi.clear();
        p.processBlock (buffer, midi);
        host.samples += host.playing ? 128 : 0;
        for (int n = 0; n < 128; ++n)
            for (int ch = 0; ch < 2; ++ch)
                session.output.push_back (buffer.getSample (ch, n));
    }
    p.setPlayHead (nullptr);
    SilenceShortcuts::enabled = true;
    return session;
}
}

TEST (SilenceShortcuts, SettledStagesKeepEveryBitThroughEveryWriter)
{
    const auto full = renderWriters (false);
    const auto settled = renderWriters (true);
    EXPECT_FALSE (full.settledAfterQuiet);
    EXPECT_TRUE (settled.settledAfterQuiet);

    const size_t perSecond = 2 * 48000;
    EXPECT_GT (meanSquare (settled.output, 1 * perSecond, 2 * perSecond), 1.0e-6);
    EXPECT_GT (meanSquare (settled.output, 10 * perSecond, 12 * perSecond), 1.0e-6);

    ASSERT_EQ (settled.output.size(), full.output.size());
    size_t firstDifference = full.output.size();
    for (size_t i = 0; i < full.output.size() && firstDifference == full.output.size(); ++i)
        if (settled.output[i] != full.output[i])
            firstDifference = i;
    EXPECT_EQ (firstDifference, full.output.size()) << "first difference at " << firstDifference / 2 / 48000.0 << " s";
}

namespace
{
template <typename T>
std::vector<unsigned char> bytesOf (const T& x)
{
    static_assert (std::is_trivially_copyable_v<T>);
    std::vector<unsigned char> bytes (sizeof (T));
    std::memcpy (bytes.data(), &x, sizeof (T));
    return bytes;
}

template <typename T>
void restore (T& x, const std::vector<unsigned char>& bytes)
{
    std::memcpy (&x, bytes.data(), sizeof (T));
}

auto stateOf (const BassVoice& b)
{
    return std::make_tuple (b.phase, b.envelope, b.frequency, b.heldFrequency, b.targetFrequency, b.level, b.onSmooth,
                            b.toneSmooth, b.note, b.lastSlot, b.gateOpen, b.steady);
}
}

// Stopped with their tails finished, the heard bed and bass say before a block that they rest
// through it, and their rest calls take the whole block at once into exactly the state that
// rendering it leaves: a closed pad of a moving type still takes its timbre at the block's
// start, the texture's motion counts on, the bass's phase turns.
TEST (SilenceShortcuts, RestingBedAndBassTakeABlockAtOnce)
{
    for (int size : { 16, 128 })
    {
        SCOPED_TRACE (size);
        auto processor = std::make_unique<OrvelProcessor>();
        auto& p = *processor;
        setPlain (p, "playing", 1.0f);
        for (auto* id : { "padVolume", "textureVolume", "bassLevel" })
            setPlain (p, id, 0.8f);
        setPlain (p, "padType", 7.0f);
        setPlain (p, "padRelease", 0.1f);
        setPlain (p, "bassRelease", 10.0f);   // the heard bass falls silent soon after the stop
        setPlain (p, "textureMotion", 0.9f);
        p.prepareToPlay (48000.0, size);

        juce::AudioBuffer<float> buffer (juce::jmax (2, p.getTotalNumInputChannels()), size);
        juce::MidiBuffer midi;
        const int perSecond = 48000 / size;
        int bedBlocks = 0, bassBlocks = 0;
        for (int b = 0; b < 24 * perSecond; ++b)
        {
            if (b == 2 * perSecond)
                setPlain (p, "playing", 0.0f);
            // Asked before the block, once the stop has reached the settings.
            const bool bedRests = b > 2 * perSecond && p.bedRestsThroughBlock();
            const bool bassRests = b > 2 * perSecond && p.bassRestsThroughBlock();
            EXPECT_FALSE (b < 2 * perSecond && (p.bedRestsThroughBlock() || p.bassRestsThroughBlock())) << b;
            const auto pad = bytesOf (p.padEngine), atmosphereB = bytesOf (p.atmosphereBEngine);
            const auto bass = p.bass;
            buffer.clear();
            p.processBlock (buffer, midi);

            // As inside the callback, tiny values flush to zero.
            const juce::ScopedNoDenormals noDenormals;
            if (bedRests)
            {
                const auto rendered = bytesOf (p.padEngine), renderedB = bytesOf (p.atmosphereBEngine);
                restore (p.padEngine, pad);
                restore (p.atmosphereBEngine, atmosphereB);
                p.bedRestBlock (size);
                ASSERT_TRUE (bytesOf (p.padEngine) == rendered && bytesOf (p.atmosphereBEngine) == renderedB) << b;
                ++bedBlocks;
            }
            if (bassRests)
            {
                const auto rendered = stateOf (p.bass);
                p.bass = bass;
                p.bassRestBlock (size);
                ASSERT_TRUE (stateOf (p.bass) == rendered) << b;
                ++bassBlocks;
            }
        }
        EXPECT_GT (bedBlocks, 10 * perSecond);   // the atmosphere's gate closes for about ten seconds first
        EXPECT_GT (bassBlocks, 18 * perSecond);
    }
}

namespace
{
// A stopped session of everything that may reach a resting block: tails dying out, seconds of
// idle, a parameter moved, an audition and a waveform preview, live input, a take pressed while
// stopped, and the start again.
struct IdleSession
{
    std::vector<float> output;
    int restedBlocks = 0, restedFromStart = 0;
    std::vector<float> energies, masterGains;   // the glue's and the master's state after each block
    std::vector<float> glue;                    // the tape speed and the grains' position after each block
    float energiesAtStop = 0.0f;
    int restedWhileEnergiesFall = 0;
};

IdleSession renderIdle (bool shortcuts, int blockSize)
{
    SilenceShortcuts::enabled = shortcuts;
    auto processor = std::make_unique<OrvelProcessor>();
    auto& p = *processor;
    setPlain (p, "playing", 1.0f);
    setPlain (p, "decay", 0.5f);
    setPlain (p, "feedback", 0.0f);
    setPlain (p, "shimmerFeedback", 0.0f);
    setPlain (p, "evolveOn", 1.0f);      // the evolution's energies fall on through the stop
    setPlain (p, "evolvePad", 0.8f);
    setPlain (p, "evolveGrains", 0.8f);
    setPlain (p, "bassPattern", 1.0f);
    setPlain (p, "inputVolume", 0.5f);
    p.prepareToPlay (48000.0, blockSize);

    IdleSession session;
    juce::AudioBuffer<float> buffer (juce::jmax (2, p.getTotalNumInputChannels()), blockSize);
    juce::MidiBuffer midi;
    const double blocksPerSecond = 48000.0 / blockSize;
    const auto at = [&] (double seconds) { return (int) (seconds * blocksPerSecond); };
    int64_t inputSample = 0;
    for (int b = 0; b < at (24.0); ++b)
    {
        if (b == at (3.0))
        {
            setPlain (p, "playing", 0.0f);
            session.energiesAtStop = p.grainEnergySmooth + p.padEnergySmooth;
        }
        if (b == at (12.0))
            setPlain (p, "gain", 0.6f);   // the master gain glides through resting blocks
        if (b == at (13.0))
            p.beginPreview();
        if (b == at (14.0))
            p.revertPreview();
        if (b == at (14.5))
            EXPECT_TRUE (p.previewFactorySource (0).isEmpty());
        if (b == at (15.5))
            p.stopWaveformPreview();
        if (b == at (17.0))
            EXPECT_EQ (p.pressRecord(), OrvelProcessor::RecordResult::started);
        if (b == at (18.0))
            EXPECT_EQ (p.pressRecord(), OrvelProcessor::RecordResult::stopQueued);
        if (b == at (19.0))
            p.clearTake();   // as the interface closes a take whose tail has ended
        if (b == at (20.0))
        {
            setPlain (p, "playing", 1.0f);
            setPlain (p, "padVolume", 0.8f);   // heard now, the pad plays by the energy its rest left
        }
        buffer.clear();
        midi.clear();
        // Live input for half a second while stopped: the grains' ring and the input channel take it.
        if (b >= at (16.0) && b < at (16.5) && p.getTotalNumInputChannels() > 0)
            for (int n = 0; n < blockSize; ++n, ++inputSample)
                for (int ch = 0; ch < juce::jmin (2, p.getTotalNumInputChannels()); ++ch)
                    buffer.setSample (ch, n, 0.3f * (float) std::sin (0.05 * (double) inputSample));
        p.processBlock (buffer, midi);
        session.restedBlocks += p.block.restedSamples > 0 ? 1 : 0;
        session.restedFromStart += p.block.restedSamples == blockSize ? 1 : 0;
        session.glue.push_back (p.playbackSpeedValue);
        session.glue.push_back (p.grainPosition);
        session.energies.push_back (p.grainEnergySmooth);
        session.energies.push_back (p.padEnergySmooth);
        session.masterGains.push_back (p.masterGain);
        session.restedWhileEnergiesFall += p.block.restedSamples > 0 && p.grainEnergySmooth + p.padEnergySmooth > 0.0f ? 1 : 0;
        for (int n = 0; n < blockSize; ++n)
            for (int ch = 0; ch < 2; ++ch)
                session.output.push_back (buffer.getSample (ch, n));
    }
    SilenceShortcuts::enabled = true;
    return session;
}
}

// Resting blocks take their samples after the first at once, and a block after one that rested to
// its end with nothing moved since takes all of them: every bit as the full path renders it, at
// the smallest, a usual and an uneven block size.
TEST (SilenceShortcuts, RestingBlocksKeepEveryBitThroughAStoppedSession)
{
    for (int size : { 16, 128, 333 })
    {
        SCOPED_TRACE (size);
        const auto full = renderIdle (false, size);
        const auto rested = renderIdle (true, size);
        const int perSecond = 48000 / size;
        EXPECT_EQ (full.restedBlocks, 0);
        EXPECT_GT (rested.energiesAtStop, 0.01f);
        EXPECT_GT (rested.restedWhileEnergiesFall, perSecond);
        EXPECT_GT (rested.restedBlocks, 5 * perSecond);
        EXPECT_LT (rested.restedBlocks, 17 * perSecond);
        EXPECT_EQ (full.restedFromStart, 0);
        EXPECT_GT (rested.restedFromStart, 4 * perSecond);

        const size_t samplesPerSecond = 2 * 48000;
        EXPECT_GT (meanSquare (rested.output, 16 * samplesPerSecond + 4800, 16 * samplesPerSecond + 48000), 1.0e-6);  // the live input
        EXPECT_GT (meanSquare (rested.output, 21 * samplesPerSecond, 23 * samplesPerSecond), 1.0e-6);                  // started again

        EXPECT_TRUE (rested.energies == full.energies);
        EXPECT_TRUE (rested.masterGains == full.masterGains);
        EXPECT_TRUE (rested.glue == full.glue);
        ASSERT_EQ (rested.output.size(), full.output.size());
        size_t firstDifference = full.output.size();
        for (size_t i = 0; i < full.output.size() && firstDifference == full.output.size(); ++i)
            if (rested.output[i] != full.output[i])
                firstDifference = i;
        EXPECT_EQ (firstDifference, full.output.size()) << "first difference at " << firstDifference / 2 / 48000.0 << " s";
    }
}
