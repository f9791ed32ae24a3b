// The callback's side of the collision instrument: block settings, the rhythm step and Euclidean
// gate per sample, the engine per sample, preparation, reseeding and the published field state.
#include "core/OrvelProcessor.h"

#include "engine/Music.h"
#include "engine/SilenceShortcuts.h"
#include "engine/StillBlocks.h"

#include <cmath>

namespace
{
// "Wall repeat" items after "GLOBAL": "OFF", "100 MS", "250 MS", "500 MS", "1 S".
constexpr float wallRepeatSeconds[5] = { 0.0f, 0.1f, 0.25f, 0.5f, 1.0f };

// The editor draws the field a few dozen times a second: the particles published once per this
// many samples or more look the same to it.
constexpr int particlePeriod = 128;

// The floor without the library call: a truncation less one where it went up (the rhythm's
// steps stay far inside the range a conversion takes).
int64_t stepOf (double beat, double stepsPerBeat)
{
    const double x = beat * stepsPerBeat;
    const auto whole = (int64_t) x;
    return x < (double) whole ? whole - 1 : whole;
}
}

void OrvelProcessor::resolveWallParameters()
{
    // The first use of the wall ids builds the id tables; here, not on the audio thread.
    for (int i = 0; i < AsterismEngine::maxWalls; ++i)
        for (int j = 0; j < 2; ++j)
            wallValues[i][j] = parameterTable.raw (indexedId ("wall", i, j));
}

void OrvelProcessor::prepareAsterism (double sampleRate)
{
    resolveWallParameters();
    asterismEngine.prepare (sampleRate);
    asterismBlock.unpublished = particlePeriod;   // the first block publishes
}

void OrvelProcessor::reseedAsterism (int seed)
{
    asterismEngine.reset ((uint32_t) seed);
}

namespace
{
void spanAhead (OrvelProcessor& p);

// A quiet run the last block's samples left unfinished serves this block's first samples too,
// as it would have served the block's first tick in full: the run's checks are the ticks', and
// what the tick would hand the processor (no impact, no note, no pulse) changes nothing. Only
// the rhythm step waits for the block's end, which needs the clock to go on from the last
// block's step (a step that went back would have fired anew). The impact voices' rows are
// counted from a sample inside the block, so a layer with a designer share starts in full.
void spanFromStart (OrvelProcessor& p)
{
    const auto& designer = p.designerRuntimes[1];
    if (designer.mix > 0.0f || designer.mixTarget > 0.0f || p.impacts.active
        || p.asterismBlock.lastStep < p.asterismEngine.stepIndex)
        return;
    spanAhead (p);
}
}

