// Designer runtimes that work out a block's positions, widths, warps and pans ahead, whose
// advances wait for their next reader, and voice renderers that take the runtime's worked-out
// rows instead of stepping its values again. A runtime alone keeps the bits of stepping every
// value every sample, read at any samples; sessions through the real processor render the same
// bits, and leave every runtime in the same state after every block, as the path that advances
// every awake runtime every sample and steps each run's values itself. Factory presets and the designer stress patch, blocks of many sizes, designer
// settings moved between blocks (positions, widths, warps, pans, levels, the scan), modulation
// moving widths and warps every block, and grain and bass notes changing inside blocks.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/DesignerRuns.h"
#include "engine/SilenceShortcuts.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <iterator>

namespace
{
using testing_support::bitsOf;
using testing_support::setPlain;
using SD = SynthDesigner;

// The stress patch's designer layers: four SUPERSAWs a fifth apart on every layer, dense grains,
// the impact voices busy, the pad, bass and both atmospheres on, the scan running.
void stressPatch (OrvelProcessor& p)
{
    for (auto [id, value] : { std::pair { "grainOn", 1.0f }, { "density", 80.0f }, { "size", 2000.0f }, { "orbOn", 1.0f },
                              { "balls", 8.0f }, { "probability", 1.0f }, { "orbRelease", 6.0f }, { "rotation", 100.0f },
                              { "padOn", 1.0f }, { "padVolume", 0.8f }, { "bassLevel", 1.0f }, { "textureOn", 1.0f },
                              { "textureBOn", 1.0f }, { "textureVolume", 0.8f }, { "textureType", 35.0f },
                              { "textureTypeB", 35.0f }, { "textureBlend", 0.5f } })
        setPlain (p, id, value);
    for (int layer = 0; layer < SD::numLayers; ++layer)
    {
        for (int osc = 0; osc < SD::numOscillators; ++osc)
        {
            const auto* ids = SD::oscIds[layer][osc];
            setPlain (p, ids[SD::fieldShape], (float) SD::supersaw);
            setPlain (p, ids[SD::fieldLevel], 0.5f);
            setPlain (p, ids[SD::fieldTune], (float) (osc * 7 % 12));
        }
        setPlain (p, SD::motionIds[layer][1], 0.5f);
        setPlain (p, OrvelProcessor::designPreviousIds[1][layer], (float) SD::designerValues[layer]);
    }
}

struct Session
{
    std::vector<uint32_t> bits;  // the output, then after each block every runtime's values
    int deferredBlocks = 0;      // awake runtimes left to their readers, summed over the blocks
    double energy = 0.0;
};

// Each runtime's values the voices read and the scan phase that moves them.
void keepRuntimes (const OrvelProcessor& p, std::vector<uint32_t>& bits)
{
    for (const auto& r : p.designerRuntimes)
    {
        const auto* floats = &r.current[0].shape;
        for (size_t f = 0; f < SD::numOscillators * sizeof (SD::Oscillator) / sizeof (float); ++f)
            bits.push_back (bitsOf (floats[f]));
        for (float position : r.modulatedPosition)
            bits.push_back (bitsOf (position));
        for (float v : { r.motionPhase, r.motionDepth, r.mix })
            bits.push_back (bitsOf (v));
    }
}

// Preset `preset` (the stress patch for -1), two seconds in blocks of `sizes` in turn.
Session render (int preset, const std::vector<int>& sizes, bool ahead)
{
    DesignerRuns::deferred = ahead;
    DesignerRuns::sharedRows = ahead;
    auto processor = testing_support::playingProcessor (preset, true);
    auto& p = *processor;
    if (preset < 0)
        stressPatch (p);
    // The bass plays the notes of MIDI channel 2; the others move the grains' pitch.
    setPlain (p, "bassMode", 1.0f);
    setPlain (p, "bassChannel", 2.0f);
    p.prepareToPlay (48000.0, 1024);

    Session session;
    juce::MidiBuffer midi;
    constexpr int length = 2 * 48000;
    int rendered = 0;
    for (int b = 0; rendered < length; ++b)
    {
        const int n = std::min (sizes[(size_t) b % sizes.size()], length - rendered);
        const auto passes = [&] (double seconds) { return rendered <= (int) (seconds * 48000.0) && (int) (seconds * 48000.0) < rendered + n; };
        if (passes (0.3))
        {
            // New targets: a position, a width and a warp on the pad's oscillators, a pan on the
            // atmosphere, the bass's level, a deeper scan on the Asterism's layer.
            setPlain (p, SD::oscIds[2][0][SD::fieldPosition], 0.9f);
            setPlain (p, SD::oscIds[2][1][SD::fieldWidth], 0.2f);
            setPlain (p, SD::oscIds[2][2][SD::fieldWarp], 0.8f);
            setPlain (p, SD::oscIds[4][0][SD::fieldPan], -0.6f);
            setPlain (p, SD::oscIds[3][1][SD::fieldLevel], 0.1f);
            setPlain (p, SD::motionIds[1][1], 0.9f);
        }
        if (passes (0.6))
        {
            // Shapes that read what moves: a WAVETABLE scanning, a PULSE and a WAVEFOLD under
            // LFOs that move their width and warp every block.
            setPlain (p, SD::oscIds[2][0][SD::fieldShape], (float) SD::wavetable);
            setPlain (p, SD::oscIds[0][0][SD::fieldShape], (float) SD::pulse);
            setPlain (p, SD::oscIds[4][0][SD::fieldShape], (float) SD::wavefold);
            setPlain (p, SD::motionIds[2][1], 0.6f);
            const int routes[][2] = { { 0, 77 }, { 1, 75 }, { 2, 55 } };  // grains width, atmosphere A warp, pad position
            for (int r = 0; r < 3; ++r)
            {
                setPlain (p, OrvelProcessor::lfoIds[r][0], 2.0f + (float) r);
                setPlain (p, OrvelProcessor::lfoIds[r][2], (float) routes[r][1]);
                setPlain (p, OrvelProcessor::lfoIds[r][3], 0.6f);
            }
        }
        if (passes (1.2))
        {
            // The scan stops on one layer and the modulation on another; pans glide back.
            setPlain (p, SD::motionIds[2][1], 0.0f);
            setPlain (p, OrvelProcessor::lfoIds[1][3], 0.0f);
            setPlain (p, SD::oscIds[4][0][SD::fieldPan], 0.4f);
            setPlain (p, SD::oscIds[3][1][SD::fieldLevel], 0.7f);
        }
        if (passes (1.6))
            setPlain (p, SD::motionIds[2][1], 0.4f);

        juce::AudioBuffer<float> buffer (juce::jmax (2, p.getTotalNumInputChannels()), n);
        buffer.clear();
        midi.clear();
        // Notes inside the block: every tenth of a second a grain note and a bass note change,
        // part way through it where it is long enough.
        for (int k = 0; k < n; ++k)
        {
            const int at = rendered + k;
            if (at % 4800 != 2400)
                continue;
            const int step = at / 4800;
            midi.addEvent (juce::MidiMessage::noteOn (1, 55 + (step * 5) % 12, (juce::uint8) 100), k);
            midi.addEvent (juce::MidiMessage::noteOff (2, 36 + ((step + 11) * 7) % 12), k);
            midi.addEvent (juce::MidiMessage::noteOn (2, 36 + (step * 7) % 12, (juce::uint8) 100), k);
        }
        p.processBlock (buffer, midi);
        for (int k = 0; k < n; ++k)
            for (int ch = 0; ch < 2; ++ch)
            {
                const float v = buffer.getSample (ch, k);
                session.bits.push_back (bitsOf (v));
                session.energy += (double) v * v;
            }
        for (int i = 0; i < p.numDesignerAwake; ++i)
            session.deferredBlocks += p.designerRuntimes[p.designerAwake[i]].deferred ? 1 : 0;
        keepRuntimes (p, session.bits);
        rendered += n;
    }
    DesignerRuns::deferred = true;
    DesignerRuns::sharedRows = true;
    SilenceShortcuts::enabled = true;
    return session;
}
}

