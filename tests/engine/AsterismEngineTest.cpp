// Collision engine: the physics clock, the field, impacts and their gating, notes and modal voices.
#include <gtest/gtest.h>

#include "SignalProbe.h"
#include "engine/AsterismEngine.h"
#include "engine/Xorshift.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <memory>
#include <set>
#include <vector>

namespace
{
using Settings = AsterismEngine::Settings;

// The rate is set before the field is seeded, and the gain is written last so that neither call
// can undo it. Tests that compare levels rely on full gain from the first sample.
std::unique_ptr<AsterismEngine> preparedEngine (double rate = 48000.0, uint32_t seed = 1739)
{
    auto engine = std::make_unique<AsterismEngine>();
    engine->prepare (rate);
    engine->reset (seed);
    engine->gain = 1.0f; // skip the 30 ms fade-in of the output gain
    return engine;
}

// The field at rest: notes come only from explicit triggers, and the output gain is 1.
Settings quietSettings()
{
    Settings s;
    s.gain = 1.0f;
    s.active = false;
    return s;
}

// Differs from quietSettings only in `active`: here the physics runs, so impacts and notes arise
// without a trigger call.
Settings movingSettings()
{
    Settings s;
    s.gain = 1.0f;
    s.active = true;
    return s;
}

// One impact, with its sample counted from the start of the timeline. Strengths are compared
// exactly, since a replay from the same seed has to match to the last bit.
struct ImpactRecord
{
    int sample, wall;
    float strength;
    bool operator== (const ImpactRecord& o) const { return sample == o.sample && wall == o.wall && strength == o.strength; }
};

// Ticks the engine and copies its impact list after every tick, because the list holds the impacts
// of the current sample. Numbering restarts at 0 in each call, so a run after a reset can be
// compared with an earlier one. `output`, when given, receives the left channel.
std::vector<ImpactRecord> impactTimeline (AsterismEngine& engine, const Settings& s, int samples, std::vector<float>* output = nullptr)
{
    std::vector<ImpactRecord> timeline;
    for (int n = 0; n < samples; ++n)
    {
        float l, r;
        engine.tick (l, r, s);
        for (int i = 0; i < engine.impactCount; ++i)
            timeline.push_back ({ n, engine.impacts[i].wall, engine.impacts[i].strength });
        if (output != nullptr)
            output->push_back (l);
    }
    return timeline;
}

// The sum of a voice's mode amplitudes. The voice-pool test ranks voices by it and compares it
// with the 0.0001 at which a voice ends.
float amplitudeSum (const AsterismEngine& engine, int voice)
{
    float sum = 0.0f;
    for (int k = 0; k < AsterismEngine::numModes; ++k)
        sum += engine.voiceAmplitude (voice, k);
    return sum;
}
}

//==============================================================================
TEST (AsterismEngine, PhysicsStepsComeAt240PerSecondWithTheRemainderCarried)
{
    for (const double rate : { 48000.0, 44100.0 })
    {
        auto engine = preparedEngine (rate);
        auto s = movingSettings();
        std::vector<int> steps;
        float angle = engine->angle;
        for (int n = 0; n < 2 * (int) rate; ++n)
        {
            float l, r;
            engine->tick (l, r, s);
            // The field turns at every physics step, so a changed angle marks the sample on which
            // a step ran. This needs a rotation other than 0 in the default settings.
            if (engine->angle != angle)
                steps.push_back (n);
            angle = engine->angle;
        }
        // The first step comes at once; the countdown then starts from the step length less one.
        ASSERT_GT (steps.size(), 2u);
        EXPECT_EQ (steps[0], 0);
        // At 48 kHz a step is 200 samples, so the second step falls on 199. At 44.1 kHz it is
        // 183.75, rounded up to 184, which gives 183.
        EXPECT_EQ (steps[1], (int) std::ceil (rate / 240.0) - 1) << rate;
        // Counted over the second second. The first one holds 241 steps at 48 kHz, because one
        // comes at sample 0 and the others at 199, 399 and so on up to 47999.
        EXPECT_EQ (std::count_if (steps.begin(), steps.end(), [rate] (int n) { return n >= rate; }), 240) << rate;
        std::set<int> gaps;
        // Starts at the third step, leaving out the shorter first gap. At 44.1 kHz the carried
        // remainder gives three gaps of 184 and one of 183 in every four: 735 samples, or 4 *
        // 183.75.
        for (size_t i = 2; i < steps.size(); ++i)
            gaps.insert (steps[i] - steps[i - 1]);
        if (rate == 48000.0)
            EXPECT_EQ (gaps, (std::set<int> { 200 }));
        else
            EXPECT_EQ (gaps, (std::set<int> { 183, 184 }));
    }

    // A stopped field does not move and drops deferred impacts.
    auto engine = preparedEngine();
    auto s = movingSettings();
    // Planted by hand, so the check below shows that stopping the field clears a waiting impact
    // rather than that none had occurred.
    engine->pending[2] = 0.5f;
    s.active = false;
    const float angle = engine->angle;
    const auto ball = engine->balls[0];
    for (int n = 0; n < 1000; ++n)
    {
        float l, r;
        engine->tick (l, r, s);
    }
    EXPECT_EQ (engine->angle, angle);
    EXPECT_EQ (engine->balls[0].x, ball.x);
    EXPECT_EQ (engine->pending[2], 0.0f);
}

