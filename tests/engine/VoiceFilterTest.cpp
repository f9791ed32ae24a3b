/*
 * Checks the voice filter against three kinds of reference: its own complex `response`, levels and
 * slopes worked out by hand, and a plain filter that steps everything. Settings written in braces
 * run in the order mode, cutoff, resonance, drive, mix, with mode 0 as off. Each test prepares a
 * filter, sets it and then feeds it sample by sample, since glides, fades and states carry over
 * from one tick to the next. The last test also drives the run entry, which works in place, and
 * compares bits where the earlier response tests allow a tolerance.
 */
#include "engine/VoiceFilter.h"

#include "PlainVoiceFilter.h"
#include "SignalProbe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace
{
constexpr double rate = 48000.0;

// The tone is made for the fixed 48000 Hz above and starts at phase zero, so it suits only filters
// prepared at that rate.
std::vector<float> sine (double frequency, size_t length, float amplitude = 1.0f)
{
    std::vector<float> x (length);
    for (size_t n = 0; n < length; ++n)
        x[n] = amplitude * (float) std::sin (2.0 * SignalProbe::pi * frequency * (double) n / rate);
    return x;
}

// The right channel gets the negated input, so a left output that picked up anything from the
// right would show it; equal inputs could hide such a mix-up. The filter keeps its state
// afterwards.
std::vector<float> runLeft (VoiceFilter& filter, const std::vector<float>& x)
{
    std::vector<float> y (x.size());
    for (size_t n = 0; n < x.size(); ++n)
        y[n] = filter.tick ({ x[n], -x[n] }).left;
    return y;
}
}

// The editor draws `response`; the sound must match it in gain and phase.
TEST (VoiceFilter, MeasuredResponseMatchesResponseForEveryMode)
{
    // Each case carries its own sample rate. Drive is 0 in all of them, because a saturated output
    // has no single gain and phase to compare with.
    struct Case { VoiceFilter::Settings settings; double rate; };
    const Case cases[] = {
        { { 1, 1000.0f, 0.0f, 0.0f, 1.0f }, rate }, { { 2, 1000.0f, 0.3f, 0.0f, 1.0f }, rate },
        { { 3, 1000.0f, 0.6f, 0.0f, 1.0f }, rate }, { { 4, 1000.0f, 0.0f, 0.0f, 1.0f }, rate },
        { { 5, 1000.0f, 0.8f, 0.0f, 1.0f }, rate }, { { 6, 1000.0f, 0.2f, 0.0f, 1.0f }, rate },
        { { 1, 3000.0f, 1.0f, 0.0f, 0.5f }, rate },      // blend and full resonance
        { { 1, 20000.0f, 0.5f, 0.0f, 1.0f }, 44100.0 },  // cutoff limited by the warp to 19845 Hz
        { { 4, 20000.0f, 0.5f, 0.0f, 1.0f }, 44100.0 },
    };
    const double frequencies[] = { 100.0, 450.0, 1000.0, 2500.0, 9000.0, 19000.0 };

    for (const auto& c : cases)
        for (double f : frequencies)
        {
            VoiceFilter filter;
            filter.prepare (c.rate);
            filter.setSettings (c.settings);
            std::vector<float> x (96000);
            // Built here and not with `sine`, which is fixed at 48000 Hz: the 44100 Hz cases need
            // the tone at their own rate.
            for (size_t n = 0; n < x.size(); ++n)
                x[n] = (float) std::sin (2.0 * SignalProbe::pi * f * (double) n / c.rate);
            const auto y = runLeft (filter, x);  // the mode cross-fade settles in the first half
            const auto measured = SignalProbe::phasorOf (y, f, c.rate, 48000);
            const auto expected = VoiceFilter::response (c.settings, f, c.rate);
            // The distance between complex values catches errors of gain and phase at once. At a
            // gain of 1 the limit is 0.007, about 0.4 degrees of phase; where the response nears
            // zero, the fixed 0.002 keeps the limit from vanishing.
            EXPECT_LT (std::abs (measured - expected), 0.002 + 0.005 * std::abs (expected))
                << "mode " << c.settings.mode << " cutoff " << c.settings.cutoff << " at " << f << " Hz: measured "
                << measured << " expected " << expected;
        }
}