TEST (DesignerAhead, DeferredRuntimesAndSharedRowsKeepEveryBit)
{
    struct Case
    {
        int preset;  // -1: the designer stress patch
        std::vector<int> sizes;
    };
    const std::vector<std::vector<int>> patterns = { { 16 }, { 1 }, { 100 }, { 128 }, { 1000 }, { 128, 37, 333, 16, 512, 1, 1024, 64 } };
    std::vector<Case> cases;
    for (int preset : { 3, 94, 96, -1 })
        for (const auto& sizes : patterns)
            cases.push_back ({ preset, sizes });

    for (const auto& c : cases)
    {
        std::string name = (c.preset < 0 ? std::string ("stress patch") : "preset " + std::to_string (c.preset)) + ", blocks";
        for (int size : c.sizes)
            name += " " + std::to_string (size);
        SCOPED_TRACE (name);
        const auto plain = render (c.preset, c.sizes, false);
        const auto ahead = render (c.preset, c.sizes, true);
        EXPECT_EQ (plain.deferredBlocks, 0);
        EXPECT_GT (ahead.deferredBlocks, 0) << "some runtime waits for its readers";
        EXPECT_GT (ahead.energy / (double) ahead.bits.size(), 1.0e-7) << "the session sounds";
        ASSERT_EQ (ahead.bits.size(), plain.bits.size());
        EXPECT_EQ (testing_support::firstDifference (ahead.bits, plain.bits), plain.bits.size());
    }
}