TEST (AsterismEngine, TheSameSeedGivesTheSameImpactsAndSound)
{
    auto s = movingSettings();
    s.balls = 8;
    s.swarm = 0.3f; // the turbulence draws from the generator too
    s.probability = 0.7f;

    auto first = preparedEngine (48000.0, 42);
    auto second = preparedEngine (48000.0, 42);
    std::vector<float> firstOut, secondOut;
    const auto a = impactTimeline (*first, s, 48000 * 6, &firstOut);
    const auto b = impactTimeline (*second, s, 48000 * 6, &secondOut);
    // Two empty timelines would be equal too, so the comparison needs a run with real impacts.
    ASSERT_GT (a.size(), 10u);
    EXPECT_TRUE (a == b);
    EXPECT_EQ (firstOut, secondOut);

    // A reset with the seed replays the field from its start.
    first->reset (42);
    // Impacts alone are compared here: the voices cut by the reset leave a decaying offset in the
    // output, which a fresh engine does not have.
    EXPECT_TRUE (impactTimeline (*first, s, 48000 * 6) == a);
    // The counter equals one run's impacts, so the reset also set it back to 0; otherwise it would
    // hold both runs.
    EXPECT_EQ (first->bounceCount, a.size());

    auto other = preparedEngine (48000.0, 43);
    EXPECT_FALSE (impactTimeline (*other, s, 48000 * 6) == a);
}

TEST (AsterismEngine, EuclideanPatterns)
{
    const struct
    {
        // A rotation moves the hits later: 3 hits in 8 steps fall on 0, 3, 6 and, turned by 1, on
        // 1, 4, 7. A rotation of 31 over 5 steps acts as 31 mod 5 = 1.
        int steps, hits, rotation;
        std::vector<int> hitSteps; // within the first cycle
    } cases[] = {
        { 8, 3, 0, { 0, 3, 6 } },
        { 8, 3, 1, { 1, 4, 7 } },
        { 8, 0, 0, {} },
        { 4, 4, 0, { 0, 1, 2, 3 } },
        { 5, 2, 31, { 1, 4 } },         // rotation beyond the step count wraps
        { 1, 1, 0, { 0 } },
    };
    for (const auto& c : cases)
    {
        std::vector<int> hits;
        for (int step = 0; step < c.steps; ++step)
            if (AsterismEngine::euclideanHit (step, c.steps, c.hits, c.rotation))
                hits.push_back (step);
        EXPECT_EQ (hits, c.hitSteps) << c.hits << " of " << c.steps << " turned " << c.rotation;
        // Covers negative steps as well, -24 to 23 for a pattern of 8. The % operator gives
        // negative remainders there, so a pattern that used them directly would not repeat across
        // 0.
        for (int step = -3 * c.steps; step < 3 * c.steps; ++step)
            EXPECT_EQ (AsterismEngine::euclideanHit (step, c.steps, c.hits, c.rotation),
                       AsterismEngine::euclideanHit (step + c.steps, c.steps, c.hits, c.rotation)) << step;
    }
}

TEST (AsterismEngine, EuclideanGateLetsOneNotePerHitStep)
{
    auto engine = preparedEngine();
    auto s = movingSettings();
    s.balls = 8;
    s.rhythmic = s.euclid = true;
    s.probability = 1.0f;

    // Steps of 9600 samples alternate between hit and rest.
    std::vector<int> notesPerStep (40, 0);
    for (int n = 0; n < 40 * 9600; ++n)
    {
        // The test plays the part of the clock: 40 steps of 0.2 s, 8 s in all, with even steps as
        // hits. The engine gets the step number and the hit flag and opens its gate once per hit
        // step.
        s.stepIndex = n / 9600;
        s.euclidHit = s.stepIndex % 2 == 0;
        float l, r;
        engine->tick (l, r, s);
        notesPerStep[(size_t) s.stepIndex] += engine->noteEventCount;
    }
    int hitStepsWithNotes = 0;
    for (size_t step = 0; step < notesPerStep.size(); ++step)
    {
        EXPECT_LE (notesPerStep[step], step % 2 == 0 ? 1 : 0) << step;
        // With at most one note per step, the sum of the notes is also the number of hit steps
        // that sounded.
        hitStepsWithNotes += notesPerStep[step];
    }
    EXPECT_GT (hitStepsWithNotes, 8);
    // A closed gate holds back notes, not collisions, so the impact counter has to run ahead of
    // the notes.
    EXPECT_GT (engine->bounceCount, (uint64_t) hitStepsWithNotes) << "impacts still count between hits";
}

TEST (AsterismEngine, DividedRhythmReleasesEachParticlesStrongestImpactAtTheStep)
{
    auto engine = preparedEngine();
    auto s = movingSettings();
    s.balls = 8;
    s.rhythmic = true;
    s.probability = 1.0f;

    // "1/8" at 120 BPM: a step boundary every 0.25 s.
    const int stepSamples = 12000;
    int notes = 0;
    std::vector<float> strongest (AsterismEngine::maxBalls, 0.0f);
    for (int n = 0; n < 48000 * 8; ++n)
    {
        s.stepIndex = n / stepSamples;
        // True on the first sample of a step only, and not at sample 0, where no step has ended.
        // The first boundary is therefore sample 12000.
        s.stepTick = n > 0 && n % stepSamples == 0;
        const auto before = engine->notesStarted;
        // Copied before the tick, because the tick at a boundary empties `pending`.
        std::vector<float> expected (engine->pending, engine->pending + AsterismEngine::maxBalls);
        float l, r;
        engine->tick (l, r, s);
        const auto started = (int) (engine->notesStarted - before);
        if (! s.stepTick)
        {
            // Between boundaries impacts are stored in `pending` and no note may start, however
            // hard a particle hits.
            EXPECT_EQ (started, 0) << "sample " << n;
            continue;
        }
        // At the boundary every particle with a deferred impact sounds once, with its strongest.
        int waiting = 0;
        for (float p : expected)
            waiting += p > 0.0f ? 1 : 0;
        EXPECT_LE (started, waiting + AsterismEngine::maxBalls) << "sample " << n;
        // Physics steps fall on samples 199, 399 and so on, and none of these is a multiple of
        // 12000, so no fresh impact can refill `pending` in the boundary's own tick. An impact
        // thus cannot sound again at the next boundary.
        for (float p : engine->pending)
            EXPECT_EQ (p, 0.0f);
        notes += started;
    }
    EXPECT_GT (notes, 8);
}

