// The audio callback: frame, block stages in order, the per-sample loop and the after-loop stages.
#include "core/OrvelProcessor.h"

#include "engine/DesignerRuns.h"
#include "engine/FxMath.h"
#include "engine/SilenceShortcuts.h"
#include "engine/StillBlocks.h"

#include <array>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <type_traits>

#if defined(__SSE__)
 #include <xmmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
 #include <x86intrin.h>
 #define ORVEL_CYCLE_COUNTER 1
#else
 #define ORVEL_CYCLE_COUNTER 0
#endif

namespace
{
// The load figure's clock: the processor's cycle counter where there is one (a read costs next
// to nothing; its rate is measured against the system clock now and then), else the system clock.
int64_t loadClock() noexcept
{
#if ORVEL_CYCLE_COUNTER
    return (int64_t) __rdtsc();
#else
    return juce::Time::getHighResolutionTicks();
#endif
}

uint32_t bitsOf (float x) noexcept
{
    uint32_t b;
    std::memcpy (&b, &x, sizeof (b));
    return b;
}

// `steps` one-pole steps of `value` toward `target`, each as the sample loop takes it; a step that
// leaves the bits as they are leaves every later one so too.
void followSteps (float& value, float target, float coefficient, int steps) noexcept
{
    for (int k = 0; k < steps; ++k)
    {
        const float next = value + (target - value) * coefficient;
        if (bitsOf (next) == bitsOf (value))
            return;
        value = next;
    }
}

// Flush-to-zero and denormals-are-zero for the callback, restored on the way out: the library's
// guard takes two calls a block; the status register's own intrinsics are a few instructions.
#if defined(__SSE__)
struct CallbackNoDenormals
{
    const unsigned int saved = _mm_getcsr();
    CallbackNoDenormals() noexcept { _mm_setcsr (saved | 0x8040u); }
    ~CallbackNoDenormals() { _mm_setcsr (saved); }
};
#else
using CallbackNoDenormals = juce::ScopedNoDenormals;
#endif

// Releases the render lock on every way out of a rendered block, exceptions included.
struct RenderLockRelease
{
    juce::SpinLock& lock;
    ~RenderLockRelease() { lock.exit(); }
};

bool isControllerMessage (const uint8_t* data, int size)
{
    return size == 3 && (data[0] & 0xf0) == 0xb0;
}

// Sustain, all-sound-off and all-notes-off must still reach the voices, or notes hang.
bool controllerPlaysVoices (const uint8_t* data)
{
    return data[1] == 64 || data[1] == 120 || data[1] == 123;
}
}

void OrvelProcessor::StillBlocksRelease::operator() (StillBlocks* still) const noexcept
{
    delete still;
}

bool OrvelProcessor::StillBlocks::beforeModulation (OrvelProcessor& p, const juce::MidiBuffer& midi) noexcept
{
    auto* s = p.stillBlocks.get();
    if (s == nullptr)
        return false;
    // A take may stop the transport inside a block: the block after one that started with a take
    // running runs in full.
    const bool takeQuiet = ! p.takeRecording.load() && p.takeTailRemaining.load() < 0;
    const bool follows = s->clean && takeQuiet;
    s->clean = false;
    s->takeQuiet = takeQuiet;
    // No parameter written, no MIDI, the scenes, the outline and the replay count as they were,
    // no scene edit taken or overriding. (No controller value is pending either: only MIDI learn
    // sets one, and the last block's reads were the raw values.)
    return follows && SilenceShortcuts::enabled && SilenceShortcuts::stillBlocks && p.blockWrites == s->writes && midi.data.isEmpty()
           && p.callbackCache.sceneVersion == s->sceneVersion && p.replayCounter.load() == p.appliedReplayCounter
           && p.sceneSnapshotValid.load() && p.sceneTakenMask.load() == 0 && p.sceneOverrideMask.load() == 0 && holdTransport (p);
}

void OrvelProcessor::StillBlocks::noteFullRun (OrvelProcessor& p) noexcept
{
    auto* s = p.stillBlocks.get();
    if (s == nullptr)
        return;
    // Off and at rest, with the settings it read held, a designer layer reads nothing more and
    // only configuration wakes it.
    s->designerResting = p.numDesignerAwake == 0;
    for (const auto& runtime : p.designerRuntimes)
        s->designerResting = s->designerResting && runtime.resting() && ! runtime.raw.enabled && runtime.rawWrites == p.blockWrites;
    s->bassGenerated = ! (p.rawValue ("bassMode") > 0.5f);
}

// The per-sample loop. Its plain form takes every case; the quick form takes the samples of a
// block after its last event while the clock's glue steps every sample (it cannot rest) and the
// mix is queued, with those checks decided once. Both give the same bits (SilenceShortcuts).
struct OrvelProcessor::SampleLoop
{
    // Samples `first` to `end`, in the quick form.
    static void quickRun (OrvelProcessor& p, const float* inLeft, const float* inRight, float* left, float* right, int first, int end)
    {
        // A tape speed on its target stays there (its step adds +0), and the grains were handed
        // it: no step of the run moves it or hands it again.
        const auto& speed = p.grainSettings;
        if (SilenceShortcuts::enabled && p.playbackSpeedValue == p.block.speedTarget && speed.speed == p.playbackSpeedValue && speed.speedHolds)
            quickRunAs<true> (p, inLeft, inRight, left, right, first, end);
        else
            quickRunAs<false> (p, inLeft, inRight, left, right, first, end);
    }

