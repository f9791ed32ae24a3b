// The collision layer and the bass work stretches of samples out at once where nothing can move
// in them: the collision engine's quiet run together with the impact voices' rows, and a
// sounding bass rest with its designer voice's run. Each keeps the bits of taking the samples
// one at a time, and leaves the engines as those samples would, through notes, pulse accents,
// chord changes, a gliding share and blocks of many lengths.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/AsterismEngine.h"
#include "engine/BassVoice.h"
#include "engine/DesignerRuns.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace
{
using testing_support::bitsOf;
using testing_support::setPlain;
using SD = SynthDesigner;

void pushDouble (std::vector<uint32_t>& bits, double x)
{
    uint32_t words[2];
    std::memcpy (words, &x, sizeof (words));
    bits.push_back (words[0]);
    bits.push_back (words[1]);
}

void pushPool (std::vector<uint32_t>& bits, const SD::Impacts& pool)
{
    bits.push_back ((uint32_t) pool.soundingSlots);
    bits.push_back (bitsOf (pool.residual.left));
    bits.push_back (bitsOf (pool.residual.right));
    for (const auto& slot : pool.slots)
    {
        for (float v : { slot.level, slot.lastOutput.left, slot.lastOutput.right })
            bits.push_back (bitsOf (v));
        bits.push_back ((uint32_t) slot.counter);
    }
}

//==============================================================================
// A designer layer with nothing moving: its runs of rows hold to the block's end.
SD::Runtime stillRuntime()
{
    SD::Settings s;
    s.enabled = true;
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

struct Note
{
    int sample, note;
    float velocity;
    int envelope;
};

struct RowsCase
{
    const char* name;
    int blockSamples;
    std::vector<Note> notes;
    int most;  // rows taken at once at most (fewer where the run, the block or a note ends them)
};
}

TEST (LayersWorkedAhead, ImpactRowsTakenTogetherLeaveThePoolAsOneAtATime)
{
    const SD::Impacts::Envelope envelopes[] = {
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.004f, false },         // a release that ends within a few rows
        { 3.0f, 20.0f, 0.5f, 15.0f, 0.01f, true },         // ADSR through decay, hold and release
        { 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, false },           // rings on past every take
        { 200.0f, 10.0f, 0.7f, 0.0f, 0.05f, true },        // a long attack
    };
    std::vector<Note> crowd;  // more than eight slots: the wide envelopes, and notes taken over
    for (int k = 0; k < 20; ++k)
        crowd.push_back ({ 9, 40 + k, 0.3f + 0.03f * (float) k, k % 4 });
    crowd.push_back ({ 3000, 70, 0.9f, 0 });
    crowd.push_back ({ 3000, 74, 0.5f, 1 });
    std::vector<Note> shortOnes;
    for (int n = 5; n < 12000; n += 613)
        shortOnes.push_back ({ n, 45 + n % 19, 0.6f, n % 2 });

    const RowsCase cases[] = {
        { "a note ending inside a take", 128, { { 2, 60, 0.8f, 0 } }, 64 },
        { "notes that end here and there", 128, shortOnes, 100 },
        { "a crowded pool", 100, crowd, 37 },
        { "a take of one row at a time", 64, shortOnes, 1 },
        { "long notes and short blocks", 16, { { 0, 50, 0.7f, 2 }, { 1, 57, 0.4f, 3 }, { 700, 62, 0.9f, 2 } }, 16 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto runtimeOne = stillRuntime(), runtimeTogether = stillRuntime();
        SD::Impacts one, together;
        one.sampleRate = together.sampleRate = 48000.0f;
        one.clear();
        together.clear();
        std::vector<float> takenLeft, takenRight;
        int takenFrom = 0, rowsTaken = 0, takes = 0;
        size_t nextNote = 0;
        for (int n = 0; n < 12000; ++n)
        {
            runtimeOne.advance();
            runtimeTogether.advance();
            for (size_t k = nextNote; k < c.notes.size() && c.notes[k].sample == n; ++k, ++nextNote)
            {
                const auto& note = c.notes[k];
                one.start (note.note, note.velocity, envelopes[note.envelope]);
                together.start (note.note, note.velocity, envelopes[note.envelope]);
            }
            const int sample = n % c.blockSamples;
            const auto expected = one.render (runtimeOne, sample, c.blockSamples);
            StereoSample got;
            const int inTake = n - takenFrom;
            if (inTake < (int) takenLeft.size())
            {
                got = { takenLeft[(size_t) inTake], takenRight[(size_t) inTake] };
                if (inTake + 1 == (int) takenLeft.size())
                {
                    // The take's last row: the pools must stand alike.
                    std::vector<uint32_t> a, b;
                    pushPool (a, one);
                    pushPool (b, together);
                    ASSERT_EQ (testing_support::firstDifference (b, a), a.size()) << "after the take ending at sample " << n;
                }
            }
            else
            {
                got = together.render (runtimeTogether, sample, c.blockSamples);
                // No take reaches past the next note: a note is an event the rows know nothing of.
                int rows = std::min (together.rowsAhead (sample), c.most);
                if (nextNote < c.notes.size())
                    rows = std::min (rows, c.notes[nextNote].sample - n - 1);
                takenLeft.assign ((size_t) std::max (rows, 0), 0.0f);
                takenRight = takenLeft;
                takenFrom = n + 1;
                if (rows > 0)
                {
                    together.takeRows (rows, takenLeft.data(), takenRight.data());
                    rowsTaken += rows;
                    ++takes;
                }
            }
            ASSERT_EQ (bitsOf (got.left), bitsOf (expected.left)) << "sample " << n;
            ASSERT_EQ (bitsOf (got.right), bitsOf (expected.right)) << "sample " << n;
        }
        EXPECT_GT (takes, 20);
        EXPECT_GT (rowsTaken, 1000);
    }
}

//==============================================================================
namespace
{
struct SessionCase
{
    const char* name;
    int preset;   // -1: the default patch
    std::vector<testing_support::TimedMove> setUp, moves;
    bool worksAhead = true;  // false: nothing may be worked out ahead (a glide never lands exactly)
};

const std::vector<std::vector<int>>& sessionLengths()
{
    static const std::vector<std::vector<int>> lengths { { 128 }, { 16 }, { 333, 1, 64, 1024, 7 } };
    return lengths;
}

// The collision layer alone (bed, grains, drums and bass off) playing the designer's impact
// voices over its modal ones, its rhythm's steps a beat or more apart at a quick tempo.
std::vector<testing_support::TimedMove> collisionAlone (float instrument, float rhythm)
{
    return { { 0.0, "grainOn", 0.0f }, { 0.0, "padOn", 0.0f }, { 0.0, "textureOn", 0.0f }, { 0.0, "textureBOn", 0.0f },
             { 0.0, "drumsOn", 0.0f }, { 0.0, "bassLevel", 0.0f }, { 0.0, "orbOn", 1.0f }, { 0.0, "balls", 8.0f },
             { 0.0, "instrument", instrument }, { 0.0, "rhythm", rhythm }, { 0.0, "designAster1Shape", 3.0f },
             { 0.0, "designAster1Level", 1.0f }, { 0.0, "orbRelease", 0.6f }, { 0.0, "tempo", 180.0f },
             { 0.0, "euclidClock", 0.0f } };
}

// One layer's way of working ahead, switched by `shortcut`: what a block leaves to record, and
// whether it worked samples out ahead.
struct AheadForm
{
    bool& shortcut;
    double preRoll;  // seconds played before the session, unrecorded
    std::function<void (const OrvelProcessor&, std::vector<uint32_t>&)> record;
    std::function<bool (const OrvelProcessor&)> workedAhead;
};

std::vector<uint32_t> session (const SessionCase& c, const std::vector<int>& lengths, const AheadForm& form, bool ahead, int& worked)
{
    form.shortcut = ahead;
    auto processor = testing_support::playingProcessor (c.preset, true);
    auto& p = *processor;
    for (const auto& move : c.setUp)
        setPlain (p, move.id, move.value);
    p.prepareToPlay (48000.0, 1024);
    std::vector<uint32_t> bits;
    if (form.preRoll > 0.0)
        testing_support::playSession (p, { 1024 }, form.preRoll, bits);
    bits.clear();
    worked = 0;
    testing_support::playSession (p, lengths, 3.0, bits, c.moves, {}, [&]
    {
        worked += form.workedAhead (p) ? 1 : 0;
        form.record (p, bits);
    });
    form.shortcut = true;
    return bits;
}

// Each case at each block pattern with the layer's shortcut off and on: the same bits, and blocks
// worked out ahead where the case has them (a session of 16-sample blocks may have few).
void compareSessions (const SessionCase* cases, size_t numCases, const AheadForm& form)
{
    for (size_t k = 0; k < numCases; ++k)
        for (const auto& lengths : sessionLengths())
        {
            const auto& c = cases[k];
            SCOPED_TRACE (std::string (c.name) + ", blocks from " + std::to_string (lengths[0]));
            int plainWorked = 0, worked = 0;
            const auto plain = session (c, lengths, form, false, plainWorked);
            const auto ahead = session (c, lengths, form, true, worked);
            ASSERT_EQ (ahead.size(), plain.size());
            EXPECT_EQ (testing_support::firstDifference (ahead, plain), plain.size()) << "output, and the layer after each block";
            EXPECT_EQ (plainWorked, 0);
            if (! c.worksAhead)
            {
                EXPECT_EQ (worked, 0);
            }
            else if (lengths[0] != 16)
            {
                EXPECT_GT (worked, 10) << "blocks with samples worked out ahead";
            }
        }
}
}

TEST (LayersWorkedAhead, CollisionSpansKeepEveryBitAndLeaveTheEngines)
{
    const SessionCase cases[] = {
        { "the designer's voices at a landed share", -1, collisionAlone (17.0f, 0.0f), {} },
        { "the share gliding in and out", -1, collisionAlone (17.0f, 0.0f),
          { { 0.6, "instrument", 16.0f }, { 1.4, "instrument", 17.0f }, { 2.2, "instrument", 2.0f } } },
        { "the modal voices alone", -1, collisionAlone (11.0f, 0.0f), {} },
        // Voices ringing on in runs while the field is off; switched on, its physics clock goes
        // on from where it stood, inside a run.
        { "the field switched off and on", -1, collisionAlone (11.0f, 0.0f),
          { { 0.7, "orbOn", 0.0f }, { 1.1, "orbOn", 1.0f }, { 1.6, "orbOn", 0.0f }, { 1.7, "orbOn", 1.0f },
            { 2.2, "orbOn", 0.0f }, { 2.25, "orbOn", 1.0f } } },
        { "notes held for the step", -1, collisionAlone (17.0f, 3.0f), {} },
        { "a Euclidean gate", -1, collisionAlone (17.0f, 5.0f), {} },
        { "preset 3", 3, {}, {} },
    };
    const AheadForm spans { AsterismEngine::blockShortcuts, 0.0,
                            [] (const OrvelProcessor& p, std::vector<uint32_t>& bits)
                            {
                                const auto& e = p.asterismEngine;
                                pushPool (bits, p.impacts);
                                bits.push_back ((uint32_t) e.stepIndex);
                                bits.push_back (e.stepFired ? 1u : 0u);
                                pushDouble (bits, e.physicsCountdown);
                                bits.push_back ((uint32_t) e.notesStarted);
                                bits.push_back ((uint32_t) e.activeVoices());
                            },
                            [] (const OrvelProcessor& p) { return p.asterismBlock.spanCount > 0; } };
    compareSessions (cases, std::size (cases), spans);
}


//==============================================================================
namespace
{
std::vector<testing_support::TimedMove> designerBass (float voice)
{
    return { { 0.0, "bassLevel", 0.9f }, { 0.0, "bassVoice", voice }, { 0.0, "designBass1Shape", 3.0f },
             { 0.0, "designBass1Level", 1.0f }, { 0.0, "bassPattern", 0.0f } };
}

}

TEST (LayersWorkedAhead, BassRestsAheadKeepEveryBitAndGiveTheVoiceBack)
{
    std::vector<testing_support::TimedMove> pulses = designerBass (4.0f);
    for (auto move : std::vector<testing_support::TimedMove> { { 0.0, "orbOn", 1.0f }, { 0.0, "balls", 8.0f }, { 0.0, "bounce", 100.0f } })
        pulses.push_back (move);
    static std::vector<std::string> wallIds;
    wallIds.clear();
    for (int w = 0; w < AsterismEngine::maxWalls; w += 2)
        wallIds.push_back (OrvelProcessor::indexedId ("wall", w, 0));
    for (const auto& id : wallIds)
        pulses.push_back ({ 0.0, id.c_str(), 5.0f });  // "BASS": pulse accents within rests

    // Chords every bar: new notes where rests worked out ahead end.
    auto chords = designerBass (1.0f);
    chords.push_back ({ 0.0, "progression", 1.0f });
    chords.push_back ({ 0.0, "bars", 1.0f });
    chords.push_back ({ 0.0, "tempo", 170.0f });
    auto designerChords = chords;
    designerChords[1].value = 4.0f;
    auto gliding = designerBass (4.0f);
    gliding.push_back ({ 0.0, "progression", 3.0f });
    gliding.push_back ({ 0.0, "bars", 1.0f });
    gliding.push_back ({ 0.0, "bassGlide", 250.0f });

    const SessionCase cases[] = {
        { "preset 3", 3, {}, {} },
        { "the designer's bass", -1, designerBass (4.0f), {} },
        { "pulse accents", -1, pulses, {} },
        { "an internal timbre, a chord every bar", -1, chords, {} },
        { "the designer's bass, a chord every bar", -1, designerChords, {} },
        { "a gliding designer bass", -1, gliding, { { 1.5, "bassVoice", 2.0f }, { 2.3, "bassLevel", 0.0f } }, false },
    };
    // The timbres' crossfade weights settle over seconds; only then does the voice rest.
    const AheadForm rests { BassVoice::blockShortcuts, 4.0,
                            [] (const OrvelProcessor& p, std::vector<uint32_t>& bits)
                            {
                                const auto& b = p.bass;
                                for (float v : { b.phase, b.envelope, b.onSmooth, b.frequency })
                                    bits.push_back (bitsOf (v));
                                bits.push_back (b.steady ? 1u : 0u);
                                bits.push_back ((uint32_t) p.designerHeldRuns[3].position);
                                bits.push_back ((uint32_t) p.designerHeldRuns[3].next);
                            },
                            [] (const OrvelProcessor& p) { return p.bassRest.aheadCount > 0; } };
    compareSessions (cases, std::size (cases), rests);
}
