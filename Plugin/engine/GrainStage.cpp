// The callback's side of the granular layer: block settings, roam, position, gate and the sample hand-off.
#include "core/OrvelProcessor.h"

#include "engine/GrainRoam.h"
#include "engine/SilenceShortcuts.h"

namespace
{
// No jump and no evolution pull on the grains: the target follows from roam and wander alone
// and the density holds (both hold through the block).
bool motionAlone (const OrvelProcessor& p) noexcept
{
    const auto& h = p.harmonyBlock;
    return p.grainBlock.jump <= 0.0f && (h.evolutionActive ? h.evolveGrains : 0.0f) == 0.0f;
}

// Roam and wander for a stretch of samples from this one on, up to the block's end, at the
// clock and phase each sample's steps reach; with the motion alone, then the 40 ms glide toward
// each target in turn. False where the block has too few samples left to gain by it.
[[gnu::noinline]] bool workMotionAhead (OrvelProcessor& p) noexcept
{
    auto& g = p.grainBlock;
    const int count = std::min (OrvelProcessor::GrainBlock::motionAhead, p.block.numSamples - (p.designerSample + 1));
    if (count < 2)
        return false;
    double clock = p.roamClock, phase = p.roamPhase;
    for (int k = 0; k < count; ++k)
    {
        g.motionClock[k] = clock;
        g.motionPhase[k] = phase;
        clock += g.increment;
        phase += g.increment;
    }
    GrainRoam::motionAhead (g.motionClock, g.motionPhase, count, g.roamMode, g.roamRange, g.wander + 0.5f * g.drift,
                            g.position, g.motion);
    g.motionGlided = motionAlone (p);
    g.energyWeight = p.harmonyBlock.evolutionActive ? p.harmonyBlock.evolveGrains : 0.0f;
    if (g.motionGlided)
    {
        // The energy's term is +0 or -0 (a finite energy weighed by 0), and the target comes out
        // the same for either. Each entry becomes the position its sample glides to.
        float position = p.grainPosition;
        for (int k = 0; k < count; ++k)
        {
            position += (GrainRoam::target (g.motion[k], 0.0f, 0.0f) - position) * p.grainPositionCoefficient;
            g.motion[k] = position;
        }
    }
    g.motionAt = 0;
    g.motionCount = count;
    return true;
}

// Roaming and playing at a landed speed with no hold, the clock and phase take the same step every sample
// to the block's end: roam and wander are worked out for a stretch of them at once (with the
// motion alone, the read position itself). An entry is taken only where this sample's steps
// reached the clock and phase it was worked out for.
inline bool motionHeldAhead (OrvelProcessor& p) noexcept
{
    auto& g = p.grainBlock;
    if (! (SilenceShortcuts::enabled && p.block.playing && ! (g.hold > 0.0f) && p.playbackSpeedValue == p.block.speedTarget))
        return false;
    if (g.motionAt < g.motionCount && g.motionClock[g.motionAt] == p.roamClock && g.motionPhase[g.motionAt] == p.roamPhase)
        return true;
    return workMotionAhead (p);
}

// The jump holds through each step of its clock: worked out again when a step begins. Out of
// line, so the common path (no jump) saves no registers for its calls.
[[gnu::noinline]] float jumpOffset (OrvelProcessor& p) noexcept
{
    auto& g = p.grainBlock;
    const double step = std::floor (p.roamClock * (30.0 + 40.0 * g.chaos));
    if (! (SilenceShortcuts::enabled && step == g.jumpStep))
    {
        g.jumpOffset = GrainRoam::jump (p.roamClock, g.chaos, g.jump);
        g.jumpStep = step;
    }
    return g.jumpOffset;
}

// The read position's glide toward its target from `moved` (position + roam + wander), with the
// jump and the evolution's pull by `evolveWeight`; the evolution's energy moves the density too.
inline void glideFrom (OrvelProcessor& p, float moved, float evolveWeight) noexcept
{
    const float jump = p.grainBlock.jump <= 0.0f ? 0.0f : jumpOffset (p);
    const float energy = (p.grainEnergySmooth - 0.35f) * evolveWeight;
    const float target = GrainRoam::target (moved, jump, energy);
    p.grainSettings.density = std::min (100.0f, (1.0f + 0.75f * energy) * p.grainDensityBase);
    p.grainPosition += (target - p.grainPosition) * p.grainPositionCoefficient;
    p.grainSettings.position = p.grainPosition;
}

// The sample's step and read position the long way, `stepped` when the clock and phase have
// taken this sample's step already.
[[gnu::noinline]] void positionInFull (OrvelProcessor& p, bool stepped) noexcept
{
    auto& s = p.grainSettings;
    auto& g = p.grainBlock;
    if (! stepped && p.block.playing)
    {
        // The step follows the tape speed alone within a block: it is worked out when that moves.
        if (p.playbackSpeedValue != g.incrementSpeed)
        {
            g.increment = GrainRoam::increment (p.playbackSpeedValue, g.roamSpeed, g.elastic, p.preparedSampleRate);
            if (SilenceShortcuts::enabled)
                g.incrementSpeed = p.playbackSpeedValue;
        }
        GrainRoam::advance (p.roamClock, p.roamPhase, g.increment, g.hold);
    }

    // While scrubbing the block's density holds; otherwise evolution energy moves it per sample.
    if (! p.scrubbing)
    {
        // position + roam + wander, summed left to right as the target sums it (both 0 unless
        // the position roams).
        const auto roamed = [&p, &g]
        { return g.position + GrainRoam::roam (p.roamPhase, g.roamMode, g.roamRange) + GrainRoam::wander (p.roamClock, g.wander + 0.5f * g.drift); };
        float moved;
        if (! g.roamOn)
        {
            moved = g.position + 0.0f + 0.0f;
        }
        else if (! motionHeldAhead (p))
        {
            moved = roamed();
        }
        else if (! g.motionGlided)
        {
            moved = g.motion[g.motionAt++];
        }
        else if (std::isfinite (p.grainEnergySmooth))
        {
            p.grainPosition = g.motion[g.motionAt++];
            s.position = p.grainPosition;
            s.density = std::min (100.0f, p.grainDensityBase);
            return;
        }
        else
        {
            // An energy that is not finite reaches the target: the stretch is left.
            g.motionCount = 0;
            moved = roamed();
        }
        glideFrom (p, moved, p.harmonyBlock.evolutionActive ? p.harmonyBlock.evolveGrains : 0.0f);
        return;
    }
    p.grainPosition += (p.grainScrubPoint - p.grainPosition) * p.grainPositionCoefficient;
    s.position = p.grainPosition;
}
}

