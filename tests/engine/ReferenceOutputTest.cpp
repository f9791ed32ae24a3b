// The engines keep their sound: scripted sessions (sound, silence long enough for every tail
// to die, sound again; glides, mode changes, solos, sends) through each engine, compared with
// stored recordings of the plainly written engines.
#include "engine/GrainEngine.h"
#include "engine/SpaceReverb.h"
#include "engine/StereoMixer.h"
#include "engine/TextureFX.h"

#include "EffectSettings.h"
#include "ReferenceRecording.h"
#include "SignalProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr double twoPi = 6.283185307179586;
constexpr int blockSize = 128;

// Rounding only: reordered sums and vector arithmetic, carried through feedback.
constexpr float tolerance = 2.0e-6f;

// Half-open, so spans that share an edge never both claim a sample: 2.0 s belongs to the span from
// 2.0 to 2.5, not to the one from 1.0 to 2.0.
bool within (double t, double from, double to) { return t >= from && t < to; }

// Smoothed noise inside the given spans (seconds), exact zeros outside them.
struct Bursts
{
    explicit Bursts (std::vector<std::pair<double, double>> burstSpans) : spans (std::move (burstSpans)) {}

    std::vector<std::pair<double, double>> spans;
    SignalProbe::Noise noise;
    float smooth = 0.0f;
    float amplitude = 0.5f;

    // A one-pole smoother runs over the noise inside a span and is reset outside it, so a burst
    // starts afresh and not from the level where the last one ended. Noise is drawn once per call,
    // and just inside spans, so the sequence depends on the calls: call it once for each n, in
    // order, or the bursts change and the stored recording no longer matches.
    float next (int n)
    {
        const double t = n / rate;
        for (const auto& span : spans)
            if (within (t, span.first, span.second))
            {
                smooth += (noise.next() - smooth) * 0.3f;
                return smooth * amplitude;
            }
        smooth = 0.0f;
        return 0.0f;
    }
};

float sineAt (double hz, int n, float amplitude = 0.5f)
{
    return amplitude * (float) std::sin (twoPi * hz * n / rate);
}

void installSample (GrainEngine& engine, double sampleRate, double seconds, uint32_t seed)
{
    // The frame count is truncated: 3 s at 44100 Hz gives 132300 frames. `right` takes its size
    // from `left`, so `left` has to be declared first.
    std::vector<float> left ((size_t) (sampleRate * seconds)), right (left.size());
    SignalProbe::Noise noise;
    noise.state = seed;
    for (size_t i = 0; i < left.size(); ++i)
    {
        const double t = (double) i / sampleRate;
        const float n = noise.next();
        left[i] = (float) (0.4 * std::sin (twoPi * 220.0 * t) + 0.2 * std::sin (twoPi * 331.0 * t)) + 0.05f * n;
        // The noise is subtracted here and added on the left, and the partials differ too, so
        // swapped channels would show in the output.
        right[i] = (float) (0.4 * std::sin (twoPi * 221.5 * t) + 0.2 * std::sin (twoPi * 442.0 * t)) - 0.05f * n;
    }
    engine.exchangeSample (left, right, sampleRate);
}
}