    template <bool landed>
    static void quickRunAs (OrvelProcessor& p, const float* inLeft, const float* inRight, float* left, float* right, int first, int end)
    {
        // No event is left: the notes the grains' pitch and gate follow hold, so after the first
        // sample they are what the glue last noted (see glue). Where they are so already (no note
        // came since), the first sample may be taken steadily too.
        int n = first;
        const auto& q = p.glueQuiet;
        if (landed && n < end && q.on && p.grainTranspose == q.grainTranspose && p.grainVelocity == q.grainVelocity
            && p.grainAnyHeld == q.grainAnyHeld)
            n = steadyRun (p, inLeft, inRight, left, right, n, end);
        if (n == first && n < end)
            sample<true, false, landed> (p, inLeft, inRight, left, right, n++);
        // A quiet stretch that cannot be taken steadily stays so until its end, where the glue
        // runs in full again.
        double unsteadyUntil = -1.0;
        while (n < end)
        {
            if (landed && p.glueQuiet.on && ! (p.clockBeats < unsteadyUntil))
            {
                const int from = n;
                n = steadyRun (p, inLeft, inRight, left, right, n, end);
                if (n == from)
                    unsteadyUntil = p.glueQuiet.until;
                if (n == end)
                    break;
            }
            sample<true, true, landed> (p, inLeft, inRight, left, right, n++);
        }
    }

    // Inside the glue's quiet stretch with the tape speed landed, the grains' notes noted, no
    // take and the evolution's step decided for the stretch, a sample's glue is the clock, the
    // energies, the bass note and the grain position: everything else it would check holds until
    // the stretch ends or a take starts. Takes such samples from `n` on and returns the first it
    // did not take (`n` itself where the run cannot start here).
    static int steadyRun (OrvelProcessor& p, const float* inLeft, const float* inRight, float* left, float* right, int n, int end)
    {
        using Evolution = GlueQuiet::Evolution;
        const auto& q = p.glueQuiet;
        const auto& now = p.harmonyNow;
        const auto& block = p.block;
        if (! (SilenceShortcuts::enabled && SilenceShortcuts::quickSamples && block.playing && ! block.takeActive
               && now.padVoicingLevel == q.padVoicingLevel && now.grainStep == q.grainStep && ! p.takeRecording.load()))
            return n;
        const auto run = [&] (auto evolution)
        {
            constexpr auto e = decltype (evolution)::value;
            if (block.grainIdle)
                return block.asterismRests ? steadySamples<e, true, true> (p, inLeft, inRight, left, right, n, end)
                                           : steadySamples<e, true, false> (p, inLeft, inRight, left, right, n, end);
            return block.asterismRests ? steadySamples<e, false, true> (p, inLeft, inRight, left, right, n, end)
                                       : steadySamples<e, false, false> (p, inLeft, inRight, left, right, n, end);
        };
        switch (q.evolution)
        {
            case Evolution::follows: return run (std::integral_constant<Evolution, Evolution::follows> {});
            case Evolution::rests: return run (std::integral_constant<Evolution, Evolution::rests> {});
            case Evolution::fades: return run (std::integral_constant<Evolution, Evolution::fades> {});
            case Evolution::full: break;
        }
        return n;
    }

    template <GlueQuiet::Evolution evolution, bool grainIdle, bool asterismRests>
    static int steadySamples (OrvelProcessor& p, const float* inLeft, const float* inRight, float* left, float* right, int n, int end)
    {
        auto& block = p.block;
        const int start = n;
        const double until = p.glueQuiet.until;
        const double step = block.beatsPerSample;
        // What each quiet glue sample would set again, set once: no step of the run sets it otherwise.
        p.harmonyNow.textureStepped[0] = p.harmonyNow.textureStepped[1] = false;
        if (! asterismRests)
            p.asterismSettings.stepTick = false;
        for (; n < end; ++n)
        {
            // A take that starts, or a clock that leaves the stretch, hands the sample back.
            const double beatBefore = p.clockBeats;
            const double beat = beatBefore + step;
            if (! (beat < until) || p.takeRecording.load())
                break;
            p.clockBeats = beat;
            if (evolution == GlueQuiet::Evolution::follows)
                p.followEnergies (p.grainMotion.intensity, p.padMotion.intensity);
            else if (evolution == GlueQuiet::Evolution::fades)
                p.followEnergies (0.0f, 0.0f);
            p.bassNoteSample (beat);
            p.grainPositionSample();

            StereoMixer::Stereo sources[StereoMixer::numSources];
            inputDesignersGrains (p, inLeft, inRight, n, sources, grainIdle);
            partsAfterGrains (p, sources, asterismRests, beatBefore, beat);
            p.queueMix (sources, left, right, n);
        }
        // The trackers note the last beat the glue saw (nothing reads it inside the run).
        if (n != start)
            p.harmonyBlock.trackersLastBeat = p.clockBeats;
        return n;
    }

    // The source row's live input pair (a mono input feeds both sides, no input bus reads
    // silence), the six designer runtimes (only awake ones move), then the granular engine.
    __attribute__ ((always_inline)) static inline void inputDesignersGrains (OrvelProcessor& p, const float* inLeft, const float* inRight, int n,
                                                                             StereoMixer::Stereo (&sources)[StereoMixer::numSources], bool grainIdle)
    {
        auto& [grains, asterism, pad, atmosphere, in, bassVoice, drumKit] = sources;
        if (inLeft != nullptr)
        {
            in.left = inLeft[n];
            in.right = inRight[n];
        }
        ++p.designerSample;
        if (p.numDesignerAwake != 0)
            p.designerRuntimeSample();
        if (grainIdle)
            p.grainEngine.idleTick (p.grainSettings);
        else
            p.grainEngine.tick (in.left, in.right, grains.left, grains.right, p.grainSettings);
    }