namespace
{
// The state the voices read; `wholeBlock` also the values no voice reads (a width without PULSE,
// a warp without WAVEFOLD or FM), which a runtime may take a block's steps of at once.
bool sameState (const SD::Runtime& a, const SD::Runtime& b, bool wholeBlock = false)
{
    for (int i = 0; i < SD::numOscillators; ++i)
    {
        SD::Oscillator x = a.current[i], y = b.current[i];
        if (! wholeBlock && x.shape != (float) SD::pulse)
            x.width = y.width = 0.0f;
        if (! wholeBlock && x.shape != (float) SD::wavefold && x.shape != (float) SD::fm)
            x.warp = y.warp = 0.0f;
        if (std::memcmp (&x, &y, sizeof (x)) != 0)
            return false;
    }
    return std::memcmp (a.modulatedPosition, b.modulatedPosition, sizeof (a.modulatedPosition)) == 0
           && std::memcmp (&a.motionPhase, &b.motionPhase, sizeof (float)) == 0 && std::memcmp (&a.mix, &b.mix, sizeof (float)) == 0
           && std::memcmp (&a.motionDepth, &b.motionDepth, sizeof (float)) == 0;
}

// A PULSE, a WAVEFOLD, an FM and a WAVETABLE: each reads one of the values that glide.
SD::Settings morphing()
{
    SD::Settings s;
    s.enabled = true;
    s.motionDepth = 0.5f;
    s.motionRate = 0.8f;
    const int shapes[4] = { SD::pulse, SD::wavefold, SD::fm, SD::wavetable };
    for (int i = 0; i < SD::numOscillators; ++i)
    {
        auto& o = s.oscillators[i];
        o.shape = shapes[i];
        o.level = 0.3f;
        o.position = 0.2f + 0.2f * (float) i;
        o.width = 0.3f;
        o.warp = 0.4f;
        o.pan = -0.5f + 0.3f * (float) i;
    }
    return s;
}
}

// A runtime whose widths, warps, pans and positions get new targets every block (as modulation
// gives them) works the block out ahead; one read only at scattered samples, through its clock,
// stands where one advanced every sample stands: both keep the bits of stepping every value
// every sample without shortcuts.
TEST (DesignerAhead, WorkedAheadAndDeferredRuntimesKeepTheBitsOfEachStep)
{
    struct Case
    {
        const char* name;
        std::function<void (SD::Settings&, int)> change;
        bool worksAhead = true;  // false: too much moves, every sample steps on its own
    };
    const Case cases[] = {
        { "widths and warps move every block",
          [] (SD::Settings& s, int b)
          {
              s.oscillators[0].width = 0.2f + 0.05f * (float) (b % 7);
              s.oscillators[1].warp = 0.9f - 0.07f * (float) (b % 5);
              s.oscillators[2].warp = 0.1f * (float) (b % 4);
          } },
        { "positions, widths and pans move, the scan stops and starts",
          [] (SD::Settings& s, int b)
          {
              s.oscillators[3].position = 0.5f + 0.4f * (float) ((b * 3) % 5 - 2) / 2.0f;
              s.oscillators[0].width = b % 2 == 0 ? 0.3f : 0.7f;
              s.oscillators[1].pan = b >= 6 ? 0.8f : -0.2f;
              s.oscillators[3].pan = (float) (b % 3) * 0.3f - 0.3f;
              s.motionDepth = b >= 8 && b < 12 ? 0.0f : 0.5f;
          } },
        { "every width, warp and pan moves, a level fades",
          [] (SD::Settings& s, int b)
          {
              for (auto& o : s.oscillators)
              {
                  o.width = 0.2f + 0.03f * (float) b;
                  o.warp = 0.8f - 0.03f * (float) b;
                  o.pan = b % 2 == 0 ? 0.5f : -0.5f;
              }
              s.oscillators[2].level = b >= 10 ? 0.0f : 0.3f;
          },
          false },
    };
    const int blocks[] = { 128, 37, 1, 64, 333, 5, 256, 31, 128, 2, 100, 300, 128, 17, 1000, 128, 3, 64 };
    // The samples a reader asks for the deferred runtime, each block: a few, none, or every one.
    const int readEvery[] = { 7, 1000000, 1, 33 };

    const bool shortcuts = SilenceShortcuts::enabled;
    for (const auto& c : cases)
    {
        SD::Runtime plain, ahead, deferred;
        int valuesAhead = 0;  // samples the runtime took from rows of widths, warps or pans
        int clock = -1;
        for (auto* r : { &plain, &ahead, &deferred })
        {
            r->prepare (48000.0);
            r->configure (morphing());
            r->settle();
        }
        deferred.clock = &clock;
        auto s = morphing();
        for (int b = 0; b < (int) std::size (blocks); ++b)
        {
            c.change (s, b);
            SilenceShortcuts::enabled = false;
            plain.configure (s);
            SilenceShortcuts::enabled = true;
            ahead.configure (s);
            const bool held = ahead.holdsStill (blocks[b]);
            deferred.clockAt = -1;
            deferred.deferred = false;
            deferred.configure (s);
            const bool deferredHeld = deferred.holdsStill (blocks[b]);
            deferred.deferred = ! deferredHeld;
            const int every = readEvery[b % std::size (readEvery)];
            for (clock = 0; clock < blocks[b]; ++clock)
            {
                SilenceShortcuts::enabled = false;
                plain.advance();
                SilenceShortcuts::enabled = true;
                if (! held)
                    ahead.advance();
                valuesAhead += ahead.aheadValueCount > 0 && ahead.aheadAt < ahead.aheadCount ? 1 : 0;
                ASSERT_TRUE (sameState (ahead, plain)) << c.name << ", block " << b << " sample " << clock;
                if (clock % every == every - 1)
                {
                    deferred.catchUp();
                    ASSERT_TRUE (sameState (deferred, plain)) << c.name << ", deferred, block " << b << " sample " << clock;
                }
            }
            clock = blocks[b] - 1;
            deferred.catchUp();
            ASSERT_TRUE (sameState (ahead, plain, true)) << c.name << ", end of block " << b;
            ASSERT_TRUE (sameState (deferred, plain, true)) << c.name << ", deferred, end of block " << b;
        }
        if (c.worksAhead)
            EXPECT_GT (valuesAhead, 500) << c.name;
    }
    SilenceShortcuts::enabled = shortcuts;
}

