// What the layers carry across a block's edge when nothing moved there (the glue's and the
// evolution's quiet stretches, the bass's rest and note step, the bass range as handed) keeps the
// output's bits: sessions of mostly short blocks give the same bits with every shortcut on as
// with every one off, through pad voicings, atmosphere clocks, a pattern bass that sounds, the
// phrase plan's last bar, a host that moves its transport back between two blocks, a bass tone
// an LFO moves and a field drawn anew or thinned by the plan.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/SilenceShortcuts.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using testing_support::routeId;
using testing_support::setPlain;

const std::vector<int> lengths { 16, 16, 16, 16, 7, 1, 32, 16, 64, 16, 128, 3 };

// Whether the block from sample `done` on holds the moment `seconds`.
bool inBlock (double seconds, int done, int length)
{
    const auto n = (int) (seconds * 48000.0);
    return done <= n && n < done + length;
}

// Chords each bar under a generated bass that sounds.
void barChords (OrvelProcessor& p)
{
    setPlain (p, "tempo", 180.0f);
    setPlain (p, "progression", 1.0f);
    setPlain (p, "bars", 1.0f);
    setPlain (p, "bassLevel", 0.8f);
}

// ...with evolution on every layer it reaches, both atmospheres stepping each bar and the bass on
// a pattern, under the phrase plan.
void evolvingLayers (OrvelProcessor& p)
{
    barChords (p);
    setPlain (p, "harmonySpread", 1.5f);
    setPlain (p, "evolveOn", 1.0f);
    setPlain (p, "evolveRate", 0.0f);
    setPlain (p, "evolvePad", 0.9f);
    setPlain (p, "evolveGrains", 0.8f);
    setPlain (p, "evolveBassRate", 1.0f);
    setPlain (p, "textureOn", 1.0f);
    setPlain (p, "textureBOn", 1.0f);
    setPlain (p, "evolveTextureRateA", 1.0f);
    setPlain (p, "evolveTextureRateB", 1.0f);
    setPlain (p, "bassPattern", 1.0f);
    setPlain (p, "phrasePlan", 1.0f);
    setPlain (p, "planAmount", 1.0f);
    setPlain (p, "drumsOn", 1.0f);
}

// Both atmospheres heard, B on the texture that reads its motion phase: B's records, handed
// again at each block's start, fold that phase there.
void motionTextureB (OrvelProcessor& p)
{
    setPlain (p, "textureOn", 1.0f);
    setPlain (p, "textureBOn", 1.0f);
    setPlain (p, "textureTypeB", 4.0f);
    setPlain (p, "textureBlend", 0.5f);
    setPlain (p, "textureMotionB", 0.9f);
    setPlain (p, "textureVolume", 0.8f);
}

AsterismEngine::Outline polygon (int corners, float radius)
{
    AsterismEngine::Outline outline;
    outline.count = corners;
    for (int i = 0; i < corners; ++i)
    {
        const float angle = 6.2831853f * (float) i / (float) corners;
        outline.points[(size_t) i] = { radius * std::cos (angle), radius * std::sin (angle) };
    }
    return outline;
}

// The field on a drawn pentagon; a triangle is drawn a second in (no parameter moves).
void drawnField (OrvelProcessor& p)
{
    setPlain (p, "shape", 5.0f);
    setPlain (p, "balls", 8.0f);
    p.setCollisionOutline (polygon (5, 0.6f));
}

// ...under the phrase plan, whose parts thin the field's notes.
void plannedField (OrvelProcessor& p)
{
    drawnField (p);
    setPlain (p, "phrasePlan", 1.0f);
    setPlain (p, "planAmount", 1.0f);
}

void drawTriangle (OrvelProcessor& p, int done, int length)
{
    if (inBlock (1.0, done, length))
        p.setCollisionOutline (polygon (3, 0.7f));
}

// The bass's tone and then the key written while it sounds.
void moveToneAndKey (OrvelProcessor& p, int done, int length)
{
    const auto at = [done, length] (double seconds) { return inBlock (seconds, done, length); };
    if (at (1.3))
        setPlain (p, "bassTone", 0.9f);
    if (at (2.6))
        setPlain (p, "root", 3.0f);
}