    // The parts after the grains and their insert: the collision engine and designer impact
    // voices; the evolution walls and pulse-wall bass accents, which act only on this sample's
    // impacts, note events and bass pulse; pad and atmospheres with their designer voices; the
    // bass synth and designer bass voice; the drums.
    __attribute__ ((always_inline)) static inline void partsAfterGrains (OrvelProcessor& p, StereoMixer::Stereo (&sources)[StereoMixer::numSources], bool asterismRests,
                                                                         double beatBefore, double beat)
    {
        auto& [grains, asterism, pad, atmosphere, in, bassVoice, drumKit] = sources;
        asterism = asterismRests ? p.block.asterismRestOutput : p.asterismSample();
        const auto& collisions = p.asterismEngine;
        if (! asterismRests && (collisions.impactCount != 0 || collisions.noteEventCount != 0 || collisions.pulse > 0.0f))
        {
            p.evolutionWallsSample();
            p.bassAccentSample();
        }
        p.bedSample (pad, atmosphere);
        bassVoice = p.bassSample();
        if (! p.drumsIdle)
            drumKit = p.drumSample (beatBefore, beat);
    }

    // One sample of every part. `quick`: the glue does not rest and the mix is queued but for a take.
    // `notesNoted`, `landed`: see glue. `inLeft`, `inRight`: the live input's pair (a mono input
    // twice), or null without an input bus.
    template <bool quick, bool notesNoted = false, bool landed = false>
    __attribute__ ((always_inline)) static inline void sample (OrvelProcessor&, const float* inLeft, const float* inRight,
                                                               float* left, float* right, int n);

    // The glue's step and its quiet form. A sample that leaves the quiet stretch on
    // has noted the grains' notes (on entering it, or in its quiet form): with no note since,
    // the next quiet sample need not compare them (`notesNoted`). `landed`: the tape speed is on
    // its target and the grains have it.
    template <bool notesNoted, bool landed>
    __attribute__ ((always_inline)) static inline void glue (OrvelProcessor&, double beatBefore);
    template <bool notesNoted, bool landed>
    __attribute__ ((always_inline)) static inline void quietGlue (OrvelProcessor&);
};

void OrvelProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto startTime = loadClock();
    const CallbackNoDenormals noDenormals;

    if (! renderLock.tryEnter())
    {
        // Someone is swapping audio-thread data: one silent block, MIDI left for later.
        if (! buffer.hasBeenCleared())
            buffer.clear();
        return;
    }
    const RenderLockRelease release { renderLock };

    // Copied again only after a writer moved them: every writer moves the version first, under
    // the lock, so a version as the copies have it needs no lock.
    if (sceneVersion.load (std::memory_order_relaxed) != callbackCache.sceneVersion && sceneLock.tryEnter())
    {
        audioOutline = customOutline;
        std::copy (std::begin (sceneA), std::end (sceneA), std::begin (audioSceneA));
        std::copy (std::begin (sceneB), std::end (sceneB), std::begin (audioSceneB));
        audioHasSceneA = hasSceneA.load();
        audioHasSceneB = hasSceneB.load();
        callbackCache.sceneVersion = sceneVersion.load (std::memory_order_relaxed);
        sceneLock.exit();
    }

    const int numSamples = buffer.getNumSamples();
    block.numSamples = numSamples;
    // The designer voices render ahead up to the block's end, counting its samples from here;
    // runs the last block left unfinished give their phases back first.
    designerSample = -1;
    grainSettings.blockSamples = numSamples;
    // (Run 0 holds the pad's three notes, field by field; runs 1 to 3 voices 3 to 5.) A run with
    // no sample left has nothing to give back.
    if (designerHeldRuns[0].position < designerHeldRuns[0].count)
        DesignerRuns::close (designerHeldRuns[0], reinterpret_cast<float*> (designerVoices), BedEngine::numVoices);
    for (int run = 1; run < 4; ++run)
        if (designerHeldRuns[run].position < designerHeldRuns[run].count)
            DesignerRuns::close (designerHeldRuns[run], reinterpret_cast<float*> (&designerVoices[2 + run]), 1);
    blockWrites = parameterTable.writes();
    ++blockCount;
    readTargets = readTargetSink;
    // The interface polls its readouts a few dozen times a second: short blocks publish them once
    // per stretch of at least 128 samples, from the stretch's last block.
    if (auto* s = stillBlocks.get())
    {
        s->publishSamples += numSamples;
        s->publishes = s->publishSamples >= StillBlocks::publishStretch;
        if (s->publishes)
            s->publishSamples = 0;
    }

    // A quiet block: nothing the stages read ahead of the modulation moved (see StillBlocks), so
    // MIDI learn, the scenes and the transport's pre-read stand as the last block left them, and
    // so do the stages that read nothing a modulation moves.
    const bool quiet = StillBlocks::beforeModulation (*this, midi);
    if (! quiet)
    {
        block.plainReads = false;
        rawEffective = false;
        midiLearnStage (midi);
        sceneMorphStage();
        transportPreRead();
    }
    if (! StillBlocks::stepLfoPhasesAlone (*this))
    {
        lfoStage();
        routeStage();
    }
    // A still block: no offset or set of moved destinations moved either. The reads and the held
    // run are as they were, and every stage whose work follows from them alone is passed over.
    const bool still = quiet && callbackCache.heldSince != blockCount;
    block.still = still;
    callbackCache.stillBlocks += quiet ? 1 : 0;
    const auto* held = stillBlocks.get();   // read only in a quiet block, which has one
    if (! still)
    {
        decidePlainReads();
        holdRunStage();
    }
    if (! quiet || ! held->designerResting)
        designerLayerStage();
    bassRangeStage();
    sampleHandoffStage();
    // (A new set of moved destinations lets the stage's key run it again.)
    if (! quiet || ! held->bassGenerated || activeSetMovedAt == blockCount)
        bassMidiStage();
    takeStateStage();
    if (! still)
    {
        reseedStage();
        tempoStage();
    }
    if (! quiet || ! held->planOff)
        phrasePlanStage();
    grainSettingsStage();
    asterismSettingsStage();
    // The effect units keep their settings and coefficients while no parameter moves; the
    // grain insert's hiss also follows the transport.
    if (! still && stageMoved (settledEffects, { block.playing ? 1.0 : 0.0 }))
        effectsSettingsStage();
    mixerSettingsStage();
    bedSettingsStage();
    drumSettingsStage();
    if (! still && stageMoved (settledMaster, {}))
        masterEffectsStage();
    evolutionSettingsStage();
    loopSetUpStage();
    readTargets = readTargetSink;
    if (! still)
        StillBlocks::noteFullRun (*this);

    // Input channels are read before the output overwrites them (they share the buffer).
    const int numInputChannels = juce::jmin (getTotalNumInputChannels(), buffer.getNumChannels());
    const float* const* input = buffer.getArrayOfReadPointers();
    float* left = buffer.getNumChannels() > 0 ? buffer.getWritePointer (0) : nullptr;
    float* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : left;
    const float* inLeft = numInputChannels > 0 ? input[0] : nullptr;
    const float* inRight = numInputChannels > 1 ? input[1] : inLeft;

    // Grains off, or their gate shut all block (stopped, no scrub), with nothing sounding: no
    // grain can start this block, so nothing reads the live ring before the block ends and it
    // takes the whole block's input now.
    const bool grainGateShut = ! grainBlock.grainOn || (! block.playing && ! scrubbing);
    block.grainIdle = SilenceShortcuts::enabled && grainGateShut && grainEngine.isIdle();
    if (block.grainIdle)
        grainEngine.recordBlock (inLeft, inRight, numSamples, grainSettings);
    block.grainFxRested = block.grainIdle && grainFx.isResting();
    if (block.grainFxRested)
        grainFx.restThroughSilence (numSamples);

    // Silence through a resting mixer and resting effects changes nothing but what runs
    // whatever the sound: that is caught up at once (the stems need the full path).
    block.mixRests = SilenceShortcuts::enabled && mixer.restsThroughSilence (sendsActive) && spaceSendFx.isResting() && spaceReverb.isResting()
                     && (! echoSendsActive || delaySendFx.isResting());
    block.silentMixSamples = 0;

    auto event = midi.cbegin();
    const auto end = midi.cend();
    // The glue's smoothers, compared bit for bit before and after a sample (the evolution's
    // energies fall on through a resting glue: see SampleLoop::sample).
    const auto glueLevels = [this]
    {
        return std::array<float, 3> { playbackSpeedValue, grainPosition, grainSettings.density };
    };
    block.glueRests = false;
    block.restedSamples = 0;
    // The clock only ever stops within a block: a block that starts playing keeps its glue.
    const bool glueMayRest = SilenceShortcuts::enabled && ! block.playing;
    // What the glue reads beside the parameters, as this block's stages left it. With those and
    // every parameter as the last block had them, and no event or take, a stopped block's first
    // glue step repeats the one that left the last block's glue at rest: when that block rested
    // to its end, this one rests from its start. (A block that may not rest leaves the last
    // block unrested, so the key is kept only from blocks that may.)
    const bool glueInputsHeld = glueMayRest
                                && ! stageMoved (settledRest, { clockBeats, block.speedTarget, scrubTarget.load(),
                                                                (double) callbackCache.sceneVersion, (double) appliedSeed,
                                                                (double) appliedReplayCounter });
    if (glueMayRest && glueInputsHeld && callbackCache.restedToEnd && event == end && ! takeRecording.load())
    {
        // The bass rested to the last block's end under the settings it has now: it rests on.
        bassRest.ready = true;
        block.glueRests = true;
        if (restsThroughBlockFrom (0, input, numInputChannels))
        {
            restThroughBlockFrom (0, left, right);
        }
        else
        {
            bassRest.ready = false;
            block.glueRests = false;
        }
    }
    // With the clock's glue stepping all block and the mix queued, the samples after the last
    // event take the loop's quick form.
    const bool quickAfterEvents = SilenceShortcuts::enabled && SilenceShortcuts::quickSamples && ! glueMayRest && ! mixQueue.sampleWise;
    for (int n = block.restedSamples > 0 ? numSamples : 0; n < numSamples; ++n)
    {
        // L1: events at or before this sample, in buffer order.
        for (; event != end && (*event).samplePosition <= n; ++event)
        {
            const auto metadata = *event;
            if (bassMidiEvent (metadata.data, metadata.numBytes))
                continue;
            if (isControllerMessage (metadata.data, metadata.numBytes) && ! controllerPlaysVoices (metadata.data))
                continue; // taken by MIDI learn in the block stages
            handleMidiEvent (metadata.data, metadata.numBytes);
        }

        if (quickAfterEvents && event == end)
        {
            SampleLoop::quickRun (*this, inLeft, inRight, left, right, n, numSamples);
            break;
        }
        if (! glueMayRest || block.glueRests)
        {
            SampleLoop::sample<false> (*this, inLeft, inRight, left, right, n);
            continue;
        }
        const auto before = glueLevels();
        SampleLoop::sample<false> (*this, inLeft, inRight, left, right, n);
        // With the clock stopped every glue step of a later sample repeats this one's: what it
        // decides stays decided, and smoothers that did not move this sample will not move.
        block.glueRests = event == end && ! takeRecording.load()
                          && std::memcmp (glueLevels().data(), before.data(), sizeof (before)) == 0;
        // Every part at rest from here on: the block's remaining samples at once.
        if (block.glueRests && restsThroughBlockFrom (n + 1, input, numInputChannels))
        {
            restThroughBlockFrom (n + 1, left, right);
            break;
        }
    }
    if (block.restedSamples == 0)
        callbackCache.scopeZeros = 0;
    callbackCache.restedToEnd = block.restedSamples > 0;

    mixQueued (left, right);
    restSilentMix();
    asterismRestEnd();

    // Channels beyond the stereo pair carry nothing.
    for (int ch = 2; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, numSamples);

    afterLoopStages (buffer, numSamples);

    midi.data.clearQuick();   // (MidiBuffer::clear, without the call)

    if (auto* s = stillBlocks.get())
    {
        s->clean = rawEffective && s->takeQuiet;
        s->writes = blockWrites;
        s->sceneVersion = callbackCache.sceneVersion;
    }

    // Short of a stretch the load figure only gathers the block's time (see measureLoad).
    const int64_t endTime = loadClock();
    if (auto* gathering = stillBlocks.get();
        gathering != nullptr && SilenceShortcuts::enabled && gathering->loadSamples + numSamples < StillBlocks::loadStretch)
    {
        gathering->loadCycles += std::max<int64_t> (endTime - startTime, 0);
        gathering->loadSamples += numSamples;
    }
    else
    {
        measureLoad (startTime, endTime, numSamples);
    }
}