void OrvelProcessor::asterismSettingsStage()
{
    auto& s = asterismSettings;
    auto& a = asterismBlock;
    if (wallValues[0][0] == nullptr)
        resolveWallParameters();

    // The clock may have jumped since the last sample of the previous block, and the outline
    // may have been drawn anew; the rest follows the parameters, the transport and the plan.
    // Only its first `count` corners are read: the same ones need no copy of the whole outline.
    // The drawn copy moves only with the scene version.
    const auto& drawn = audioOutline;
    if (! (SilenceShortcuts::enabled && a.outlineVersion == callbackCache.sceneVersion)
        && ! (SilenceShortcuts::enabled && s.outline.count == drawn.count
              && std::equal (drawn.points.begin(), drawn.points.begin() + std::clamp (drawn.count, 0, AsterismEngine::maxOutlinePoints), s.outline.points.begin())))
        s.outline = drawn;
    a.outlineVersion = callbackCache.sceneVersion;
    // A still block with no phrase plan moves neither the transport nor the plan's reduction:
    // the stage's key needs no compare.
    const bool plainStill = SilenceShortcuts::enabled && block.still && stillBlocks->planOff;
    if (plainStill)
        readTargets = readTargetSink;
    if (! plainStill && stageMoved (settledAsterism, { block.playing ? 1.0 : 0.0, harmonyBlock.planReduction }))
    {
        s.rangeOn = rawValue ("rangeAsterOn") > 0.5f;
        s.rangeLow = (int) rawValue ("rangeAsterLow");
        s.rangeHigh = (int) rawValue ("rangeAsterHigh");

        // Rhythm: free, four note divisions, or a Euclidean pattern.
        s.active = modulatedValue ("orbOn") > 0.5f && block.playing;
        const int rhythm = juce::jlimit (0, 5, (int) modulatedValue ("rhythm"));
        s.rhythmic = rhythm > 0;
        s.euclid = rhythm == 5;
        const double stepBeats = s.euclid ? std::ldexp (1.0, juce::jlimit (0, 2, (int) rawValue ("euclidClock")))
                                          : std::ldexp (1.0, 2 - rhythm);
        a.stepsPerBeat = 1.0 / stepBeats;
        const int steps = (int) rawValue ("euclidSteps");
        a.euclidSteps = steps < 2 ? 1 : std::min (steps, 32);
        a.euclidHits = juce::jlimit (0, a.euclidSteps, (int) rawValue ("euclidHits"));
        a.euclidRotation = (int) rawValue ("euclidRotate");

        // Field.
        s.balls = (int) modulatedValue ("balls");
        s.shape = (int) modulatedValue ("shape");
        for (int i = 0; i < 8; ++i)
        {
            s.vertexRadius[i] = rawValue (vertexIds[i]);
            s.vertexAngle[i] = rawValue (vertexAngleIds[i]);
        }
        s.swarmOrbit = modulatedValue ("swarmOrbit");
        s.swarmPull = modulatedValue ("swarmPull");
        s.swarmDrag = modulatedValue ("swarmDrag");
        s.swarm = modulatedValue ("swarm");
        s.gravity = modulatedValue ("gravity");
        s.bounce = modulatedValue ("bounce");
        s.rotation = modulatedValue ("rotation") * (1.0f + 0.8f * modulatedValue ("drift"));

        const float globalRepeat = rawValue ("wallRepeat");
        for (int i = 0; i < AsterismEngine::maxWalls; ++i)
        {
            s.wallRole[i] = (int) wallValues[i][0]->load();
            const int repeat = juce::jlimit (0, 5, (int) wallValues[i][1]->load());
            s.wallRepeat[i] = repeat == 0 ? globalRepeat : wallRepeatSeconds[repeat - 1];
        }

        // Notes and voices.
        s.root = (int) modulatedValue ("root");
        s.scale = (int) modulatedValue ("scale");
        s.instrument = (int) modulatedValue ("instrument");
        s.octave = (int) modulatedValue ("octave");
        s.gain = 1.0f;
        s.orbAdsr = modulatedValue ("orbAdsr") > 0.5f;
        s.orbDecay = modulatedValue ("orbDecay");
        s.orbSustain = modulatedValue ("orbSustain");
        s.orbHold = modulatedValue ("orbHold");
        s.orbAttack = modulatedValue ("orbAttack");
        s.orbRelease = modulatedValue ("orbRelease") * (1.0f + modulatedValue ("bloom"));
        s.brightness = modulatedValue ("brightness");
        s.sensitivity = modulatedValue ("sensitivity");
        const bool planned = rawValue ("planAsterism") > 0.5f;
        s.probability = modulatedValue ("probability") * (planned ? 1.0f - 0.75f * harmonyBlock.planReduction : 1.0f);
    }
    a.lastStep = stepOf (clockBeats, a.stepsPerBeat);

    // Off and silent with no designer share: the block's samples give one known output and
    // send no pulse to the bass; what their ticks leave behind is taken now and after the loop.
    asterismEngine.beginBlock (block.numSamples);
    a.spanRead = a.spanCount = 0;   // a span never outlives its block
    block.asterismRests = SilenceShortcuts::enabled && asterismEngine.restsWhileOff (s) && ! (designerRuntimes[1].mix > 0.0f);
    if (block.asterismRests)
    {
        impacts.clear();
        asterismEngine.restBlock (block.asterismRestOutput.left, block.asterismRestOutput.right);
    }
    else
    {
        spanFromStart (*this);
    }
}

void OrvelProcessor::asterismRestEnd()
{
    // Samples of a span took no rhythm step: the engine takes the last one now, as their ticks
    // would have (the steps only move forward within a block).
    if (! block.asterismRests)
        asterismEngine.followStep (asterismSettings.stepIndex);
    if (! block.asterismRests || block.numSamples <= 0)
        return;
    auto& s = asterismSettings;
    s.stepIndex = stepOf (clockBeats, asterismBlock.stepsPerBeat);
    asterismBlock.lastStep = s.stepIndex;
    s.chordDegree = layerTrackers[1].current;
    s.inversion = harmonyNow.inversion;
    asterismEngine.followStep (s.stepIndex);
}

void OrvelProcessor::euclideanGateSample (double, double beatAfter)
{
    auto& s = asterismSettings;
    auto& a = asterismBlock;
    // The step before this sample's clock advance is the previous sample's step.
    s.stepIndex = stepOf (beatAfter, a.stepsPerBeat);
    s.stepTick = s.stepIndex != a.lastStep;
    a.lastStep = s.stepIndex;

    s.euclidHit = s.euclid && AsterismEngine::euclideanHit (s.stepIndex, a.euclidSteps, a.euclidHits, a.euclidRotation);
}