TEST (AsterismEngine, WallRepeatRestsAWallButNotItsImpacts)
{
    auto engine = preparedEngine();
    auto s = movingSettings();
    s.balls = 8;
    s.probability = 1.0f;
    s.shape = 1; // four walls, so walls are hit often
    std::fill (std::begin (s.wallRepeat), std::end (s.wallRepeat), 1.0f);

    // Far enough in the past for a wall's first note to pass the distance check at any sample.
    std::vector<int> lastNoteSample (AsterismEngine::maxWalls, -1000000);
    int notes = 0;
    for (int n = 0; n < 48000 * 10; ++n)
    {
        float l, r;
        engine->tick (l, r, s);
        for (int i = 0; i < engine->noteEventCount; ++i)
        {
            const int wall = engine->noteEvents[i].wall;
            // 239 steps of 200 samples are 47800, one physics step less than the full second of
            // 48000. This leaves room for a rest that begins or ends on a physics step.
            EXPECT_GE (n - lastNoteSample[(size_t) wall], 239 * 200) << "wall " << wall << " sounded again within a second";
            lastNoteSample[(size_t) wall] = n;
            ++notes;
        }
    }
    EXPECT_GT (notes, 10);
    // If resting walls stopped counting impacts, the counter would stay close to the number of
    // notes.
    EXPECT_GT (engine->bounceCount, (uint64_t) notes * 2) << "resting walls still count impacts";
}

//==============================================================================
TEST (AsterismEngine, NotesFollowWallRolesChordAndInversion)
{
    // C minor, chord degree 0, octave 0, root 0 unless said otherwise; strength 0.5.
    const struct
    {
        const char* name;
        // Role 0 lets the particle pick the chord tone; roles 1 to 4 name it. An inversion lifts
        // the lower chord tones by an octave: inversion 1 moves the root from 48 to 60 and leaves
        // the third at 51, while inversion 2 takes the third to 63 as well. Notes stop at 108, so
        // 105 + 12 = 117 becomes 108.
        int role, particle, inversion, octave, scale, root;
        int note; // -1: no note
    } cases[] = {
        { "AUTO, particle 5", 0, 5, 0, 0, 0, 0, 63 },         // step 9 - 7 = 2: the third, an octave up
        { "AUTO, particle 0", 0, 0, 0, 0, 0, 0, 48 },
        { "AUTO, particle 3", 0, 3, 0, 0, 0, 0, 58 },         // step 6: the seventh
        { "AUTO, particle 0, inversion 1", 0, 0, 1, 0, 0, 0, 60 },
        { "AUTO, particle 1, inversion 1", 0, 1, 1, 0, 0, 0, 51 },
        { "ROOT", 1, 2, 0, 0, 0, 0, 48 },
        { "ROOT, inversion 1", 1, 2, 1, 0, 0, 0, 60 },
        { "THIRD, inversion 1", 2, 2, 1, 0, 0, 0, 51 },
        { "THIRD, inversion 2", 2, 2, 2, 0, 0, 0, 63 },
        { "FIFTH", 3, 2, 0, 0, 0, 0, 55 },
        { "SEVENTH", 4, 2, 0, -1, 0, 0, 46 },
        { "II of C major", 7, 2, 0, 0, 1, 0, 50 },
        { "IV of C major", 8, 2, 0, 0, 1, 0, 53 },
        { "VI of C major", 9, 2, 0, 0, 1, 0, 57 },
        { "VII of C major", 10, 2, 0, 0, 1, 0, 59 },
        // 11 + 24 + 48 + 10 + 12 = 105; the inversion's octave is clamped away.
        { "AUTO, particle 7, root 11, octave 2", 0, 7, 0, 2, 0, 11, 105 },
        { "AUTO, particle 7, root 11, octave 2, inversion 8", 0, 7, 8, 2, 0, 11, 108 },
        { "MUTE", 6, 2, 0, 0, 0, 0, -1 },
    };
    for (const auto& c : cases)
    {
        // A new engine for each case, so the event list and the voice count show this one note
        // alone.
        auto engine = preparedEngine();
        auto s = quietSettings();
        // The role is set on wall 3 and the trigger names wall 3, so the default roles of the
        // other walls play no part.
        s.wallRole[3] = c.role;
        s.inversion = c.inversion;
        s.octave = c.octave;
        s.scale = c.scale;
        s.root = c.root;
        // Called without a tick, because the next tick would clear the event list before it could
        // be read.
        engine->trigger (c.particle, s, 0.5f, 3);
        if (c.note < 0)
        {
            EXPECT_EQ (engine->noteEventCount, 0) << c.name;
            continue;
        }
        ASSERT_EQ (engine->noteEventCount, 1) << c.name;
        EXPECT_EQ (engine->noteEvents[0].note, c.note) << c.name;
        EXPECT_EQ (engine->noteEvents[0].wall, 3) << c.name;
        EXPECT_EQ (engine->lastNote, c.note) << c.name;
        EXPECT_EQ (engine->activeVoices(), 1) << c.name;
        EXPECT_EQ (engine->energy[c.particle], 1.0f) << c.name;
    }
}

