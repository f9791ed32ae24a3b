// A designer runtime whose only motion is the slow scan and position glides works its next
// samples out at once. Every sample must keep the bits that stepping each value sample by
// sample gives: the scanned positions, the scan's phase and the gliding positions, through
// blocks of odd sizes, new targets every block, a depth that glides to 0 and back, a fade out
// and in, and stretches where the caller never tells the block's length.
#include <gtest/gtest.h>

#include "engine/SilenceShortcuts.h"
#include "engine/SynthDesigner.h"

#include <cstring>
#include <functional>
#include <iterator>

namespace
{
using SD = SynthDesigner;

// Two WAVETABLE oscillators whose scans reach past both ends, one gliding from SINE into
// WAVETABLE (a reader too) and a SAW that reads no position.
SD::Settings scanning (float depth, float rate)
{
    SD::Settings s;
    s.enabled = true;
    s.motionDepth = depth;
    s.motionRate = rate;
    const int shapes[4] = { SD::wavetable, SD::saw, SD::wavetable, SD::wavetable };
    const float positions[4] = { 0.93f, 0.5f, 0.04f, 0.45f };
    for (int i = 0; i < SD::numOscillators; ++i)
    {
        s.oscillators[i].shape = shapes[i];
        s.oscillators[i].position = positions[i];
        s.oscillators[i].level = 0.4f;
        s.oscillators[i].bank = i;
    }
    return s;
}

struct Case
{
    const char* name;
    SD::Settings settings;
    // Changes the settings before block b (every block is configured, as the callback does).
    std::function<void (SD::Settings&, int)> change;
    bool blockKnown = true;  // the caller tells the runtime the block's length
};

bool sameBits (const SD::Runtime& a, const SD::Runtime& b)
{
    return std::memcmp (a.current, b.current, sizeof (a.current)) == 0
           && std::memcmp (a.modulatedPosition, b.modulatedPosition, sizeof (a.modulatedPosition)) == 0
           && std::memcmp (&a.motionPhase, &b.motionPhase, sizeof (float)) == 0 && std::memcmp (&a.mix, &b.mix, sizeof (float)) == 0
           && std::memcmp (&a.motionDepth, &b.motionDepth, sizeof (float)) == 0;
}
}

TEST (DesignerScanAhead, SamplesWorkedOutAheadKeepTheBitsOfEachStep)
{
    const auto none = [] (SD::Settings&, int) {};
    const auto retarget = [] (SD::Settings& s, int b)
    {
        // A new position every block, as a modulation source gives it.
        s.oscillators[0].position = 0.5f + 0.45f * (float) ((b * 7) % 5 - 2) / 2.0f;
        s.oscillators[2].position = 0.1f * (float) (b % 3);
    };
    const Case cases[] = {
        { "scan", scanning (0.8f, 1.0f), none },
        { "scan, block length unknown", scanning (0.8f, 1.0f), none, false },
        { "positions glide under the scan", scanning (0.6f, 0.3f), retarget },
        { "positions glide without depth", scanning (0.0f, 0.3f), retarget },
        { "positions glide, block length unknown", scanning (0.5f, 0.7f), retarget, false },
        { "depth glides to 0 and back",
          scanning (0.7f, 1.0f),
          [] (SD::Settings& s, int b) { s.motionDepth = b >= 6 && b < 12 ? 0.0f : 0.7f; } },
        { "rate and shapes change",
          scanning (0.7f, 1.0f),
          [] (SD::Settings& s, int b)
          {
              s.motionRate = b >= 8 ? 0.05f : 1.0f;
              s.oscillators[1].shape = b >= 10 ? SD::wavetable : SD::saw;
              s.oscillators[3].level = b >= 14 ? 0.0f : 0.4f;
          } },
        { "fades out and in", scanning (0.7f, 1.0f), [] (SD::Settings& s, int b) { s.enabled = b < 5 || b >= 9; } },
    };
    const int blocks[] = { 128, 37, 1, 64, 333, 5, 32, 31, 128, 2, 100, 33, 128, 17, 256, 128, 3, 64, 128, 40 };

    const bool shortcuts = SilenceShortcuts::enabled;
    for (const auto& c : cases)
    {
        SD::Runtime ahead, plain;
        for (auto* r : { &ahead, &plain })
        {
            r->prepare (48000.0);
            r->configure (c.settings);
            r->settle();
        }
        auto s = c.settings;
        int n = 0;
        for (int b = 0; b < (int) std::size (blocks); ++b)
        {
            c.change (s, b);
            SilenceShortcuts::enabled = true;
            ahead.configure (s);
            const bool held = c.blockKnown && ahead.holdsStill (blocks[b]);
            SilenceShortcuts::enabled = false;
            plain.configure (s);
            for (int k = 0; k < blocks[b]; ++k, ++n)
            {
                SilenceShortcuts::enabled = false;
                plain.advance();
                if (held)
                    continue;
                SilenceShortcuts::enabled = true;
                ahead.advance();
                ASSERT_TRUE (sameBits (ahead, plain)) << c.name << ", block " << b << " sample " << k << " (" << n << ")";
            }
            ASSERT_TRUE (sameBits (ahead, plain)) << c.name << ", end of block " << b;
        }
    }
    SilenceShortcuts::enabled = shortcuts;
}