void OrvelProcessor::measureLoad (int64_t startTime, int64_t endTime, int numSamples) noexcept
{
    auto& c = callbackCache;
    // Short blocks gather their time: the figure moves once per stretch of at least 128 samples,
    // as if its blocks were one (the interface reads it a few dozen times a second).
    int64_t spent = std::max<int64_t> (endTime - startTime, 0);
    if (auto* still = stillBlocks.get(); still != nullptr && SilenceShortcuts::enabled)
    {
        still->loadCycles += spent;
        still->loadSamples += numSamples;
        if (still->loadSamples < StillBlocks::loadStretch)
            return;
        spent = still->loadCycles;
        numSamples = still->loadSamples;
        still->loadCycles = 0;
        still->loadSamples = 0;
    }
    if (numSamples != c.loadSamples || preparedSampleRate != c.loadRate)
    {
        // Percent of the block's own duration, per second of work.
        c.loadSamples = numSamples;
        c.loadRate = preparedSampleRate;
        c.loadScale = 100.0 * preparedSampleRate / (double) juce::jmax (numSamples, 1);
    }
#if ORVEL_CYCLE_COUNTER
    // The counter's rate, over at least a tenth of a second of the system clock, checked about
    // every tenth of a second of audio.
    if (--c.blocksToCalibration <= 0)
    {
        c.blocksToCalibration = juce::jmax (1, (int) (0.1 * preparedSampleRate / juce::jmax (numSamples, 1)));
        const int64_t ticks = juce::Time::getHighResolutionTicks();
        const double seconds = juce::Time::highResolutionTicksToSeconds (ticks - c.calibrationTicks);
        const int64_t cycles = endTime - c.calibrationCycles;
        if (c.calibrationTicks != 0 && seconds >= 0.1 && cycles > 0)
            c.cyclesPerSecond = (double) cycles / seconds;
        if (c.calibrationTicks == 0 || seconds >= 0.1 || seconds < 0.0 || cycles <= 0)
        {
            c.calibrationTicks = ticks;
            c.calibrationCycles = endTime;
        }
    }
    if (! (c.cyclesPerSecond > 0.0))
        return;
    const double elapsed = (double) spent / c.cyclesPerSecond;
#else
    const double elapsed = juce::Time::highResolutionTicksToSeconds (spent);
#endif
    cpuLoad = 0.93f * cpuLoad.load() + 0.07f * (float) (elapsed * c.loadScale);
}

// After a sample whose glue came to rest (stopped, no event or take left), the remaining samples
// repeat it while every part gives exact silence in a form a block can take: the grains idle with
// their insert resting, the collision engine, bed, bass and drums rest, no designer runtime is
// awake, the mixer and its effects rest, no take or capture runs and the input is silent.
bool OrvelProcessor::restsThroughBlockFrom (int first, const float* const* input, int numInputChannels) const noexcept
{
    if (first >= block.numSamples || ! block.glueRests || ! block.mixRests || block.takeActive || block.capturing
        || ! block.grainIdle || ! block.grainFxRested || ! block.asterismRests || ! drumsIdle || numDesignerAwake != 0
        || ! bassRestsThroughBlock() || ! bedRestsThroughBlock())
        return false;
    // Any nonzero sample (either sign of zero counts as silence), in one pass that vectorises.
    uint32_t heard = 0;
    for (int ch = 0; ch < juce::jmin (numInputChannels, 2); ++ch)
        for (int n = first; n < block.numSamples; ++n)
            heard |= bitsOf (input[ch][n]) << 1;
    return heard == 0;
}

// Each part brought forward by the remaining samples at once, exactly as their single steps
// would: the glue's falling energies, the designer sample count, the grains' gain glide, the bed
// and bass rests, the mixer's counted silence, the master gain, silent outputs and scope.
void OrvelProcessor::restThroughBlockFrom (int first, float* left, float* right) noexcept
{
    const int count = block.numSamples - first;
    block.restedSamples = count;

    followSteps (grainEnergySmooth, 0.0f, energyCoefficient, count);
    followSteps (padEnergySmooth, 0.0f, energyCoefficient, count);
    designerSample += count;
    if (! grainEngine.restsWithGateShut (grainSettings))
        for (int k = 0; k < count; ++k)
            grainEngine.idleTick (grainSettings);
    padEngine.closeUnheardBlock (count);
    bassRestBlock (count);
    block.silentMixSamples += count;
    followSteps (masterGain, masterGainTarget, masterGainCoefficient, count);

    if (left != nullptr)
    {
        std::fill (left + first, left + block.numSamples, 0.0f);
        std::fill (right + first, right + block.numSamples, 0.0f);
    }
    // The scope: every sample of a resting block writes 0; a ring already all zeros keeps them.
    auto& zeros = callbackCache.scopeZeros;
    zeros += (uint64_t) first;
    if (zeros < (uint64_t) scopeSize)
        for (int k = 0; k < count; ++k)
            scope[(scopeIndex + (uint64_t) k) % scopeSize].store (0.0f, std::memory_order_relaxed);
    zeros += (uint64_t) count;
    scopeIndex += (uint64_t) count;
}