TEST (AsterismEngine, MuteProbabilityBassAndRange)
{
    auto engine = preparedEngine();
    auto s = quietSettings();
    // The generator's state itself is compared, which shows how many numbers a trigger has drawn.
    // A change in that number would shift every later random choice for the same seed.
    const uint32_t start = engine->random;

    s.wallRole[0] = 6; // "MUTE" draws nothing
    engine->trigger (0, s, 0.5f, 0);
    EXPECT_EQ (engine->random, start);
    EXPECT_EQ (engine->notesStarted, 0u);

    // A dropped note still draws.
    s.wallRole[0] = 1;
    s.probability = 0.0f;
    engine->trigger (0, s, 0.5f, 0);
    // One step of the same generator from the saved state: the earlier muted trigger took nothing
    // and the dropped note exactly one number.
    uint32_t expected = start;
    Xorshift::next (expected);
    EXPECT_EQ (engine->random, expected);
    EXPECT_EQ (engine->notesStarted, 0u);
    EXPECT_EQ (engine->activeVoices(), 0);

    // "BASS": a pulse, counted as a note, but no voice and no note event.
    s.probability = 1.0f;
    s.wallRole[1] = 5;
    // The pulse takes the strength held between 0.15 and 1: 0.05 is raised to 0.15, 0.6 passes
    // unchanged and 3.0 is cut to 1.
    engine->trigger (4, s, 0.05f, 1);
    EXPECT_EQ (engine->pulse, 0.15f);
    engine->trigger (4, s, 0.6f, 1);
    EXPECT_EQ (engine->pulse, 0.6f);
    engine->trigger (4, s, 3.0f, 1);
    EXPECT_EQ (engine->pulse, 1.0f);
    // The muted and the dropped trigger are not in this count, only the three bass hits.
    EXPECT_EQ (engine->notesStarted, 3u);
    EXPECT_EQ (engine->energy[4], 1.0f);
    EXPECT_EQ (engine->noteEventCount, 0);
    EXPECT_EQ (engine->activeVoices(), 0);

    // The note range folds by octaves; a range no octave fits stays silent and uncounted.
    s.rangeOn = true;
    s.rangeLow = 72;
    s.rangeHigh = 60; // either order
    // The root is 48, below the range of 60 to 72. One octave up gives 60, which fits, so the fold
    // stops there and does not go on to 72.
    engine->trigger (0, s, 0.5f, 0);
    ASSERT_EQ (engine->noteEventCount, 1);
    EXPECT_EQ (engine->noteEvents[0].note, 60);
    // The octaves of the root are 48, 60, 72 and so on; none of them lies in 61 to 62.
    s.rangeLow = 61;
    s.rangeHigh = 62;
    const auto counted = engine->notesStarted;
    engine->trigger (0, s, 0.5f, 0);
    // Still the one event of the previous trigger, since no tick has cleared the list in between.
    EXPECT_EQ (engine->noteEventCount, 1);
    EXPECT_EQ (engine->notesStarted, counted);

    // The next tick clears the sample's events.
    float l, r;
    engine->tick (l, r, s);
    EXPECT_EQ (engine->noteEventCount, 0);
    EXPECT_EQ (engine->pulse, 0.0f);
}

TEST (AsterismEngine, VelocityBrightnessAndNyquistShapeTheModes)
{
    auto s = quietSettings();
    s.wallRole[0] = 1;
    s.instrument = 0; // "BELL"
    s.brightness = 0.0f;
    s.sensitivity = 1.0f;

    // Strength 0.5: u = 0.25^0.55; brightness 0 tilts the modes by 0.2^(k/2).
    auto engine = preparedEngine();
    engine->trigger (0, s, 0.5f, 0);
    const double velocity = std::pow (0.25, 0.55);
    // 0.25^0.55 is about 0.467.
    EXPECT_NEAR (engine->noteEvents[0].velocity, velocity, 1.0e-5);
    const double tilts[6] = { 1.0, 0.447, 0.2, 0.089, 0.04, 0.018 };
    // Dividing by the instrument's level and the velocity leaves the tilt alone: 0.2^0.5 = 0.447
    // for mode 1, 0.2^1 = 0.2 for mode 2.
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR (engine->voiceAmplitude (0, k) / (AsterismEngine::instrumentLevels[0][k] * velocity), tilts[k], 1.0e-3) << k;

    // Strength 3 plays at full velocity; sensitivity 0 ignores the strength.
    engine->trigger (1, s, 3.0f, 0);
    // Without a tick between the triggers their events pile up in order, so the second and third
    // notes are at 1 and 2.
    EXPECT_EQ (engine->noteEvents[1].velocity, 1.0f);
    s.sensitivity = 0.0f;
    engine->trigger (1, s, 0.1f, 0);
    EXPECT_EQ (engine->noteEvents[2].velocity, 1.0f);

    // Note 108 on the bell: modes at or above 0.45 of the rate are dropped.
    s.wallRole[0] = 0;
    // The same settings as the table row that ends on 108 in the note test, with the role on AUTO.
    s.octave = 2;
    s.root = 11;
    s.inversion = 8;
    s.brightness = 1.0f;
    // A new engine puts the note into voice 0, which the loop below reads.
    engine = preparedEngine();
    engine->trigger (7, s, 0.5f, 0);
    ASSERT_EQ (engine->noteEvents[0].note, 108);
    const double f0 = 440.0 * std::pow (2.0, (108 - 69) / 12.0);
    for (int k = 0; k < 6; ++k)
    {
        // Note 108 is about 4186 Hz and the limit 0.45 * 48000 = 21600 Hz, so a mode stays if its
        // ratio is below about 5.16.
        const bool audible = AsterismEngine::instrumentRatios[0][k] * f0 < 0.45 * 48000.0;
        EXPECT_EQ (engine->voiceAmplitude (0, k) > 0.0f, audible) << k;
    }
    // Pins the edge between modes 1 and 2. If a changed ratio table put all modes on one side of
    // the limit, the loop above would pass without testing the cut.
    EXPECT_GT (engine->voiceAmplitude (0, 1), 0.0f);
    EXPECT_EQ (engine->voiceAmplitude (0, 2), 0.0f);
}