TEST (VoiceFilter, ResponseEdgeValues)
{
    VoiceFilter::Settings band { 5, 1000.0f, 0.7f, 0.0f, 1.0f };
    EXPECT_NEAR (std::abs (VoiceFilter::response (band, 1000.0, rate) - 1.0), 0.0, 1e-9);
    VoiceFilter::Settings notch { 6, 1000.0f, 0.7f, 0.0f, 1.0f };
    EXPECT_NEAR (std::abs (VoiceFilter::response (notch, 1000.0, rate)), 0.0, 1e-9);
    // Far above a 200 Hz cutoff the low pass gives next to nothing, so at a mix of 0.5 what
    // remains is the dry half.
    VoiceFilter::Settings halfLow { 1, 200.0f, 0.0f, 0.0f, 0.5f };
    EXPECT_NEAR (std::abs (VoiceFilter::response (halfLow, 23000.0, rate)), 0.5, 0.01);
    EXPECT_EQ (VoiceFilter::response ({}, 5000.0, rate), std::complex<double> (1.0, 0.0));
}

TEST (VoiceFilter, OffFromTheStartAndUnpreparedAreBitExact)
{
    SignalProbe::Noise noise;
    VoiceFilter prepared, unprepared;
    prepared.prepare (rate);
    // Mode 0 must win over full resonance and 12 dB of drive, either of which would change the
    // samples if the filter ran. The other filter never gets `prepare` and must still pass its
    // input through.
    prepared.setSettings ({ 0, 500.0f, 1.0f, 12.0f, 1.0f });
    for (int n = 0; n < 10000; ++n)
    {
        const StereoSample x { noise.next(), noise.next() };
        const auto a = prepared.tick (x);
        const auto b = unprepared.tick (x);
        ASSERT_EQ (a.left, x.left);
        ASSERT_EQ (a.right, x.right);
        ASSERT_EQ (b.left, x.left);
        ASSERT_EQ (b.right, x.right);
    }
}

// Low pass and high pass at the cutoff are half a turn apart: a hard switch would jump.
TEST (VoiceFilter, ModeChangeCrossFadesWithoutAStep)
{
    VoiceFilter filter;
    filter.prepare (rate);
    filter.setSettings ({ 1, 1000.0f, 0.0f, 0.0f, 1.0f });
    const auto x = sine (1000.0, 48000 + 4800);
    std::vector<float> y (x.size());
    for (size_t n = 0; n < x.size(); ++n)
    {
        // A cycle is 48 samples, so a steady tone moves at most 2 pi / 48, about 0.13 of its
        // amplitude, per sample. A hard switch between opposite phases could jump by up to twice
        // the amplitude.
        if (n == 48000)
            filter.setSettings ({ 3, 1000.0f, 0.0f, 0.0f, 1.0f });
        y[n] = filter.tick ({ x[n], x[n] }).left;
    }

    float steadySlope = 0.0f, switchSlope = 0.0f;
    for (size_t n = 47000; n < 48000; ++n)
        steadySlope = std::max (steadySlope, std::abs (y[n] - y[n - 1]));
    // Starts at the switch itself, so the step from the last sample of the old mode to the first
    // of the fade is counted.
    for (size_t n = 48000; n < y.size(); ++n)
        switchSlope = std::max (switchSlope, std::abs (y[n] - y[n - 1]));
    EXPECT_LT (switchSlope, steadySlope * 1.05f);

    // Both modes sound during the fade: 10 ms in, the level dips well below either one's.
    const double midLevel = SignalProbe::rms (y, 48000 + 400, 48000 + 500);
    // The two outputs are in opposite phase and cancel while both sound. A switch that was hard,
    // or already over by then, would leave the level near full and fail here.
    EXPECT_LT (midLevel, 0.5 * SignalProbe::rms (y, 47000, 48000));
}