template <bool quick, bool notesNoted, bool landed>
void OrvelProcessor::SampleLoop::sample (OrvelProcessor& p, const float* inLeft, const float* inRight, float* left, float* right, int n)
{
    auto& block = p.block;
    // L2: tape speed and the musical clock; later steps find beat and bar boundaries between the
    // clock before and after this step.
    const double beatBefore = p.clockBeats;
    if (quick || ! block.glueRests)
    {
        glue<notesNoted, landed> (p, beatBefore);
    }
    else
    {
        // Stopped, the evolution is inactive: its energies fall toward 0 for seconds, as its step
        // takes them, and what reads them weighs them by 0 meanwhile.
        p.grainEnergySmooth += (0.0f - p.grainEnergySmooth) * p.energyCoefficient;
        p.padEnergySmooth += (0.0f - p.padEnergySmooth) * p.energyCoefficient;
    }

    // Each part writes its sample into the mixer's source row at once: grains, collision
    // engine, pad, atmosphere, input, bass, drums.
    StereoMixer::Stereo sources[StereoMixer::numSources];
    auto& grains = sources[0];

    // L11-L13: the live input pair, the designer runtimes, the granular engine; then the grain insert.
    inputDesignersGrains (p, inLeft, inRight, n, sources, block.grainIdle);
    // A queued sample's insert runs with its stretch in the mix stage (see MixStage::run); a
    // sample mixed at once takes it after the stretch before it. (A take may start mid-block.)
    const auto mixedAtOnce = [&p, &block] { return (! quick && p.mixQueue.sampleWise) || block.takeActive; };
    if (! block.grainFxRested && mixedAtOnce())
    {
        p.mixQueued (left, right);
        p.grainFx.tick (grains.left, grains.right);
    }

    // L14-L18: collision engine, walls and accents, pad and atmospheres, bass, drums.
    partsAfterGrains (p, sources, block.asterismRests, beatBefore, p.clockBeats);

    // L19-L25: the mixer onward, for this sample now or with the stretch it joins (see mixQueued).
    if (mixedAtOnce())
    {
        p.mixQueued (left, right);
        p.mixSample (sources, left, right, n);
    }
    else
    {
        p.queueMix (sources, left, right, n);
    }
}

// L2-L10: tape speed, the clock and every step that follows it up to the grains' gate.
template <bool notesNoted, bool landed>
void OrvelProcessor::SampleLoop::glue (OrvelProcessor& p, double beatBefore)
{
    auto& block = p.block;
    if (! landed)
        p.playbackSpeedValue += (block.speedTarget - p.playbackSpeedValue) * p.playbackSpeedCoefficient;
    if (block.playing)
        p.clockBeats += block.beatsPerSample;

    // L3: take start at the bar, queued stop, tail count-down, while a take records.
    if (p.takeRecording.load())
        p.takeTimingSample (beatBefore, p.clockBeats);

    // Short of the quiet stretch's end the chord, the trackers, the atmosphere clocks and the
    // rhythm step stand as the last full sample left them.
    if (p.glueQuiet.on && block.playing && p.clockBeats < p.glueQuiet.until)
    {
        quietGlue<notesNoted, landed> (p);
        return;
    }

    // L4-L6: chord step, layer trackers, evolution, atmosphere clocks and the bed engines' chords.
    p.chordStepSample (p.clockBeats);
    p.layerTrackerSample (p.clockBeats);
    p.evolutionSample (p.clockBeats);
    p.atmosphereClockSample (p.clockBeats);
    p.deliverBedChordsSample();

    // L7: the generated bass note.
    p.bassNoteSample (p.clockBeats);

    // L8: the collision rhythm's Euclidean gate.
    if (! block.asterismRests)
        p.euclideanGateSample (beatBefore, p.clockBeats);

    // L9-L10: grain position, pitch target and gate.
    p.grainPositionSample();
    p.grainPitchSample();
    p.grainGateSample();

    p.findGlueQuiet();
}

void OrvelProcessor::findGlueQuiet()
{
    // The earliest beat at which a step skipped in the stretch could act: the chord span's and
    // the trackers' own quiet ends, the atmosphere clocks' next slots and the rhythm's next step.
    // Clock beats from 0 up: the boundaries are whole multiples of powers of two, so a clock
    // short of one divides and floors to the step it has now, exactly.
    const auto& h = harmonyBlock;
    const double b = clockBeats;
    glueQuiet.on = SilenceShortcuts::enabled && block.playing && b >= 0.0 && b >= h.chordQuietFrom && b < h.chordQuietUntil;
    if (! glueQuiet.on)
        return;
    double until = std::min (h.chordQuietUntil, h.trackersQuietUntil);
    if (h.textureRateA > 0)
        until = std::min (until, 4.0 * (double) ((h.textureSlot[0] + 1) << (h.textureRateA - 1)));
    if (h.atmosphereBOn && h.textureRateB > 0)
        until = std::min (until, 4.0 * (double) ((h.textureSlot[1] + 1) << (h.textureRateB - 1)));
    if (! block.asterismRests)
        until = std::min (until, (double) (asterismBlock.lastStep + 1) / asterismBlock.stepsPerBeat);
    glueQuiet.until = until;
    glueQuiet.padVoicingLevel = harmonyNow.padVoicingLevel;
    noteEvolutionThroughQuiet (b);
    noteGrainInputs();
}