TEST (AsterismEngine, AModalVoiceSoundsItsInstrumentsPartials)
{
    for (const int instrument : { 0, 4, 9 }) // "BELL", "MARIMBA", "CERAMIC": inharmonic rows
    {
        auto engine = preparedEngine();
        auto s = quietSettings();
        s.wallRole[0] = 1;
        s.instrument = instrument;
        // Brightness 1 and sensitivity 0 take the tilt and the strength out of the amplitudes, so
        // the measured ratios can be held against the level table directly.
        s.brightness = 1.0f;
        s.sensitivity = 0.0f;
        // 60 dB in 12 s is about 1 dB over the 0.2 s recorded, so the partials stay close to their
        // starting levels.
        s.orbRelease = 12.0f;
        engine->balls[0].x = 0.0f;
        engine->trigger (0, s, 0.5f, 0); // note 48
        std::vector<float> out;
        for (int n = 0; n < 9600; ++n)
        {
            float l, r;
            engine->tick (l, r, s);
            out.push_back (l);
        }

        const double f0 = 440.0 * std::pow (2.0, (48 - 69) / 12.0);
        // Everything is measured relative to mode 0 of the same recording, which cancels the
        // output scale and the share of the left channel.
        const double reference = std::abs (SignalProbe::phasorOf (out, f0, 48000.0, 480));
        ASSERT_GT (reference, 0.01) << instrument;
        for (int k = 1; k < 6; ++k)
        {
            const double ratio = AsterismEngine::instrumentRatios[instrument][k];
            // The engine drops modes at such frequencies, so there is nothing to measure.
            if (ratio * f0 > 0.45 * 48000.0)
                continue;
            const double measured = std::abs (SignalProbe::phasorOf (out, ratio * f0, 48000.0, 480)) / reference;
            const double level = AsterismEngine::instrumentLevels[instrument][k] / AsterismEngine::instrumentLevels[instrument][0];
            // The margin is 12 % of the level plus a fixed 0.003, which keeps very quiet modes
            // from failing on leakage. A level of 0.5 may be off by 0.063.
            EXPECT_NEAR (measured, level, 0.12 * level + 0.003) << "instrument " << instrument << " mode " << k;
            // Between partials there is nothing.
            const double between = ratio * f0 * 0.97;
            // Probed 3 % below the partial. A mode tuned slightly wrong would lose level at its
            // own frequency and could show up here.
            EXPECT_LT (std::abs (SignalProbe::phasorOf (out, between, 48000.0, 480)) / reference, 0.25 * level + 0.01)
                << "instrument " << instrument << " mode " << k;
        }
    }
}

TEST (AsterismEngine, SixtyFourVoicesAtMostAndTheQuietestGivesWay)
{
    auto engine = preparedEngine();
    auto s = quietSettings();
    s.wallRole[0] = 1;
    s.orbRelease = 1.0f;

    // 80 notes in one sample: every one sounds, only the first 16 are listed.
    for (int i = 0; i < 80; ++i)
        engine->trigger (i % 8, s, 0.1f + 0.02f * (float) (i % 50), 0);
    EXPECT_EQ (engine->activeVoices(), 64);
    EXPECT_EQ (engine->noteEventCount, 16);
    // The counter includes the notes whose voices were replaced and those that no longer fitted
    // into the event list.
    EXPECT_EQ (engine->notesStarted, 80u);

    // Let the pool ring, then one more note replaces the quietest voice.
    std::vector<float> sums;
    for (int n = 0; n < 4800; ++n)
    {
        float l, r;
        engine->tick (l, r, s);
    }
    // Found after the ringing, because the engine compares current amplitudes when it steals, not
    // those at the start. On a tie the lower index stays.
    int quietest = 0;
    for (int v = 0; v < 64; ++v)
        if (amplitudeSum (*engine, v) < amplitudeSum (*engine, quietest))
            quietest = v;
    // The sum of voice 63, taken before the new note. The new voice has to exceed it in the slot
    // found above, which shows that this slot was the one reused.
    const float loudest = amplitudeSum (*engine, 63);
    s.sensitivity = 0.0f; // a full-velocity note is louder than any ringing voice
    engine->trigger (0, s, 1.0f, 0);
    EXPECT_EQ (engine->activeVoices(), 64);
    EXPECT_GT (amplitudeSum (*engine, quietest), loudest);
    EXPECT_NE (engine->declick[0], 0.0f) << "the cut voice's last output carries on in the offset";

    // Voices end once their modes sum below the threshold, and not before.
    int sample = 0;
    // The limit of 10 s ends the loop even if a voice never stops.
    while (engine->activeVoices() > 0 && sample < 48000 * 10)
    {
        // The sums from before the tick, with -1 for a silent slot, so that a voice ending in this
        // tick can be told from one that was already off.
        std::vector<float> before;
        for (int v = 0; v < 64; ++v)
            before.push_back (engine->voiceActive (v) ? amplitudeSum (*engine, v) : -1.0f);
        float l, r;
        engine->tick (l, r, s);
        ++sample;
        for (int v = 0; v < 64; ++v)
        {
            if (engine->voiceActive (v))
            {
                EXPECT_GE (amplitudeSum (*engine, v), 0.0001f) << "voice " << v;
            }
            else if (before[(size_t) v] >= 0.0f)
            {
                // With a release of 1 s the modes shrink by a factor of about 0.99986 a sample, so
                // a voice that ends now was barely above 0.0001 one sample ago. 0.00011 leaves a
                // margin of 10 %.
                EXPECT_LT (before[(size_t) v], 0.00011f) << "voice " << v << " ended early";
            }
        }
        // One wrong voice would otherwise report a failure for thousands of samples.
        if (HasFailure())
            break;
    }
    EXPECT_EQ (engine->activeVoices(), 0);
    // A mode falls 60 dB in the release time: from about 1 to 0.0001 takes well under 2 s.
    EXPECT_LT (sample, 48000 * 2);
}