namespace
{
// `inBlocks`: the session's blocks announced, so the grains render ahead wherever they may.
ReferenceRecording grainSession (bool inBlocks)
{
    auto engine = std::make_unique<GrainEngine>();
    engine->prepare (rate);
    engine->reseed (99);
    installSample (*engine, 44100.0, 3.0, 777);

    // One Settings object lasts the whole session and is never reset, so a phase inherits what it
    // does not set: pitch 7, scatter 0.5 and spread 1 from the phase at 1.0 s still hold at the
    // end.
    GrainEngine::Settings s;
    s.gain = 1.0f;
    s.envelope = 1;
    s.pitchScatter = 0.1f;

    ReferenceRecording recording ("grain-engine");
    const int total = (int) (4.0 * rate);
    for (int n = 0; n < total; ++n)
    {
        const double t = n / rate;
        // A phase begins at the first block start at or after its time: 2.5 s is sample 120000,
        // but the gate closes at 120064, the start of block 938.
        if (n % blockSize == 0)
        {
            // The announcement comes before this block's settings are written; those reach the
            // engine with the first tick of the block.
            if (inBlocks)
                engine->beginBlock (blockSize);
            s.speedHolds = inBlocks;  // the speed changes only between blocks
            if (within (t, 1.0, 2.0))
            {
                // A full pool of long grains, reversed, pitched and harmonised, slowing down.
                s.density = 100.0f;
                s.size = 2000.0f;
                s.reverse = 0.3f;
                s.spread = 1.0f;
                s.scatter = 0.5f;
                s.envelope = 3;
                s.pitch = 7.0f;
                s.pitchScatter = 2.0f;
                s.harmonic = true;
                s.root = 2;
                s.scale = 1;
                s.velocity = 0.7f;
                // Falls from 1.0 to about 0.127 at sample 95872, the last block start before 2.0
                // s.
                s.speed = (float) (1.0 - 0.875 * (t - 1.0));
            }
            else if (within (t, 2.0, 2.5))
            {
                // A region of 66 frames: every grain wraps and cross-fades at its loop seam.
                s.speed = 1.0f;
                // 0.0005 of the 132300 installed frames is about 66. The trims stay this narrow,
                // through the closed gate as well, until the phase at 3.0 s opens them again.
                s.trimStart = 0.5f;
                s.trimEnd = 0.5005f;
                s.size = 200.0f;
                s.density = 60.0f;
                s.envelope = 2;
                s.harmonic = false;
                s.rangeOn = true;
                s.rangeLow = 60;
                s.rangeHigh = 72;
                s.reverse = 0.5f;
            }
            else if (within (t, 2.5, 3.0))
            {
                s.gate = false;
            }
            else if (within (t, 3.0, 3.5))
            {
                s.gate = true;
                s.liveInput = true;
                s.density = 50.0f;
                s.size = 100.0f;
                s.envelope = 0;
                s.position = 0.3f;
                s.trimStart = 0.0f;
                s.trimEnd = 1.0f;
                s.rangeOn = false;
                s.reverse = 0.2f;
            }
        }
        // Sample 168000 lies 64 samples into a block that beginBlock has already announced as 128
        // long, so in the announced session the source and the settings change under a block that
        // is half played. The new source also differs in rate and length: 48000 frames after
        // 132300.
        if (n == (int) (3.5 * rate))
        {
            installSample (*engine, 48000.0, 1.0, 4242);
            s.liveInput = false;
            s.freeze = true;
            s.density = 30.0f;
            s.size = 500.0f;
            s.envelope = 1;
        }

        // The input sounds through the whole session, so liveInput is switched on and off with a
        // signal present.
        const float in = sineAt (330.0, n, 0.4f);
        float l = 0.0f, r = 0.0f;
        engine->tick (in, -0.5f * in, l, r, s);
        // Every 16th frame, left then right, makes 24000 values. To place a reported mismatch,
        // halve its index and multiply by 16: value 1001 is the right channel at frame 8000.
        if (n % 16 == 0)
        {
            recording.add (l);
            recording.add (r);
        }
    }
    return recording;
}
}

// Bit for bit: eight grains at a time or one by one, the grains are summed in slot order; and
// rendered ahead through announced blocks.
TEST (ReferenceOutput, GrainEngineKeepsItsSound)
{
    // The flag is static, shared by every engine in the process, so it is saved here and put back
    // after the loop. If it starts out false, both passes run with it false.
    const bool wide = GrainEngine::wideRendering;
    for (bool eightAtATime : { true, false })
    {
        GrainEngine::wideRendering = wide && eightAtATime;
        // With zero tolerance a value passes only if it compares equal to the stored one. A fatal
        // failure inside expectMatchesStored leaves that function but not this test, so the flag
        // is still restored below.
        grainSession (false).expectMatchesStored (0.0f);
    }
    GrainEngine::wideRendering = wide;
    // Runs with the flag as it was found. When recordings are being written, all three sessions
    // write the same file, and the values of this last one remain.
    grainSession (true).expectMatchesStored (0.0f);
}