// The evolution's clock written mid-step; the evolution off a while, its energies falling.
void moveEvolution (OrvelProcessor& p, int done, int length)
{
    const auto at = [done, length] (double seconds) { return inBlock (seconds, done, length); };
    if (at (1.7))
        setPlain (p, "evolveRate", 2.0f);
    if (at (2.5))
        setPlain (p, "evolveOn", 0.0f);
    if (at (3.3))
        setPlain (p, "evolveOn", 1.0f);
}

// ...and LFO 3, a slow ramp, on the bass tone through route 2: no block holds its reads.
void modulatedBassTone (OrvelProcessor& p)
{
    evolvingLayers (p);
    setPlain (p, "bassPattern", 0.0f);
    setPlain (p, OrvelProcessor::lfoIds[2][1], 2.0f);
    setPlain (p, OrvelProcessor::lfoIds[2][0], 0.4f);
    setPlain (p, routeId (1, 0), 5.0f);
    setPlain (p, routeId (1, 1), 38.0f);
    setPlain (p, routeId (1, 2), 0.5f);
}

struct Case
{
    const char* name;
    int preset;                     // -1: the default patch
    void (*setUp) (OrvelProcessor&);
    double seconds;
    double hostFrom;                // the host's beat at the start (< 0: no host transport)
    double jumpAt;                  // seconds at which the host moves back a bar and a bit (< 0: never)
    void (*move) (OrvelProcessor&, int done, int length) = nullptr;  // before each block
};

std::vector<uint32_t> render (const Case& c, bool shortcuts)
{
    auto processor = testing_support::playingProcessor (c.preset, shortcuts);
    auto& p = *processor;
    if (c.setUp != nullptr)
        c.setUp (p);
    testing_support::HostTransport host;
    host.bpm = 180.0;
    host.playing = true;
    if (c.hostFrom >= 0.0)
    {
        setPlain (p, "hostSync", 1.0f);
        p.setPlayHead (&host);
    }
    p.prepareToPlay (48000.0, *std::max_element (lengths.begin(), lengths.end()));

    // The host plays on from where the processor's clock stands, but once: no parameter moves.
    bool jumped = false;
    const auto follow = [&] (juce::AudioBuffer<float>& block, int done)
    {
        if (c.move != nullptr)
            c.move (p, done, block.getNumSamples());
        host.ppq = done == 0 ? c.hostFrom : p.clockBeats;
        if (c.jumpAt >= 0.0 && ! jumped && done >= (int) (c.jumpAt * 48000.0))
        {
            host.ppq = std::max (0.0, p.clockBeats - 4.3);
            jumped = true;
        }
    };
    std::vector<uint32_t> bits;
    testing_support::playSession (p, lengths, c.seconds, bits, {}, follow);
    p.setPlayHead (nullptr);
    SilenceShortcuts::enabled = true;
    return bits;
}

TEST (LayerEdges, StateCarriedAcrossStillBlockEdgesKeepsTheBitsOfThePlainPath)
{
    const Case cases[] = {
        { "default patch", -1, nullptr, 4.0, -1.0, -1.0 },
        { "preset 3", 3, nullptr, 4.0, -1.0, -1.0 },
        { "evolving layers into the plan's last bar", -1, evolvingLayers, 4.0, 57.0, -1.0 },
        { "evolving layers, the host moving back", -1, evolvingLayers, 4.0, 20.0, 2.0 },
        { "evolving layers, the evolution's clock written", -1, evolvingLayers, 4.0, 20.3, -1.0, moveEvolution },
        { "chords each bar, the host moving back", -1, barChords, 4.0, 20.0, 2.0 },
        { "chords each bar, the bass's tone and the key written", -1, barChords, 4.0, -1.0, -1.0, moveToneAndKey },
        { "a bass tone an LFO moves", -1, modulatedBassTone, 4.0, 57.0, -1.0 },
        { "a field drawn anew", -1, drawnField, 2.0, -1.0, -1.0, drawTriangle },
        { "a field into the plan's next part", -1, plannedField, 3.0, 60.5, -1.0 },
        { "atmosphere B on a texture of the motion phase", -1, motionTextureB, 4.0, -1.0, -1.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto plain = render (c, false);
        const auto shortcuts = render (c, true);
        ASSERT_TRUE (std::any_of (plain.begin(), plain.end(), [] (uint32_t b) { return (b << 1) != 0; })) << "silent session";
        ASSERT_EQ (shortcuts.size(), plain.size());
        const auto at = testing_support::firstDifference (shortcuts, plain);
        EXPECT_EQ (at, plain.size()) << "first difference at sample " << at / 2;
    }
}
}