TEST (AsterismEngine, EnvelopesRampHoldAndEnd)
{
    auto s = quietSettings();
    s.wallRole[0] = 1;
    s.orbAttack = 10.0f;    // 480 samples
    s.orbAdsr = true;
    s.orbDecay = 5.0f;      // 240 samples
    s.orbHold = 10.0f;      // 480 samples
    // 1/64 s is exact in binary, so 0.015625 * 48000 is exactly 750 and the end can be checked to
    // the sample.
    s.orbRelease = 0.015625f; // 750 samples
    s.orbSustain = 0.5f;

    auto engine = preparedEngine();
    engine->trigger (0, s, 0.5f, 0);
    const float amplitude = engine->voiceAmplitude (0, 0);
    int ended = -1;
    // Starts at 1, so that after the tick n is the voice's age in samples.
    for (int n = 1; n <= 3000 && ended < 0; ++n)
    {
        float l, r;
        engine->tick (l, r, s);
        if (! engine->voiceActive (0))
            ended = n;
        else
            EXPECT_EQ (engine->voiceAmplitude (0, 0), amplitude) << "an ADSR voice's modes hold";
    }
    // Attack, then decay plus hold, then release: the voice ends at age 480 + 720 + 750.
    EXPECT_EQ (ended, 1950);

    // A plain voice holds its modes while the attack ramps, then rings down.
    s.orbAdsr = false;
    // A new engine, so that voice 0 is again the note under test and no earlier voice is left.
    engine = preparedEngine();
    engine->trigger (0, s, 0.5f, 0);
    const float start = engine->voiceAmplitude (0, 0);
    for (int n = 1; n <= 600; ++n)
    {
        float l, r;
        engine->tick (l, r, s);
        // The attack is 480 samples; the decay of the modes must not begin inside it. By sample
        // 600 it has had about 120 samples to show.
        if (n < 480)
        {
            EXPECT_EQ (engine->voiceAmplitude (0, 0), start) << n;
        }
    }
    EXPECT_LT (engine->voiceAmplitude (0, 0), start);
}

TEST (AsterismEngine, ResetCutsVoicesWithoutAClick)
{
    auto engine = preparedEngine();
    auto s = quietSettings();
    s.wallRole[0] = 1;
    s.sensitivity = 0.0f;
    for (int i = 0; i < 6; ++i)
        engine->trigger (i, s, 1.0f, 0);
    float previous = 0.0f, largestStep = 0.0f, peak = 0.0f;
    for (int n = 0; n < 4800; ++n)
    {
        // The reset comes halfway, while all six notes are still loud. The voices are gone at
        // once, and the offset left in the output has to bridge the gap.
        if (n == 2400)
        {
            engine->reset (7);
            EXPECT_EQ (engine->activeVoices(), 0);
        }
        float l, r;
        engine->tick (l, r, s);
        // There is no earlier sample to compare with at 0.
        if (n > 0)
            largestStep = std::max (largestStep, std::abs (l - previous));
        peak = std::max (peak, std::abs (l));
        previous = l;
    }
    ASSERT_GT (peak, 0.05f);
    // A sample step of a 130 Hz tone at that level, not a jump to silence.
    EXPECT_LT (largestStep, 0.1f * peak);
}

// The offset a cut leaves behind decays by 0.994 a sample on each side, whichever side holds it,
// until both stop at exactly 0 and the field is silent again.
TEST (AsterismEngine, TheCutsOffsetDecaysAwayOnEitherSide)
{
    for (int side = 0; side < 2; ++side)
    {
        SCOPED_TRACE (side);
        auto engine = preparedEngine();
        const auto s = quietSettings();
        // Placed by hand with no voice sounding, so the output is the offset and nothing else.
        engine->declick[side] = 0.5f;
        float l = 0.0f, r = 0.0f;
        engine->tick (l, r, s);
        // The offset is used before it decays: this tick gives 0.5 * 0.14 = 0.07 and leaves 0.497
        // for the next one.
        EXPECT_FLOAT_EQ (side == 0 ? l : r, 0.5f * 0.14f);
        EXPECT_EQ (side == 0 ? r : l, 0.0f);
        EXPECT_FLOAT_EQ (engine->declick[side], 0.5f * 0.994f);
        // 0.5 * 0.994^6000 is still about 1e-16, which a float can hold. The exact zeros below
        // therefore need the engine to cut a small offset to 0, not just to multiply on.
        for (int n = 0; n < 6000; ++n)
            engine->tick (l, r, s);
        EXPECT_EQ (engine->declick[0], 0.0f);
        EXPECT_EQ (engine->declick[1], 0.0f);
        EXPECT_EQ (l, 0.0f);
        EXPECT_EQ (r, 0.0f);
    }
}

//==============================================================================
TEST (AsterismEngine, FieldShapesAndTheDrawnOutline)
{
    // Five drawn corners give five walls; particles stay inside the scaled outline.
    AsterismEngine::Outline pentagon;
    // Corners at every 72 degrees (1.2566371 is 2 * pi / 5) on a circle of radius 1, which the
    // field scales to 0.92.
    pentagon.count = 5;
    for (int i = 0; i < 5; ++i)
        pentagon.points[(size_t) i] = { std::cos (1.2566371f * (float) i), std::sin (1.2566371f * (float) i) };

    const struct
    {
        // Shape 5 uses the outline and falls back to eight walls when that is empty. Shape numbers
        // past the list act as the last one, so 40 gives the 12 walls of shape 11. A vertex radius
        // of 2 is held at 1.15, which allows 0.92 * 1.15 = 1.058.
        const char* name;
        int shape;
        AsterismEngine::Outline outline;
        float vertexRadius;
        int walls;
        float maxRadius;
    } cases[] = {
        { "drawn, five corners", 5, pentagon, 1.0f, 5, 0.92f },
        { "drawn, no outline", 5, {}, 1.0f, 8, 0.92f },
        { "drawn, vertex radius 2 used as 1.15", 5, {}, 2.0f, 8, 0.92f * 1.15f },
        { "triangle", 0, {}, 1.0f, 3, 0.92f },
        { "dodecagon", 9, {}, 1.0f, 12, 0.92f },
        { "six-point star", 11, {}, 1.0f, 12, 0.92f },
        { "shape beyond the list", 40, {}, 1.0f, 12, 0.92f },
    };
    for (const auto& c : cases)
    {
        auto engine = preparedEngine();
        auto s = movingSettings();
        s.balls = 8;
        s.shape = c.shape;
        s.outline = c.outline;
        // Strong gravity and full swarm, over 20 s, drive the particles against every part of the
        // outline, so that the highest wall is hit too.
        s.gravity = 100.0f;
        s.swarm = 1.0f;
        std::fill (std::begin (s.vertexRadius), std::end (s.vertexRadius), c.vertexRadius);
        std::set<int> walls;
        float farthest = 0.0f;
        for (int n = 0; n < 48000 * 20; ++n)
        {
            float l, r;
            engine->tick (l, r, s);
            for (int i = 0; i < engine->impactCount; ++i)
                walls.insert (engine->impacts[i].wall);
            // Particles move only in physics steps, 200 samples apart at this rate, so one look
            // per 200 samples sees every position.
            if (n % 200 == 0)
                for (const auto& b : engine->balls)
                    farthest = std::max (farthest, std::sqrt (b.x * b.x + b.y * b.y));
        }
        ASSERT_FALSE (walls.empty()) << c.name;
        // Walls are numbered from 0 and the set is sorted, so its last entry is the highest wall
        // hit: 11 for twelve walls.
        EXPECT_EQ (*walls.rbegin(), c.walls - 1) << c.name;
        EXPECT_LE (farthest, c.maxRadius) << c.name;
        if (c.vertexRadius > 1.15f)
        {
            // The limit above would also hold if the vertex radius were ignored; going past 0.92
            // shows that it is applied.
            EXPECT_GT (farthest, 0.92f) << c.name << ": the larger radius is used";
        }
    }
}