TEST (ReferenceOutput, TextureUnitsKeepTheirSound)
{
    // The grain insert (tape, filter, EQ, compressor), the echo unit fed separate shimmer input,
    // the space-send unit (no shimmer input) and a unit with every section at its extreme.
    auto insert = std::make_unique<TextureFX> (TextureFX::Role::insert);
    auto echo = std::make_unique<TextureFX> (TextureFX::Role::send);
    auto spaceSend = std::make_unique<TextureFX> (TextureFX::Role::send);
    auto full = std::make_unique<TextureFX>();
    for (auto* unit : { insert.get(), echo.get(), spaceSend.get(), full.get() })
        unit->prepare (rate);
    insert->setSeed (42);
    spaceSend->setSeed (42);

    auto insertSettings = EffectSettings::insert();
    insertSettings.hiss = 0.2f;
    // Short feedback, so the tails die and the units fall silent between the bursts.
    auto sendSettings = EffectSettings::send();
    sendSettings.delay = 0.4f;
    sendSettings.feedback = 0.1f;
    sendSettings.shimmer = 0.6f;
    sendSettings.shimmerFeedback = 0.1f;
    sendSettings.delayTime = 300.0f;
    sendSettings.voice2 = 0.5f;
    const auto fullSettings = EffectSettings::extreme (TextureFX::Settings {}, 120.0f);

    Bursts input ({ { 0.0, 0.5 }, { 15.0, 15.5 } });
    // The middle burst spans the insert's two later switches, tape off at 2.7 s and compression at
    // 3.0 s, so both fall on sound and not on silence.
    Bursts insertInput ({ { 0.0, 1.0 }, { 2.6, 3.2 }, { 15.0, 15.4 } });
    ReferenceRecording recording ("texture-units");
    const int total = (int) (16.0 * rate);
    for (int n = 0; n < total; ++n)
    {
        const double t = n / rate;
        if (n % blockSize == 0)
        {
            // Settings persist from block to block, so a window needs to catch just one block
            // start. 0.1 s holds about 37 of them, and the later ones write the same values again.
            if (within (t, 0.5, 0.6))
            {
                insertSettings.hiss = 0.0f;
                insertSettings.bit8 = true;
                insertSettings.dropout = 0.8f;
                insertSettings.crinkle = 0.6f;
            }
            if (within (t, 1.0, 1.1))
                sendSettings.delayTime = 500.0f;
            if (within (t, 2.7, 2.8))
            {
                insertSettings.tapeOn = false;
                insertSettings.lowDb = 6.0f;
                insertSettings.highDb = -6.0f;
            }
            if (within (t, 3.0, 3.1))
            {
                insertSettings.tapeOn = true;
                insertSettings.compression = 1.0f;
                insertSettings.threshold = -30.0f;
            }
            if (within (t, 15.0, 15.1))
            {
                sendSettings.diffusion = 0.2f;
                sendSettings.shimmerShift = 5.0f;
            }
            insert->setSettings (insertSettings);
            echo->setSettings (sendSettings);
            spaceSend->setSettings (sendSettings);
            full->setSettings (fullSettings);
        }

        const float x = input.next (n);
        const float xi = insertInput.next (n);
        // Left channel only, and on until 0.6 s, 0.1 s after the echo's own input has ended, so
        // the shimmer input is also heard by itself.
        const StereoMixer::Stereo shimmerIn { within (t, 0.2, 0.6) || within (t, 15.2, 15.4) ? sineAt (440.0, n) : 0.0f, 0.0f };

        // The units work in place, so each gets its own pair. The two sides of each of the first
        // three pairs differ, so a unit that swapped its channels would change the recorded
        // values.
        float il = xi, ir = -xi;
        insert->tick (il, ir);
        float el = x, er = 0.5f * x;
        echo->tick (el, er, &shimmerIn);
        float sl = 0.5f * x, sr = x;
        spaceSend->tick (sl, sr);
        // This unit is cut off from the second burst: it gets silence from 2.0 s on. Its output is
        // recorded to the end, but it is left out of the rest check below.
        float fl = t < 2.0 ? x : 0.0f, fr = fl;
        full->tick (fl, fr);

        // Late in the long silence every tail has died: the session covers waking from rest.
        if (n == (int) (14.9 * rate))
        {
            // The insert's last input ended at 3.2 s and the send units' by 0.6 s; the next burst
            // comes at 15.0 s. A unit still ringing here would mean that burst no longer tests
            // waking from rest.
            for (auto* unit : { insert.get(), echo.get(), spaceSend.get() })
                EXPECT_TRUE (unit->isResting()) << (int) unit->role();
        }

        // The order of this list is the layout of the stored file. Value 1003 is 125 * 8 + 3, so
        // it is `er` at frame 125 * 64 = 8000.
        if (n % 64 == 0)
            for (float v : { il, ir, el, er, sl, sr, fl, fr })
                recording.add (v);
    }
    recording.expectMatchesStored (tolerance);
}

