// Shared helpers for tests that drive the real processor.
#pragma once

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "core/OrvelProcessor.h"
#include "engine/SilenceShortcuts.h"

namespace testing_support
{
// Renders `numBlocks` blocks of `blockSize` through processBlock, calling `inspect` on each.
inline void renderBlocks (OrvelProcessor& processor, int blockSize, int numBlocks,
                          const std::function<void (const juce::AudioBuffer<float>&)>& inspect = {})
{
    juce::AudioBuffer<float> buffer (juce::jmax (2, processor.getTotalNumInputChannels()), blockSize);
    juce::MidiBuffer midi;
    for (int b = 0; b < numBlocks; ++b)
    {
        buffer.clear();
        midi.clear();
        processor.processBlock (buffer, midi);
        if (inspect)
            inspect (buffer);
    }
}

// A float's bits, for comparisons that must hold exactly (-0 and NaN payloads included).
inline uint32_t bitsOf (float x)
{
    uint32_t b;
    std::memcpy (&b, &x, sizeof (b));
    return b;
}

// Where two runs of bits first part: the shorter one's length when it starts the other.
inline size_t firstDifference (const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i])
            return i;
    return a.size() == b.size() ? a.size() : std::min (a.size(), b.size());
}

// The second run holds every value of the first, bit for bit; else where they first part.
inline ::testing::AssertionResult sameBits (const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    const size_t differ = firstDifference (a, b);
    if (differ == a.size())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "first difference at value " << differ << " of " << a.size();
}

// A host transport a test moves by hand, without a parameter write.
struct HostTransport : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setPpqPosition (ppq);
        info.setIsPlaying (playing);
        return info;
    }
    double bpm = 120.0, ppq = 0.0;
    bool playing = false;
};

// The id of a field of a modulation route ("response" parameters).
inline const char* routeId (int route, int field)
{
    return OrvelProcessor::indexedId ("response", route, field);
}

// Sets a parameter to a value in its own units (a choice by index, a switch as 0 or 1).
inline void setPlain (OrvelProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    if (parameter == nullptr)
    {
        ADD_FAILURE() << "no parameter " << id;
        return;
    }
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// A parameter set, in its own units, at a time in a session (seconds).
struct TimedMove
{
    double at;
    const char* id;
    float value;
};

// Plays `seconds` at 48 kHz through processBlock (the processor prepared for the longest block),
// in blocks whose lengths are taken in turn from `lengths`, and appends the output's bits to
// `bits`, sample by sample, left then right. Before each block, the moves whose time falls in it
// are set and `before` may write the cleared block's input (the block starts at sample `done`);
// after it, `after` may read what the block published.
inline void playSession (OrvelProcessor& processor, const std::vector<int>& lengths, double seconds, std::vector<uint32_t>& bits,
                         const std::vector<TimedMove>& moves = {},
                         const std::function<void (juce::AudioBuffer<float>& block, int done)>& before = {},
                         const std::function<void()>& after = {})
{
    const int longest = *std::max_element (lengths.begin(), lengths.end());
    juce::AudioBuffer<float> buffer (juce::jmax (2, processor.getTotalNumInputChannels()), longest);
    juce::MidiBuffer midi;
    const int total = (int) (seconds * 48000.0);
    for (int b = 0, done = 0; done < total; ++b)
    {
        const int length = lengths[(size_t) b % lengths.size()];
        for (const auto& move : moves)
        {
            const auto at = (int) (move.at * 48000.0);
            if (done <= at && at < done + length)
                setPlain (processor, move.id, move.value);
        }
        buffer.setSize (buffer.getNumChannels(), length, false, false, true);
        buffer.clear();
        if (before)
            before (buffer, done);
        midi.clear();
        processor.processBlock (buffer, midi);
        for (int n = 0; n < length; ++n)
            for (int ch = 0; ch < 2; ++ch)
                bits.push_back (bitsOf (buffer.getSample (ch, n)));
        done += length;
        if (after)
            after();
    }
}

// A processor for a bit-for-bit session with the engine's shortcuts on or off: a factory preset
// (or the default patch for -1), playing. Prepare it after any further set-up.
inline std::unique_ptr<OrvelProcessor> playingProcessor (int preset, bool shortcuts)
{
    SilenceShortcuts::enabled = shortcuts;
    auto processor = std::make_unique<OrvelProcessor>();
    if (preset >= 0)
        processor->applyPreset (preset);
    setPlain (*processor, "playing", 1.0f);
    return processor;
}

// A parameter's live value in its own units.
inline float plainValue (OrvelProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            if (! std::isfinite (buffer.getSample (ch, n)))
                return false;
    return true;
}

#if JUCE_MODAL_LOOPS_PERMITTED  // the plug-in's own build, which some tests link, runs no modal loops
// Pumps the message loop so timers and async calls run.
inline void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Pumps the message loop until `done` holds or `limitMilliseconds` pass: a loaded machine may
// run a timer late, so a test waits for what the timer does rather than for a fixed time.
inline bool pumpMessagesUntil (const std::function<bool()>& done, int limitMilliseconds = 10000)
{
    const auto start = juce::Time::getMillisecondCounter();
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() - start > (juce::uint32) limitMilliseconds)
            return false;
        pumpMessages (10);
    }
    return true;
}
#endif