template <bool notesNoted, bool landed>
void OrvelProcessor::SampleLoop::quietGlue (OrvelProcessor& p)
{
    auto& block = p.block;
    // L4: the chord holds (its step returns at once); the trackers only note the beat.
    p.harmonyBlock.trackersLastBeat = p.clockBeats;

    // L5-L6: the evolution as the stretch found it (noteEvolutionThroughQuiet); no atmosphere
    // slot turns, so the bed is handed a chord only when the pad's voicing moved.
    auto& now = p.harmonyNow;
    using Evolution = GlueQuiet::Evolution;
    const auto evolution = p.glueQuiet.evolution;
    if (evolution == Evolution::follows)
        p.followEnergies (p.grainMotion.intensity, p.padMotion.intensity);
    else if (evolution == Evolution::fades)
        p.followEnergies (0.0f, 0.0f);
    else if (evolution != Evolution::rests)
        p.evolutionSample (p.clockBeats);
    now.textureStepped[0] = now.textureStepped[1] = false;
    if (now.padVoicingLevel != p.glueQuiet.padVoicingLevel)
    {
        p.deliverBedChordsSample();
        p.glueQuiet.padVoicingLevel = now.padVoicingLevel;
    }

    // L7.
    p.bassNoteSample (p.clockBeats);

    // L8: the same rhythm step: no tick, the same hit.
    if (! block.asterismRests)
        p.asterismSettings.stepTick = false;

    // L9-L10: the position moves every sample; the pitch and gate only after a note or a grain
    // step, else the speed alone.
    p.grainPositionSample();
    const auto& q = p.glueQuiet;
    if ((notesNoted || (p.grainTranspose == q.grainTranspose && p.grainVelocity == q.grainVelocity && p.grainAnyHeld == q.grainAnyHeld))
        && now.grainStep == q.grainStep)
    {
        if (! landed)
        {
            p.grainSettings.speed = p.playbackSpeedValue;
            p.grainSettings.speedHolds = p.playbackSpeedValue == block.speedTarget;
        }
        return;
    }
    p.grainPitchSample();
    p.grainGateSample();
    p.noteGrainInputs();
}

void OrvelProcessor::noteGrainInputs()
{
    auto& q = glueQuiet;
    q.grainTranspose = grainTranspose;
    q.grainVelocity = grainVelocity;
    q.grainAnyHeld = grainAnyHeld;
    q.grainStep = harmonyNow.grainStep;
}

void OrvelProcessor::handleMidiEvent (const uint8_t* data, int size)
{
    // Read from the raw bytes: a message object would allocate for a long (SysEx) event. Every
    // note outside the bass channel drives the grain gate and transposition.
    if (size != 3)
        return;
    const int type = data[0] & 0xf0;
    const int note = data[1] & 0x7f;
    const int velocity = data[2] & 0x7f;

    if (type == 0x90 && velocity > 0)
    {
        grainHeld[note] = true;
        grainHeldChannels[note] |= (uint16_t) (1u << (data[0] & 0x0f));
        grainTranspose = (float) (note - 60);
        grainVelocity = (float) velocity * (1.0f / 127.0f);
    }
    else if (type == 0x80 || type == 0x90)
    {
        grainHeld[note] = false;
        grainHeldChannels[note] = 0;
        for (int held = 127; held >= 0; --held)
        {
            if (grainHeld[held])
            {
                grainTranspose = (float) (held - 60);
                break;
            }
        }
    }
    else if (type == 0xb0 && (data[1] == 120 || data[1] == 123)) // all sound off, all notes off
    {
        std::fill (std::begin (grainHeld), std::end (grainHeld), false);
        std::fill (std::begin (grainHeldChannels), std::end (grainHeldChannels), 0);
    }
    else
    {
        return;
    }
    grainAnyHeld = std::any_of (std::begin (grainHeld), std::end (grainHeld), [] (bool held) { return held; });
}

void OrvelProcessor::loopSetUpStage()
{
    // Master gain target: output gain and trim, scaled down while an audition is pending.
    const bool auditioning = previewing.load();
    auto* still = stillBlocks.get();
    const bool auditionHeld = block.still && auditioning == still->previewing;
    if (still != nullptr)
        still->previewing = auditioning;
    if (! auditionHeld && stageMoved (settledLoop, { auditioning ? 1.0 : 0.0 }))
    {
        const float audition = auditioning ? rawValue ("auditionLevel") : 1.0f;
        masterGainTarget = modulatedValue ("gain") * FxMath::decibelsToGain (modulatedValue ("outputTrim")) * audition;
    }

    captureSwitchStage();
    block.speedTarget = brake.load() ? 0.125f : 1.0f;
    block.outputPeakLeft = block.outputPeakRight = block.inputPeak = block.impactStrength = 0.0f;
    block.impactsAtSetUp = collisionImpacts();
}

// The take's and the capture's block stages (their samples' steps are in TakeStage.cpp), and the
// response followers: here, beside their callers, so that the block takes them without a call.
void OrvelProcessor::takeStateStage()
{
    block.takeActive = takeRecording.load() && ! takeStartPending.load();
}

void OrvelProcessor::captureSwitchStage()
{
    block.capturing = resampling.load();
    block.captureOutput = resampleOutput.load();
}

void OrvelProcessor::takeFrameStage()
{
    if (takeRecording.load() || block.takeActive || takeFinishRequested.load())
        takeFrames = recorder.framesWritten.load();
    // A failed take stops here; the timer closes it.
    if (recorder.diskError.load())
        takeRecording = false;
}