// Switching to "off" fades out, then the states clear: switching back starts from rest.
TEST (VoiceFilter, FadeToOffClearsStates)
{
    // The two settings differ only in the mode, so the mode fade is all that moves when one
    // replaces the other.
    const VoiceFilter::Settings low { 1, 700.0f, 0.9f, 6.0f, 1.0f };
    const VoiceFilter::Settings off { 0, 700.0f, 0.9f, 6.0f, 1.0f };
    SignalProbe::Noise noise;

    VoiceFilter used;
    used.prepare (rate);
    used.setSettings (low);
    for (int n = 0; n < 4800; ++n)
        used.tick ({ noise.next(), noise.next() });
    used.setSettings (off);
    int firstExact = -1;
    for (int n = 0; n < 48000; ++n)
    {
        const StereoSample x { noise.next(), noise.next() };
        const auto y = used.tick (x);
        if (firstExact < 0 && y.left == x.left && y.right == x.right)
            firstExact = n;
        // From the first exact sample on, the left output must stay exact, so a chance match in
        // the middle of the fade fails at a later sample.
        if (firstExact >= 0)
        {
            ASSERT_EQ (y.left, x.left) << n;
        }
    }
    // If the output never became exact, `firstExact` is still -1 and this line fails, though the
    // next would pass.
    EXPECT_GT (firstExact, 480);    // not before 10 ms
    EXPECT_LT (firstExact, 24000);  // done within half a second

    VoiceFilter fresh;
    fresh.prepare (rate);
    fresh.setSettings (off);
    // One tick while off, so that for both filters the low pass comes as a change from a running
    // off state. After that, any state left in `used` would show as a differing sample.
    fresh.tick ({});
    used.setSettings (low);
    fresh.setSettings (low);
    for (int n = 0; n < 4800; ++n)
    {
        const StereoSample x { noise.next(), noise.next() };
        const auto a = used.tick (x);
        const auto b = fresh.tick (x);
        ASSERT_EQ (a.left, b.left) << n;
        ASSERT_EQ (a.right, b.right) << n;
    }
}

TEST (VoiceFilter, DriveSaturatesAtTwelveDecibels)
{
    VoiceFilter filter;
    filter.prepare (rate);
    filter.setSettings ({ 1, 20000.0f, 0.0f, 12.0f, 1.0f });
    // The amplitude of 10 is raised by 12 dB, a factor of 3.98107, to about 40, deep into
    // saturation. A ceiling of 1 with the same factor taken out again leaves 1 / 3.98107, about
    // 0.251. The 100 Hz tone lies far below the cutoff, so the low pass barely touches that level.
    const auto y = runLeft (filter, sine (100.0, 24000, 10.0f));
    float peak = 0.0f;
    for (size_t n = 12000; n < y.size(); ++n)
        peak = std::max (peak, std::abs (y[n]));
    EXPECT_NEAR (peak, 1.0f / 3.98107f, 0.01f);
}