TEST (AsterismEngine, ParticlesOutsideAVertexShapeComeBackWithoutAnImpact)
{
    auto engine = preparedEngine();
    auto s = movingSettings();
    s.shape = 10; // five-point star
    s.gravity = 0.0f;
    s.rotation = 0.0f;
    s.balls = 1;
    // Position and then velocity: at rest at (2, 0.5), well outside the star. Calling physics
    // directly runs exactly one step, so the particle has to be back inside after a single one.
    engine->balls[0] = { 2.0f, 0.5f, 0.0f, 0.0f };
    engine->physics (s);
    const auto& b = engine->balls[0];
    EXPECT_LT (std::sqrt (b.x * b.x + b.y * b.y), 0.92f);
    EXPECT_EQ (engine->bounceCount, 0u);

    // Moving outward it bounces with restitution 0.995 at "bounce" 100, not 1.
    s.shape = 1; // square: wall 0 faces 45 degrees at angle 0
    s.bounce = 100.0f;
    engine = preparedEngine();
    // The particle's limit along the wall's normal: 0.92 * cos 45 degrees = 0.6505 to the wall,
    // less 0.035 for the particle's size, gives 0.6155.
    const float c = 0.92f * std::cos (3.14159265f / 4.0f) - 0.035f;
    const float diagonal = 0.70710678f;
    // Starts 0.001 inside that limit and moves outward along the normal at 2 units per second. One
    // step covers 2 / 240 = 0.0083, so it crosses the limit in this step.
    engine->balls[0] = { (c - 0.001f) * diagonal, (c - 0.001f) * diagonal, 2.0f * diagonal, 2.0f * diagonal };
    engine->physics (s);
    EXPECT_NEAR (engine->balls[0].vx, -2.0f * 0.995f * diagonal, 1.0e-4f);
    EXPECT_NEAR (engine->balls[0].vy, -2.0f * 0.995f * diagonal, 1.0e-4f);
    EXPECT_EQ (engine->bounceCount, 1u);
    EXPECT_EQ (engine->impacts[0].wall, 0);
    // The strength is the speed at which the particle meets the wall, before restitution is
    // applied.
    EXPECT_NEAR (engine->impacts[0].strength, 2.0f, 1.0e-4f);

    // No particle moves faster than 4 field units per second.
    engine->balls[0] = { 0.0f, 0.0f, 30.0f, -40.0f };
    engine->physics (s);
    EXPECT_NEAR (engine->balls[0].vx, 2.4f, 1.0e-5f);
    EXPECT_NEAR (engine->balls[0].vy, -3.2f, 1.0e-5f);
}

TEST (AsterismEngine, BallsBelowOneMoveOneAndAboveEightMoveEight)
{
    for (const int balls : { 0, 3, 20 })
    {
        auto engine = preparedEngine();
        auto s = movingSettings();
        s.balls = balls;
        AsterismEngine::Ball start[8];
        // Copied before the step, since the engine moves its particles in place.
        std::copy (std::begin (engine->balls), std::end (engine->balls), start);
        engine->physics (s);
        const int moving = std::clamp (balls, 1, 8);
        // Compares "has moved" with "should move" for all eight, so an idle particle that drifts
        // fails as much as a moving one that stays.
        for (int j = 0; j < 8; ++j)
            EXPECT_EQ (engine->balls[j].x != start[j].x, j < moving) << balls << " balls, particle " << j;
    }
}

TEST (AsterismEngine, OutputStaysFiniteAndBoundedUnderExtremeSettings)
{
    const struct
    {
        const char* name;
        float rotation, gravity, bounce, swarm, orbit, pull, drag;
        int shape;
    } cases[] = {
        { "fast rotation, full gravity, full bounce", 180.0f, 100.0f, 100.0f, 0.0f, 0.0f, 0.0f, 0.0f, 3 },
        { "fast reverse rotation, star", -180.0f, 100.0f, 100.0f, 0.0f, 0.0f, 0.0f, 0.0f, 11 },
        { "full swarm pushing out", 180.0f, 0.0f, 100.0f, 1.0f, 1.0f, -1.0f, 0.0f, 10 },
        { "full swarm pulling in with drag", -180.0f, 100.0f, 0.0f, 1.0f, -1.0f, 1.0f, 1.0f, 0 },
        { "drawn octagon, no bounce", 100.0f, 100.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.5f, 5 },
    };
    for (const auto& c : cases)
    {
        auto engine = preparedEngine();
        auto s = movingSettings();
        s.balls = 8;
        s.rotation = c.rotation;
        s.gravity = c.gravity;
        s.bounce = c.bounce;
        s.swarm = c.swarm;
        s.swarmOrbit = c.orbit;
        s.swarmPull = c.pull;
        s.swarmDrag = c.drag;
        s.shape = c.shape;
        s.probability = 1.0f;
        // Long releases and full velocity keep the pool filled with loud voices, the worst case
        // for the output level.
        s.orbRelease = 24.0f;
        s.sensitivity = 0.0f;
        std::fill (std::begin (s.vertexRadius), std::end (s.vertexRadius), 1.15f);
        float peak = 0.0f;
        bool finite = true;
        for (int n = 0; n < 48000 * 8; ++n)
        {
            float l, r;
            engine->tick (l, r, s);
            // Tracked apart from the peak, because comparisons with NaN are false and std::max
            // would pass over it.
            finite = finite && std::isfinite (l) && std::isfinite (r);
            peak = std::max ({ peak, std::abs (l), std::abs (r) });
        }
        EXPECT_TRUE (finite) << c.name;
        // 64 voices of at most 1.9 summed level each, the declick and the 0.14 output scale.
        EXPECT_LT (peak, 64.0f * 1.9f * 0.14f) << c.name;
        EXPECT_GT (peak, 0.0f) << c.name;
        for (const auto& b : engine->balls)
            EXPECT_LE (std::sqrt (b.x * b.x + b.y * b.y), 0.92f * 1.15f) << c.name;
        EXPECT_LE (engine->activeVoices(), 64);
    }
}