TEST (ReferenceOutput, SpaceReverbKeepsItsSound)
{
    // A short space that dies away between its bursts, and the default long one.
    auto shortSpace = std::make_unique<SpaceReverb>();
    auto longSpace = std::make_unique<SpaceReverb>();
    shortSpace->prepare (rate);
    longSpace->prepare (rate);

    SpaceReverb::Settings s;
    s.amount = 0.6f;
    s.room = 0.3f;
    s.decay = 0.5f;
    s.damping = 0.3f;
    s.modulation = 1.0f;
    s.predelay = 30.0f;
    // deriveGains comes after the fields are set and before setSettings, here and at the change
    // below; keep that order when adding another change.
    s.deriveGains();
    shortSpace->setSettings (s);
    longSpace->setSettings (SpaceReverb::Settings {});

    Bursts input ({ { 0.0, 0.3 }, { 4.5, 5.0 } });
    ReferenceRecording recording ("space-reverb");
    const int total = (int) (6.0 * rate);
    for (int n = 0; n < total; ++n)
    {
        // The settings move on the very sample where the second burst starts, 0.1 s after the rest
        // check and with silence in between, so the larger room and longer predelay meet a reverb
        // that is waking up.
        if (n == (int) (4.5 * rate))
        {
            s.predelay = 80.0f;
            s.room = 0.9f;
            s.deriveGains();
            shortSpace->setSettings (s);
        }
        const float x = input.next (n);
        float l = x, r = 0.3f * x;
        shortSpace->tick (l, r);
        float ll = x, lr = -x;
        longSpace->tick (ll, lr);
        if (n == (int) (4.4 * rate))
        {
            EXPECT_TRUE (shortSpace->isResting());
        }
        // Value 6001 is 1500 * 4 + 1, so it is the short space's right channel at frame 1500 * 32
        // = 48000.
        if (n % 32 == 0)
            for (float v : { l, r, ll, lr })
                recording.add (v);
    }
    recording.expectMatchesStored (tolerance);
}