void OrvelProcessor::sampleHandoffStage()
{
    // The previous sample's memory must be freed on the message thread before another swap.
    if (retiredSample.load() != nullptr)
        return;
    if (auto* record = pendingSample.exchange (nullptr))
    {
        grainEngine.exchangeSample (record->left, record->right, record->sampleRate);
        retiredSample.store (record); // now holds the previous vectors
    }
}

void OrvelProcessor::grainSettingsStage()
{
    auto& s = grainSettings;
    auto& g = grainBlock;

    // The input mix takes the value its per-sample glide reaches at the end of this block. Its
    // target is read again only after a parameter write (or while reads are not the raw values).
    if (! (SilenceShortcuts::enabled && block.plainReads && g.mixWrites == blockWrites))
    {
        g.mixTarget = modulatedValue ("mix");
        g.mixWrites = block.plainReads ? blockWrites : ~uint64_t {};
    }
    const float mixTarget = g.mixTarget;
    // A landed glide (a gap of zero) stays landed without the power.
    const float mixGap = inputMix - mixTarget;
    inputMix = mixTarget + (mixGap == 0.0f ? mixGap : mixGap * (float) std::pow (1.0 - (double) inputMixCoefficient, block.numSamples));

    // The rest follows the parameters, the scrub and the plan. Skipped, only the density differs
    // from what a run would leave, and the first sample's glue sets it before anything reads it.
    const float scrubAt = scrubTarget.load();
    if (stageMoved (settledGrains, { scrubAt, wasScrubbing ? 1.0 : 0.0, grainEngine.sampleLeft.empty() ? 1.0 : 0.0,
                                     harmonyBlock.planReduction }))
    {
        s.rangeOn = rawValue ("rangeGrainOn") > 0.5f;
        s.rangeLow = (int) rawValue ("rangeGrainLow");
        s.rangeHigh = (int) rawValue ("rangeGrainHigh");
        s.designer = &designerRuntimes[0];
        s.sampleInBlock = &designerSample;
        s.liveInput = isApplicationBuild && modulatedValue ("source") > 0.5f;

        scrubbing = scrubAt >= 0.0f && ! s.liveInput && ! grainEngine.sampleLeft.empty();

        s.freeze = modulatedValue ("freeze") > 0.5f;
        const float bloom = modulatedValue ("bloom");
        g.drift = modulatedValue ("drift");
        s.size = std::min (2000.0f, (2.0f * bloom + 1.0f) * modulatedValue ("size"));
        s.density = std::min (100.0f, (bloom + 1.0f) * modulatedValue ("density"));
        s.scatter = std::min (1.0f, modulatedValue ("scatter") + 0.3f * g.drift);
        s.spread = modulatedValue ("spread");
        s.reverse = modulatedValue ("reverse");
        s.pitchScatter = modulatedValue ("pitchScatter");

        s.trimStart = modulatedValue ("trimStart");
        s.trimEnd = std::max (modulatedValue ("trimEnd"), s.trimStart + 0.001f);
        grainScrubPoint = GrainRoam::scrubPoint (scrubAt, s.trimStart, s.trimEnd);

        if (scrubbing)
        {
            s.size = std::min (s.size, 120.0f);
            s.density = std::max (s.density, 30.0f);
            s.scatter = 0.0f;
            if (! wasScrubbing)
            {
                grainEngine.spawnCountdown = 0.0;
                grainPosition = grainScrubPoint;
            }
        }
        wasScrubbing = scrubbing;

        s.gain = 1.0f;
        s.envelope = (int) modulatedValue ("envelope");
        s.sampleNote = (int) modulatedValue ("sampleNote");
        s.root = (int) modulatedValue ("root");
        s.scale = (int) modulatedValue ("scale");

        const bool planGrains = rawValue ("planGrains") > 0.5f;
        grainDensityBase = s.density * (planGrains ? 1.0f - 0.65f * harmonyBlock.planReduction : 1.0f);

        const bool motionOn = rawValue ("motionOn") > 0.5f;
        g.roamSpeed = modulatedValue ("roamSpeed");
        g.elastic = motionOn ? modulatedValue ("elastic") : 0.0f;
        g.hold = motionOn ? modulatedValue ("hold") : 0.0f;
        g.roamOn = modulatedValue ("roamOn") > 0.5f;
        g.roamMode = (int) rawValue ("roamMode");
        g.roamRange = modulatedValue ("roamRange");
        g.wander = modulatedValue ("wander");
        g.chaos = modulatedValue ("chaos");
        g.jump = motionOn ? modulatedValue ("jump") : 0.0f;
        g.position = modulatedValue ("position");
        g.grainOn = modulatedValue ("grainOn") > 0.5f;
        g.drone = modulatedValue ("drone") > 0.5f;
        g.jumpStep = -1.0;
        // The roam step follows the tape speed alone while these settings and the rate stay
        // (a prepare runs this again): it is worked out afresh after they move.
        g.incrementSpeed = -1.0f;
    }
    grainBlock.motionAt = grainBlock.motionCount = 0;
    grainEngine.beginBlock (block.numSamples);
}