TEST (AsterismEngine, VoicesRenderedAheadInABlockKeepEveryBit)
{
    // Ticks inside announced blocks render the voices in runs up to the next physics step; ticks
    // without a block render each sample by itself. Fields that start, steal and end voices in
    // every way (free notes, a full pool, short plain and ADSR envelopes, notes held for a step
    // boundary, a Euclidean gate), at a rate whose physics steps fall between whole samples.
    struct Case
    {
        const char* name;
        double rate;
        Settings settings;
    };
    auto freeNotes = movingSettings();
    freeNotes.probability = 0.85f;
    auto full = movingSettings();
    full.balls = 8;
    // Eight fast particles with full bounce and a long release fill the pool and force voices to
    // be stolen. The cases below start from this one and change the envelope or the rhythm.
    full.rotation = 180.0f;
    full.bounce = 100.0f;
    full.orbRelease = 24.0f;
    auto shortPlain = full;
    shortPlain.orbAttack = 40.0f;
    shortPlain.orbRelease = 0.08f;
    shortPlain.instrument = 4;
    auto adsr = full;
    adsr.orbAdsr = true;
    adsr.orbAttack = 3.0f;
    adsr.orbDecay = 20.0f;
    adsr.orbHold = 15.0f;
    adsr.orbRelease = 0.05f;
    auto held = full;
    held.rhythmic = true;
    held.orbRelease = 1.5f;
    auto euclid = held;
    euclid.euclid = true;
    const Case cases[] = { { "free", 48000.0, freeNotes }, { "full pool", 48000.0, full }, { "short plain", 44100.0, shortPlain },
                           { "adsr", 48000.0, adsr }, { "held for the step", 48000.0, held }, { "euclidean", 44100.0, euclid } };
    // The sizes add up to 947, which shares no factor with the 200 samples of a physics step, so
    // block edges move through the steps. Blocks of 1 to 3 samples test runs cut very short.
    const int blockSizes[] = { 128, 1, 37, 512, 64, 3, 200, 2 };
    // Every field of a group up to its last lane bits (the padding after them is not state).
    const size_t voiceBytes = offsetof (AsterismEngine::VoiceGroup, ramping) + sizeof (uint32_t);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto inBlocks = preparedEngine (c.rate, 7);
        auto bySample = preparedEngine (c.rate, 7);
        auto s = c.settings;
        // An eighth of a second: 6000 samples at 48 kHz, 5512 at 44.1 kHz, where the half sample
        // is dropped.
        const int stepSamples = (int) (c.rate / 8.0);
        int n = 0, block = 0, sounding = 0;
        while (n < (int) c.rate * 4)
        {
            const int size = blockSizes[block++ % std::size (blockSizes)];
            // Only this engine learns the block size, and exactly that many ticks follow.
            // `bySample` gets no announcement and is the reference.
            inBlocks->beginBlock (size);
            for (int i = 0; i < size; ++i, ++n)
            {
                s.stepIndex = n / stepSamples;
                s.stepTick = n > 0 && n % stepSamples == 0;
                // The gate is worked out once and both engines read the same settings, so a
                // difference can come only from the way the voices are rendered.
                s.euclidHit = s.euclid && AsterismEngine::euclideanHit (s.stepIndex, 8, 5, 0);
                float l1, r1, l2, r2;
                inBlocks->tick (l1, r1, s);
                bySample->tick (l2, r2, s);
                // Compared as bytes, since == would accept 0 for -0 and would reject two equal
                // NaNs.
                ASSERT_EQ (std::memcmp (&l1, &l2, sizeof (float)), 0) << "sample " << n;
                ASSERT_EQ (std::memcmp (&r1, &r2, sizeof (float)), 0) << "sample " << n;
                // Checked at every sample, so that a note started early or late is reported where
                // it happens and not at the end of the block.
                ASSERT_EQ (inBlocks->notesStarted, bySample->notesStarted) << "sample " << n;
            }
            // Between blocks every voice is where sample by sample rendering left it.
            for (int g = 0; g < AsterismEngine::numGroups; ++g)
                ASSERT_EQ (std::memcmp (&inBlocks->groups[g], &bySample->groups[g], voiceBytes), 0) << "group " << g << ", sample " << n;
            // The offsets of cut voices are state too; a voice stolen at the wrong sample of a run
            // would leave a different one.
            ASSERT_EQ (std::memcmp (inBlocks->declick, bySample->declick, sizeof (inBlocks->declick)), 0);
            sounding = std::max (sounding, inBlocks->activeVoices());
        }
        // Two silent engines would agree on every bit, so each case has to start notes and sound
        // several voices at once.
        EXPECT_GT (inBlocks->notesStarted, 10u);
        EXPECT_GT (sounding, 2);
    }
}