namespace
{
// After a sample in full: the samples that follow it, up to the block's end, through which the
// engine would hand out its quiet run and the impact voices their rows at a landed share, taken
// at once. They carry no event, so nothing else in them reads the layer.
[[gnu::noinline]] void spanAhead (OrvelProcessor& p)
{
    auto& a = p.asterismBlock;
    a.spanRead = a.spanCount = 0;
    if (! (SilenceShortcuts::enabled && AsterismEngine::blockShortcuts))
        return;
    // A share on its way moves with every sample (and may wake the impact voices).
    const auto& designer = p.designerRuntimes[1];
    if (designer.mix != designer.mixTarget)
        return;
    const bool voiced = designer.mix > 0.0f;
    int most = std::min (p.block.numSamples - 1 - p.designerSample, AsterismEngine::maxRun);
    if (voiced)
        most = std::min (most, p.impacts.rowsAhead (p.designerSample));
    if (most <= 0)
        return;
    const int count = p.asterismEngine.takeQuietRun (p.asterismSettings, most, a.spanLeft, a.spanRight);
    if (voiced && count > 0)
    {
        float left[AsterismEngine::maxRun], right[AsterismEngine::maxRun];
        p.impacts.takeRows (count, left, right);
        const float mix = designer.mix;
        for (int i = 0; i < count; ++i)
        {
            a.spanLeft[i] += (left[i] - a.spanLeft[i]) * mix;
            a.spanRight[i] += (right[i] - a.spanRight[i]) * mix;
        }
    }
    a.spanCount = count;
}
}

StereoMixer::Stereo OrvelProcessor::asterismSampleInFull()
{
    auto& s = asterismSettings;
    s.chordDegree = layerTrackers[1].current;
    s.inversion = harmonyNow.inversion;

    StereoMixer::Stereo out;
    asterismEngine.tick (out.left, out.right, s);
    block.impactStrength = std::max (block.impactStrength, asterismEngine.impactLevel);

    // The designer impact voices play the same notes and take over the modal voices' sound by
    // the layer's designer share; with no share they fall silent at once.
    const auto& designer = designerRuntimes[1];
    if (designer.mix > 0.0f)
    {
        if (asterismEngine.noteEventCount > 0)
        {
            const SynthDesigner::Impacts::Envelope envelope { s.orbAttack, s.orbDecay, s.orbSustain, s.orbHold,
                                                              s.orbRelease, s.orbAdsr };
            for (int i = 0; i < asterismEngine.noteEventCount; ++i)
                impacts.start (asterismEngine.noteEvents[i].note, asterismEngine.noteEvents[i].velocity, envelope);
        }
        const auto voices = impacts.render (designer, designerSample, block.numSamples);
        out.left += (voices.left - out.left) * designer.mix;
        out.right += (voices.right - out.right) * designer.mix;
    }
    else if (impacts.active)
    {
        impacts.clear();
    }
    if (block.takeActive)
        for (int i = 0; i < asterismEngine.noteEventCount; ++i)
            recordCollisionNote (asterismEngine.noteEvents[i].note, asterismEngine.noteEvents[i].velocity);
    // A busy field has no quiet run after most samples: no span to try for.
    if (asterismEngine.hasQuietRun())
        spanAhead (*this);
    return out;
}

// The strongest "BASS"-wall pulse of this sample, for the bass accents.
float OrvelProcessor::collisionPulse() const
{
    return asterismEngine.pulse;
}

// The running impact counter, for the response followers.
uint64_t OrvelProcessor::collisionImpacts() const
{
    return asterismEngine.bounceCount;
}

void OrvelProcessor::publishAsterism()
{
    const auto& e = asterismEngine;
    wallAngle = e.angle;
    noteCount = e.notesStarted;
    bounceCount = e.bounceCount;
    asterismVoices = e.activeVoices();
}

void OrvelProcessor::publishParticles()
{
    auto& a = asterismBlock;
    a.unpublished += block.numSamples;
    if (SilenceShortcuts::enabled && a.unpublished < particlePeriod)
        return;
    a.unpublished = 0;
    const auto& e = asterismEngine;
    lastNote = e.lastNote;
    for (int j = 0; j < maxParticles; ++j)
    {
        particleX[j] = e.balls[j].x;
        particleY[j] = e.balls[j].y;
        particleEnergy[j] = e.energy[j];
    }
}