TEST (ReferenceOutput, StereoMixerKeepsItsSound)
{
    using Stereo = StereoMixer::Stereo;
    auto mixer = std::make_unique<StereoMixer>();
    mixer->prepare (rate);

    StereoMixer::Channel channels[StereoMixer::numChannels];
    const float gains[StereoMixer::numChannels] = { 0.5f, 0.8f, 0.7f, 1.2f, 0.0f, 0.9f, 0.3f, 1.1f };
    for (int c = 0; c < StereoMixer::numChannels; ++c)
    {
        channels[c].gain = gains[c];
        // Pans run from -0.8 on channel 0 through the centre on channel 4 to 0.6 on channel 7.
        channels[c].pan = 0.2f * (float) (c - 4);
    }
    channels[0].highpass = 200.0f;
    channels[0].delaySend = 0.3f;
    channels[0].spaceSend = 0.2f;
    channels[1].filter = { 2, 800.0f, 0.5f, 6.0f, 1.0f };
    channels[2].lowpass = 3000.0f;
    channels[5].filter = { 1, 5000.0f, 0.2f, 0.0f, 0.7f };
    channels[6].shimmerSend = 0.4f;
    channels[6].filter = { 5, 300.0f, 0.8f, 0.0f, 1.0f };
    channels[7].filter = { 3, 150.0f, 0.0f, 0.0f, 1.0f };

    Bursts grains ({ { 0.0, 0.7 }, { 1.9, 2.6 } });
    Bursts atmosphere ({ { 0.0, 1.0 } });
    ReferenceRecording recording ("stereo-mixer");
    const int total = (int) (3.0 * rate);
    for (int n = 0; n < total; ++n)
    {
        const double t = n / rate;
        if (n % blockSize == 0)
        {
            // The meters are read before beginBlock, while the finished block is still the latest
            // one, and skipped at n = 0, where none has run. The last block's meters go
            // unrecorded, as no block start follows it.
            if (n > 0)
                for (int c = 0; c < StereoMixer::numChannels; ++c)
                {
                    recording.add (mixer->getPeak (c));
                    recording.add ((float) mixer->getSumSquares (c));
                }
            // Solo and mute are worked out afresh at every block and so end by themselves, while
            // writes inside the `if` windows last until something changes them. At 0.8 s, the
            // start of block 300, this solo ends just as channel 7 is muted and channel 1's filter
            // goes to mode 0.
            channels[1].solo = within (t, 0.5, 0.8);
            channels[7].mute = t >= 0.8;
            if (within (t, 0.8, 0.9))
                channels[1].filter.mode = 0;  // fades out, then bypasses
            // The source at index 5 is still silent during this solo: its 55 Hz sine starts at 1.5
            // s.
            channels[5].solo = within (t, 1.2, 1.4);
            if (within (t, 1.6, 1.7))
            {
                channels[0].highpass = 0.0f;  // glides off
                channels[6].filter.mode = 6;
                channels[2].lowpass = 20000.0f;
            }
            if (within (t, 2.2, 2.3))
            {
                channels[3].gain = 0.2f;
                channels[6].pan = -1.0f;
                channels[1].filter.mode = 4;
                channels[0].reverbSend = 0.0f;
            }
            mixer->beginBlock (channels);
            // Catches blocks 675 to 678, after the grains' end at 0.7 s and before their return at
            // 1.9 s; sources 2 and 4 are empty throughout.
            if (within (t, 1.8, 1.81))
            {
                for (int c : { 0, 2, 4 })
                    EXPECT_TRUE (mixer->isResting (c)) << c;
            }
        }

        const float g = grains.next (n);
        // Both Bursts must advance once per sample, so they are called here whether or not the
        // frame is recorded. The source at index 6 is a pulse of 200 samples every 12000, which
        // jumps to 0.8 and back without a ramp.
        const Stereo sources[StereoMixer::numSources] = {
            { g, -g }, { sineAt (220.0, n), sineAt (220.0, n, 0.3f) }, {}, { atmosphere.next (n), 0.0f },
            {}, { t >= 1.5 ? sineAt (55.0, n) : 0.0f, t >= 1.5 ? sineAt (55.0, n) : 0.0f },
            { n % 12000 < 200 ? 0.8f : 0.0f, n % 12000 < 200 ? 0.8f : 0.0f },
        };
        Stereo sendBus, stems[StereoMixer::numChannels], sends[3];
        const bool withSends = t < 2.0;
        // The optional outputs are asked for in three combinations: sends alone before 1.0 s, both
        // until 2.0 s, stems alone after that.
        const Stereo dry = mixer->mixSources (sources, sendBus, t >= 1.0 ? stems : nullptr, withSends ? sends : nullptr);
        const Stereo ret = mixer->mixReturn ({ sineAt (660.0, n, 0.2f), 0.1f });

        if (n % 64 == 0)
        {
            for (float v : { dry.left, dry.right, sendBus.left, sendBus.right, ret.left, ret.right })
                recording.add (v);
            // This test and the one for the stems repeat the conditions under which the pointers
            // were passed; if they drifted apart, arrays that mixSources was not given would be
            // recorded.
            if (withSends)
                for (const auto& send : sends)
                {
                    recording.add (send.left);
                    recording.add (send.right);
                }
            // A recorded frame therefore has 12 values before 1.0 s, 22 until 2.0 s and 16 after,
            // with the meters in front at block starts.
            if (t >= 1.0)
                for (int c : { 0, 1, 3, 6, 7 })
                {
                    recording.add (stems[c].left);
                    recording.add (stems[c].right);
                }
        }
    }
    recording.expectMatchesStored (tolerance);
}