// The filter steps only what still moves (held glides, settled mode weights, stereo and stages in
// vector lanes), and its run entry works the glides and the drive out ahead of the filtering loop:
// sample by sample and in runs of odd lengths (one longer than its stretch), every output bit must
// stay that of the plain filter stepping everything.
TEST (VoiceFilter, KeepsThePlainFiltersBits)
{
    using Settings = VoiceFilter::Settings;
    struct Case
    {
        const char* name;
        // Gets the settings of the block before, so a case can change one field and keep the rest.
        std::function<Settings (int block, Settings)> settingsAt;  // called at each block start
        float amplitude;
        // With -1 for both, no block is silent, since none is at once at least -1 and below -1.
        int silentFrom, silentTo;  // input 0 over these blocks: the states decay to exact zeros
        int blocks = 1600;
    };
    uint32_t dice = 99;
    // A xorshift generator with a fixed start, so every run draws the same settings. Its state
    // must not be zero, or it would stay zero.
    const auto roll = [&dice] (int sides)
    {
        dice ^= dice << 13;
        dice ^= dice >> 17;
        dice ^= dice << 5;
        return (int) (dice % (uint32_t) sides);
    };
    // Each setting flips every 300 blocks (0.8 s), but at different times: mix at block 100, drive
    // at 200, resonance at 250, cutoff at 300. The gaps of 50 or 100 blocks let one glide land
    // before the next starts.
    const auto glidesStepping = [] (int mode)
    {
        return [mode] (int b, Settings) {
            return Settings { mode, (b / 300) % 2 ? 3000.0f : 400.0f, ((b + 50) / 300) % 2 ? 0.8f : 0.2f,
                              ((b + 100) / 300) % 2 ? 9.0f : 0.0f, ((b + 200) / 300) % 2 ? 0.6f : 1.0f };
        };
    };
    const Case cases[] = {
        { "driven low pass 24 held", [] (int, Settings) { return Settings { 2, 20000.0f, 1.0f, 12.0f, 1.0f }; }, 4.0f, -1, -1 },
        { "cutoff and resonance moving every block", [] (int b, Settings) {
              return Settings { 2, 300.0f + 40.0f * (float) (b % 200), 0.3f + 0.002f * (float) (b % 300), 6.0f, 1.0f }; }, 1.0f, -1, -1 },
        { "every mode in turn, off between, blend moving", [] (int b, Settings) {
              const int step = b / 90;  // about a quarter second each
              return Settings { step % 8 == 7 ? 0 : step % 7, 900.0f, 0.6f, (float) (step % 3) * 4.0f, step % 2 ? 0.4f : 1.0f }; },
          2.0f, -1, -1 },
        { "drive switched, silence between", [] (int b, Settings) {
              return Settings { 4, 2500.0f, 0.9f, (b / 120) % 2 ? 12.0f : 0.0f, 0.5f }; }, 3.0f, 400, 800 },
        { "settings changed at random", [&roll] (int, Settings s) {
              // Five of the forty sides change something, so about one block in eight moves a
              // setting and the others let the glides run on.
              switch (roll (40))
              {
                  case 0: s.mode = roll (VoiceFilter::numModes); break;
                  case 1: s.cutoff = 20.0f + (float) roll (20000); break;
                  case 2: s.resonance = (float) roll (11) / 10.0f; break;
                  case 3: s.drive = (float) roll (13); break;
                  case 4: s.mix = (float) roll (5) / 4.0f; break;
                  default: break;
              }
              return s; }, 2.0f, 1000, 1300 },
        // One mode held from the start, so its weights settle; then each glide moves and lands.
        { "low pass 24 held, its glides stepping in turn", glidesStepping (2), 2.0f, -1, -1, 2400 },
        { "band pass held, its glides stepping in turn", glidesStepping (5), 2.0f, -1, -1, 2400 },
        // Held about 1.2 s, a mode's weights settle (the others fade to exact zeros) and only its
        // own term blends; the silence falls inside the first mode's settled stretch.
        { "every mode held until its weights settle", [] (int b, Settings) {
              // 460 blocks last about 1.23 s. The 2800 blocks go through modes 1 to 6 and return
              // to 1 at block 2760; the mix changes halfway through each mode.
              const int step = b / 460;
              return Settings { 1 + step % 6, 700.0f, 0.5f, step % 2 ? 5.0f : 0.0f, (b / 230) % 2 ? 0.7f : 1.0f }; },
          2.0f, 340, 440, 2800 },
    };

    // The lengths must add up to 128: samples left out would still hold the input when they are
    // compared.
    const int runLengths[] = { 1, 5, 77, 45 };  // one block of 128

    for (const auto& c : cases)
    {
        VoiceFilter filter, runs;
        PlainVoiceFilter plain;
        filter.prepare (48000.0);
        runs.prepare (48000.0);
        plain.prepare (48000.0);
        SignalProbe::Noise noise;
        noise.amplitude = c.amplitude;
        Settings settings;
        int mismatches = 0;
        // Stops after the first block with a mismatch, since later differences would mostly follow
        // from it.
        for (int block = 0; block < c.blocks && mismatches == 0; ++block)
        {
            settings = c.settingsAt (block, settings);
            filter.setSettings (settings);
            runs.setSettings (settings);
            plain.setSettings (settings);
            ASSERT_EQ (filter.isBypassed(), plain.isBypassed()) << c.name << " block " << block;
            ASSERT_EQ (runs.isBypassed(), plain.isBypassed()) << c.name << " block " << block;
            const bool silent = block >= c.silentFrom && block < c.silentTo;
            float left[128], right[128];
            StereoSample expected[128];
            for (int n = 0; n < 128; ++n)
            {
                const StereoSample x = silent ? StereoSample {} : StereoSample { noise.next(), noise.next() };
                left[n] = x.left;
                right[n] = x.right;
                const auto a = filter.tick (x);
                const auto b = expected[n] = plain.tick (x);
                // Comparing bytes tells 0 from -0, which == would not. The count rises only on a
                // difference, so just the first one is reported.
                if (std::memcmp (&a, &b, sizeof (a)) != 0 && mismatches++ == 0)
                    ADD_FAILURE() << c.name << ": block " << block << " sample " << n << ": " << a.left << ", " << a.right
                                  << " for " << b.left << ", " << b.right;
            }
            int start = 0;
            for (const int length : runLengths)
            {
                // Overwrites the input kept in `left` and `right` with the output, carrying the
                // filter's state from run to run and from block to block.
                runs.process (left + start, right + start, length);
                start += length;
            }
            for (int n = 0; n < 128; ++n)
                if ((std::memcmp (&left[n], &expected[n].left, sizeof (float)) != 0
                     || std::memcmp (&right[n], &expected[n].right, sizeof (float)) != 0)
                    && mismatches++ == 0)
                    ADD_FAILURE() << c.name << " in runs: block " << block << " sample " << n << ": " << left[n] << ", " << right[n]
                                  << " for " << expected[n].left << ", " << expected[n].right;
        }
    }
}