// The impact voices' envelopes, eight slots at a time where many sound, keep the bits of the
// slot-by-slot step: attacks short and long, one-shot releases and ADSR envelopes through their
// decay, hold and release, slots taken over while they sound, the pool full and draining.
TEST (DesignerAhead, ImpactEnvelopesTogetherKeepTheBitsOfEachSlot)
{
    SD::Settings settings;
    settings.enabled = true;
    settings.oscillators[0].shape = SD::saw;
    settings.oscillators[0].level = 0.8f;
    SD::Runtime runtime;
    runtime.prepare (48000.0);
    runtime.configure (settings);
    runtime.settle();

    SD::Impacts::Envelope envelopes[4];
    envelopes[0].releaseSeconds = 0.3f;
    envelopes[1].attackMs = 40.0f;
    envelopes[1].releaseSeconds = 0.05f;
    envelopes[2] = { 5.0f, 30.0f, 0.4f, 20.0f, 0.2f, true };
    envelopes[3] = { 0.0f, 200.0f, 0.0f, 0.0f, 0.0f, true };

    const auto render = [&] (bool together)
    {
        SilenceShortcuts::enabled = together;
        SD::Impacts pool;
        pool.sampleRate = 48000.0f;
        pool.clear();
        std::vector<uint32_t> bits;
        int mostSounding = 0;
        for (int n = 0; n < 96000; ++n)
        {
            // Dense notes for the first second, then the pool drains.
            if (n < 48000 && n % 613 == 0)
            {
                const int k = n / 613;
                pool.start (40 + (k * 7) % 30, 0.5f + 0.1f * (float) (k % 5), envelopes[k % 4]);
            }
            const auto out = pool.render (runtime, n % 128, 128);
            bits.push_back (bitsOf (out.left));
            bits.push_back (bitsOf (out.right));
            for (const auto& slot : pool.slots)
                bits.push_back (bitsOf (slot.level));
            mostSounding = std::max (mostSounding, __builtin_popcount ((unsigned) pool.soundingSlots));
        }
        SilenceShortcuts::enabled = true;
        EXPECT_GE (mostSounding, 12) << "the pool fills";
        return bits;
    };
    const auto slotBySlot = render (false);
    const auto together = render (true);
    ASSERT_EQ (together.size(), slotBySlot.size());
    EXPECT_EQ (testing_support::firstDifference (together, slotBySlot), slotBySlot.size());
}