// Points HOME at a fresh folder for the test's lifetime, so application data lands in it.
class ScopedTemporaryHome
{
public:
    ScopedTemporaryHome()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("orvel-app-home-" + juce::Uuid().toString())) // unique across parallel tests
    {
        folder.createDirectory();
        if (const char* home = std::getenv ("HOME"))
            previousHome = home;
        if (const char* config = std::getenv ("XDG_CONFIG_HOME"))
            previousConfig = config;
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        unsetenv ("XDG_CONFIG_HOME");
    }

    ~ScopedTemporaryHome()
    {
        setenv ("HOME", previousHome.toRawUTF8(), 1);
        if (previousConfig.isNotEmpty())
            setenv ("XDG_CONFIG_HOME", previousConfig.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    juce::File settingsFile() const { return folder.getChildFile (".config/OrvelGrain/Audio Settings.xml"); }

    const juce::File folder;

private:
    juce::String previousHome, previousConfig;
};
// After a block, what the interface reads of the LFOs and routes (each LFO's value, then its
// route's) and each LFO's phase (low word, then high word), as bits: every later block's
// modulation follows from them.
constexpr size_t modulationWords = 12 + 12;
inline void noteModulationState (const OrvelProcessor& p, std::vector<uint32_t>& shown)
{
    for (int i = 0; i < 6; ++i)
    {
        shown.push_back (bitsOf (p.lfoValues[i].load()));
        shown.push_back (bitsOf (p.routeValues[i].load()));
    }
    for (double phase : p.modulation.phases)
    {
        uint64_t bits;
        std::memcpy (&bits, &phase, sizeof (bits));
        shown.push_back ((uint32_t) bits);
        shown.push_back ((uint32_t) (bits >> 32));
    }
}

// Two sessions give the same output bits (stereo at 48 kHz) and the same modulation after every
// block (noteModulationState); else where they first part.
inline void expectSameOutputAndModulation (const std::vector<uint32_t>& output, const std::vector<uint32_t>& shown,
                                           const std::vector<uint32_t>& expectedOutput, const std::vector<uint32_t>& expectedShown)
{
    ASSERT_EQ (output.size(), expectedOutput.size());
    const auto sample = firstDifference (output, expectedOutput);
    EXPECT_EQ (sample, expectedOutput.size()) << "first output difference at " << (double) (sample / 2) / 48000.0 << " s";
    ASSERT_EQ (shown.size(), expectedShown.size());
    const auto value = firstDifference (shown, expectedShown);
    const auto within = value % modulationWords;
    EXPECT_EQ (value, expectedShown.size()) << "first difference in block " << value / modulationWords << ", "
                                            << (within >= 12 ? "phase of LFO " : within % 2 ? "route " : "LFO ") << within % 12 / 2 + 1;
}
}
