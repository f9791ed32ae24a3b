// The impact voices' runs work their envelopes, residual and sums out to the run's end at once
// and only take a row each sample. The pool must return the same bits and leave every slot (its
// level, last output and counter), the residual and the sounding slots as the sample-by-sample
// envelopes do, after every sample: new notes inside runs, notes taken over, full pools, long
// attacks, ADSR holds and releases, callers that skip samples, and blocks of many lengths.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/DesignerRuns.h"

#include <functional>
#include <string>
#include <vector>

namespace
{
using testing_support::bitsOf;
using SD = SynthDesigner;

// A SUPERSAW and a scanned WAVETABLE: several reads per voice, positions moving within runs.
SD::Runtime impactRuntime()
{
    SD::Settings s;
    s.enabled = true;
    s.motionDepth = 0.4f;
    s.motionRate = 0.9f;
    s.oscillators[0].shape = SD::supersaw;
    s.oscillators[0].level = 0.6f;
    s.oscillators[1].shape = SD::wavetable;
    s.oscillators[1].level = 0.4f;
    s.oscillators[1].position = 0.3f;
    s.oscillators[1].pan = 0.4f;
    SD::Runtime r;
    r.prepare (48000.0);
    r.configure (s);
    r.settle();
    return r;
}

enum class Form { rowsAhead, envelopesEachSample, sampleBySample };

struct Case
{
    const char* name;
    int blockSamples;
    // The notes started before sample n's render (note, velocity, envelope index), in order.
    std::function<void (int n, SD::Impacts& pool, const SD::Impacts::Envelope* envelopes)> notes;
    int skipEvery = 0;  // > 0: every skipEvery-th sample is not rendered
};

std::vector<uint32_t> play (const Case& c, Form path)
{
    DesignerRuns::enabled = path != Form::sampleBySample;
    DesignerRuns::impactRows = path == Form::rowsAhead;
    const SD::Impacts::Envelope envelopes[] = {
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.25f, false },          // one-shot, exponential release
        { 3.0f, 20.0f, 0.5f, 15.0f, 0.1f, true },          // ADSR through decay, hold and release
        { 400.0f, 10.0f, 0.7f, 0.0f, 0.05f, true },        // a long attack
        { 0.0f, 200.0f, 0.0f, 0.0f, 0.0f, true },          // decays to nothing
    };
    auto runtime = impactRuntime();
    SD::Impacts pool;
    pool.sampleRate = 48000.0f;
    pool.clear();
    std::vector<uint32_t> bits;
    for (int n = 0; n < 24000; ++n)
    {
        // Sample n reads the runtime after n + 1 advances, as the processor's samples do.
        runtime.advance();
        c.notes (n, pool, envelopes);
        if (c.skipEvery > 0 && n % c.skipEvery == c.skipEvery - 1)
            continue;
        const auto out = pool.render (runtime, n % c.blockSamples, c.blockSamples);
        for (float v : { out.left, out.right, pool.residual.left, pool.residual.right })
            bits.push_back (bitsOf (v));
        bits.push_back ((uint32_t) pool.soundingSlots);
        for (const auto& slot : pool.slots)
        {
            for (float v : { slot.level, slot.lastOutput.left, slot.lastOutput.right })
                bits.push_back (bitsOf (v));
            bits.push_back ((uint32_t) slot.counter);
        }
    }
    DesignerRuns::enabled = true;
    DesignerRuns::impactRows = true;
    return bits;
}
}

TEST (DesignerImpactRows, RowsWorkedAheadKeepEverySampleAndEverySlot)
{
    const Case cases[] = {
        { "one note through its release", 128,
          [] (int n, SD::Impacts& pool, const SD::Impacts::Envelope* e) { if (n == 0) pool.start (52, 0.8f, e[0]); } },
        { "ADSR notes starting inside runs", 100,
          [] (int n, SD::Impacts& pool, const SD::Impacts::Envelope* e)
          {
              if (n % 1571 == 37)
                  pool.start (45 + n % 17, 0.6f, e[1 + (n / 1571) % 3]);
          } },
        { "a full pool draining, notes taken over and two in one sample", 128,
          [] (int n, SD::Impacts& pool, const SD::Impacts::Envelope* e)
          {
              if (n == 5)
                  for (int k = 0; k < 20; ++k)
                      pool.start (40 + k, 0.3f + 0.03f * (float) k, e[k % 4]);
              if (n == 700 || n == 701 || n == 9000)
              {
                  pool.start (70, 0.9f, e[0]);
                  pool.start (74, 0.5f, e[1]);
              }
          } },
        { "blocks of 37 and notes at their last samples", 37,
          [] (int n, SD::Impacts& pool, const SD::Impacts::Envelope* e)
          {
              if (n % 37 == 36 && n % 5 == 1)
                  pool.start (50 + n % 11, 0.7f, e[(n / 37) % 4]);
          } },
        { "a caller that skips samples", 64,
          [] (int n, SD::Impacts& pool, const SD::Impacts::Envelope* e)
          {
              if (n % 997 == 3)
                  pool.start (48 + n % 13, 0.5f, e[(n / 997) % 4]);
          },
          50 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto each = play (c, Form::envelopesEachSample);
        const auto ahead = play (c, Form::rowsAhead);
        const auto single = play (c, Form::sampleBySample);
        ASSERT_EQ (ahead.size(), each.size());
        ASSERT_EQ (single.size(), each.size());
        EXPECT_EQ (testing_support::firstDifference (ahead, each), each.size()) << "rows against each sample's envelopes";
        // A run's voices render to its end, so a skipped sample leaves their phases ahead of
        // the sample-by-sample ones: only an unbroken session renders alike.
        if (c.skipEvery == 0)
            EXPECT_EQ (testing_support::firstDifference (ahead, single), single.size()) << "rows against the sample-by-sample voices";
    }
}

// Through the real processor: presets whose Asterism layer plays the designer, blocks of many
// lengths, with the rows worked out ahead and without, the same output and the same pool after
// every block.
TEST (DesignerImpactRows, PresetSessionsKeepEveryBit)
{
    for (int preset : { 3, 96 })
        for (const auto& lengths : std::vector<std::vector<int>> { { 128 }, { 16 }, { 333, 1, 64, 1024 } })
        {
            SCOPED_TRACE ("preset " + std::to_string (preset) + ", blocks from " + std::to_string (lengths[0]));
            const auto session = [&] (bool rows)
            {
                DesignerRuns::impactRows = rows;
                auto processor = testing_support::playingProcessor (preset, true);
                processor->prepareToPlay (48000.0, 1024);
                std::vector<uint32_t> bits;
                int sounding = 0;
                testing_support::playSession (*processor, lengths, 3.0, bits, {}, {}, [&]
                {
                    const auto& pool = processor->impacts;
                    sounding += pool.soundingSlots != 0 ? 1 : 0;
                    bits.push_back ((uint32_t) pool.soundingSlots);
                    for (const auto& slot : pool.slots)
                        bits.push_back (bitsOf (slot.level));
                });
                DesignerRuns::impactRows = true;
                EXPECT_GT (sounding, 0) << "the impact voices play";
                return bits;
            };
            const auto each = session (false);
            const auto ahead = session (true);
            ASSERT_EQ (ahead.size(), each.size());
            EXPECT_EQ (testing_support::firstDifference (ahead, each), each.size());
        }
}