void OrvelProcessor::responseFollowerStage (int numSamples)
{
    modulation.updateFollowers (block.impactStrength, collisionImpacts() - block.impactsAtSetUp, block.inputPeak,
                                numSamples, preparedSampleRate);
}

void OrvelProcessor::afterLoopStages (juce::AudioBuffer<float>& buffer, int numSamples)
{
    if (previewPlaying.load())
        mixWaveformPreview (buffer, block.outputPeakLeft, block.outputPeakRight);
    responseFollowerStage (numSamples);

    takeFrameStage();
    publishMeters (numSamples);
    outputPeakLeft = block.outputPeakLeft;
    outputPeakRight = block.outputPeakRight;
    inputPeak = block.inputPeak;
    publishParticles();

    // The readouts below show where the layers stand, not what a block gathered: a stretch's
    // last block shows them for the whole stretch.
    if (! StillBlocks::publishing (*this))
        return;
    publishEvolution();
    publishDrums();
    publishAsterism();
    publishHarmony();
    {
        // The live input's read position is a look-back over the whole ring, not a place in the region.
        const auto& s = grainSettings;
        playhead = s.liveInput ? s.position : s.trimStart + (s.trimEnd - s.trimStart) * s.position;
    }
    effectiveTrimStart = grainSettings.trimStart;
    effectiveTrimEnd = grainSettings.trimEnd;
    playbackSpeed = playbackSpeedValue;
    const int grainsActive = grainEngine.grainPositions (grainPositionScratch, maxGrainPositions);
    activeGrains = grainsActive;
    // Past the positions shown now and at the last publication every entry was and stays -1.
    const int shown = std::min (grainsActive, maxGrainPositions);
    const int written = std::max (shown, callbackCache.grainPositionsShown);
    for (int i = 0; i < written; ++i)
        grainPositions[i].store (grainPositionScratch[i], std::memory_order_relaxed);
    callbackCache.grainPositionsShown = SilenceShortcuts::enabled ? shown : maxGrainPositions;
}

// Stages whose engines are not part of the instrument yet.
void OrvelProcessor::evolutionSettingsStage()
{
    harmonyBlockSetUp();
    evolutionBlockSetUp();
    StillBlocks::keepGrainOffset (*this);
    bassBlockStage();
}

void OrvelProcessor::StillBlocks::keepGrainOffset (OrvelProcessor& p) noexcept
{
    // The offset follows the grain step and the chord (its own key), the key, the scale and the
    // sample note: only these last three are set per block.
    auto& h = p.harmonyBlock;
    auto* still = p.stillBlocks.get();
    // A still block sets none of the three: they are as last compared.
    if (still != nullptr && SilenceShortcuts::enabled && keepsGrainOffset && still->grainKeyed && p.block.still)
        return;
    uint32_t sampleNote;
    std::memcpy (&sampleNote, &h.sampleNote, sizeof (sampleNote));
    if (still != nullptr && SilenceShortcuts::enabled && keepsGrainOffset && still->grainKeyed && h.root == still->grainRoot
        && h.scale == still->grainScale && sampleNote == still->grainSampleNote)
        return;
    h.grainOffsetStep = -1;
    if (still == nullptr)
        return;
    still->grainKeyed = true;
    still->grainRoot = h.root;
    still->grainScale = h.scale;
    still->grainSampleNote = sampleNote;
}

void OrvelProcessor::holdRunStage() noexcept
{
    // A block that reads other than the raw values, or after a write, starts a new held run
    // (the route stage starts one when an offset or the set of moved destinations moved).
    auto& c = callbackCache;
    if (! SilenceShortcuts::enabled || ! rawEffective || blockWrites != c.heldWrites)
    {
        c.heldSince = blockCount;
        c.heldWrites = rawEffective ? blockWrites : ~uint64_t {};
    }
}

bool OrvelProcessor::stageMovedInFull (int stage, std::initializer_list<double> inputs) noexcept
{
    auto& key = stageKeys[stage];
    const int count = (int) inputs.size();
    const double* values = inputs.begin();
    jassert (count <= (int) std::size (key.inputs));
    // Values compare by their bits: a NaN or a changed sign of zero counts as moved. A scene
    // morph or a pending controller makes effective reads differ from the raw values; a
    // modulated read is as it was while the set of moved destinations and every offset the
    // stage took stayed as they were since it ran.
    if (SilenceShortcuts::enabled && rawEffective && key.writes == blockWrites && key.numInputs == count
        && activeSetMovedAt <= key.ranAt)
    {
        uint64_t differing = 0;
        for (int i = 0; i < count; ++i)
        {
            uint64_t held, now;
            std::memcpy (&held, &key.inputs[i], sizeof (held));
            std::memcpy (&now, &values[i], sizeof (now));
            differing |= held ^ now;
        }
        bool settled = differing == 0;
        for (int word = 0; word < 2 && settled; ++word)
            for (auto taken = key.readTargets[word]; taken != 0 && settled; taken &= taken - 1)
                settled = offsetMovedAt[64 * word + __builtin_ctzll (taken)] <= key.ranAt;
        if (settled)
        {
            key.heldAt = callbackCache.heldSince;
            readTargets = readTargetSink;
            return false;
        }
    }
    // Reads that are not the raw values leave no key: the next block runs in full.
    key.writes = rawEffective ? blockWrites : ~uint64_t {};
    key.numInputs = count;
    for (int i = 0; i < count; ++i)
        key.inputs[i] = values[i];
    key.ranAt = blockCount;
    key.heldAt = SilenceShortcuts::enabled && rawEffective ? callbackCache.heldSince : ~uint64_t {};
    key.readTargets[0] = key.readTargets[1] = 0;
    readTargets = key.readTargets;
    return true;
}