void OrvelProcessor::grainPositionSample()
{
    auto& s = grainSettings;
    auto& g = grainBlock;

    // Inside a stretch of motion worked out ahead (roaming and not scrubbing with no hold, which
    // hold to the block's end, and the evolution's pull as it was), while playing at the speed
    // the step was worked out for: the clock and phase take the step, and where they reach the
    // entry's, the entry stands for roam and wander (or, glided, for the read position itself).
    bool stepped = false;
    if (g.motionAt < g.motionCount && block.playing && playbackSpeedValue == g.incrementSpeed)
    {
        roamClock += g.increment;
        roamPhase += g.increment;
        if (g.motionClock[g.motionAt] == roamClock && g.motionPhase[g.motionAt] == roamPhase)
        {
            if (! g.motionGlided)
            {
                glideFrom (*this, g.motion[g.motionAt++], g.energyWeight);
                return;
            }
            if (std::isfinite (grainEnergySmooth))
            {
                grainPosition = g.motion[g.motionAt++];
                s.position = grainPosition;
                s.density = std::min (100.0f, grainDensityBase);
                return;
            }
        }
        stepped = true;
    }
    else if (! g.roamOn && ! scrubbing && block.playing && ! (g.hold > 0.0f) && playbackSpeedValue == g.incrementSpeed)
    {
        // Not roaming, with no hold, at the speed the step was worked out for: the clock and
        // phase take the step, and the position glides toward where it is set.
        roamClock += g.increment;
        roamPhase += g.increment;
        glideFrom (*this, g.position + 0.0f + 0.0f, harmonyBlock.evolutionActive ? harmonyBlock.evolveGrains : 0.0f);
        return;
    }
    positionInFull (*this, stepped);
}

void OrvelProcessor::grainGateSample()
{
    auto& s = grainSettings;
    const auto& g = grainBlock;

    if (! block.playing || ! g.grainOn || scrubbing)
        s.gate = g.grainOn && scrubbing; // a scrub sounds even with the transport stopped
    else if (g.drone)
        s.gate = true;
    else
        s.gate = grainAnyHeld;

    s.velocity = (g.drone || scrubbing) ? 1.0f : grainVelocity;
    s.speed = playbackSpeedValue;
    // Landed on the block's target, the speed's glide no longer moves it this block.
    s.speedHolds = playbackSpeedValue == block.speedTarget;
    s.pitch = harmonyNow.grainPitch;
    s.harmonic = harmonyBlock.harmonic;
}
