// The callback's side of the bass: block set-up, MIDI routing, the generated note, pulse
// accents and the voice handed to the mixer.
#include "core/OrvelProcessor.h"

#include "engine/BlockEdge.h"
#include "engine/HeldRunRow.h"
#include "engine/SilenceShortcuts.h"
#include "engine/SynthDesigner.h"

namespace
{
constexpr int bassLayer = 3;   // harmony layer, designer layer and designer range row of the bass
constexpr int bassChannel = 6; // mixer channel
constexpr int bassDesignerVoice = 5;
}

void OrvelProcessor::resetBassState (double sampleRate)
{
    bass.prepare (sampleRate);
    bassRest.patternKnown = false;   // the voice's pattern starts afresh
}

void OrvelProcessor::resetBassPattern()
{
    bass.reseed();
    bassRest.patternKnown = false;
}

void OrvelProcessor::bassRangeStage()
{
    // No parameter written since the last hand-over, plain reads (or, plain or modulated, the
    // held run it was handed in: no write and no offset moved since), and the note and pitch the
    // range left there: the same values again would fold the same note to the same pitch and
    // leave the timbre as it is.
    auto& r = bassRest;
    if (SilenceShortcuts::enabled && (r.rangeHeldSince == callbackCache.heldSince || (block.plainReads && r.rangeWrites == blockWrites))
        && bass.note == r.rangeNote && bass.targetFrequency == r.rangeTarget)
        return;
    const auto* range = SynthDesigner::rangeIds[bassLayer];
    bass.setRange (rawValue (range[0]) > 0.5f, (int) rawValue (range[1]), (int) rawValue (range[2]),
                   rawValue ("bassMode") < 0.5f);
    bass.setTimbre (modulatedValue ("bassTone"), (int) modulatedValue ("bassVoice"));
    r.rangeWrites = block.plainReads ? blockWrites : ~uint64_t {};
    r.rangeHeldSince = SilenceShortcuts::enabled && rawEffective ? callbackCache.heldSince : ~uint64_t {};
    r.rangeNote = bass.note;
    r.rangeTarget = bass.targetFrequency;
}

void OrvelProcessor::bassMidiStage()
{
    // "bassChannel" is 1..16, so it is the MIDI bass only in the MIDI playing mode. Read again
    // only after a parameter write (or while reads are not the raw values).
    auto& r = bassRest;
    if (! (SilenceShortcuts::enabled && block.plainReads && r.channelWrites == blockWrites))
    {
        r.channel = rawValue ("bassMode") > 0.5f ? (int) rawValue ("bassChannel") : 0;
        r.channelWrites = block.plainReads ? blockWrites : ~uint64_t {};
    }
    const int channel = r.channel;
    // A generated bass configured again with the same values changes nothing (a MIDI bass also
    // retunes its held note at the block's start, so it is configured every block).
    const bool moved = stageMoved (settledBass, {});
    if ((moved || channel != 0) && bass.configure (channel, (int) rawValue ("bassRegister"), (int) rawValue ("bassOctave"),
                        rawValue ("bassGlide"), rawValue ("bassAttack"), rawValue ("bassRelease")))
        releaseGrainChannel (channel);
}

void OrvelProcessor::bassBlockStage()
{
    // A bass nobody can hear (its channel at gain 0, muted or soloed away) is not rendered.
    const bool wasAudible = bassAudible;
    bassAudible = ! mixer.isSilent (bassChannel);
    auto& r = bassRest;
    const auto& h = harmonyBlock;
    const bool planSilent = h.planLastBar && h.planAmount > 0.5f;
    // The block's first note step compares with none. Its settings may be new, so its first
    // sample runs in full; but where the layers' state stands across the block's edge (the key,
    // the pattern and the transport with it) a rest stands while what the voice's level follows
    // per block (its channel heard, the plan's last bar) stands.
    r.noteRepeated = false;
    r.noteSlot = -1;
    r.aheadRead = r.aheadCount = 0;   // a rest worked out ahead ends with its block
    if (! (BlockEdge::holds (*this) && bassAudible == wasAudible && planSilent == r.planSilent))
        r.ready = r.sounding = false;
    r.planSilent = planSilent;

    // The phrase stands through a still block, and with it the pattern as handed last.
    if (SilenceShortcuts::enabled && block.still && r.patternKnown)
        return;
    // The pattern as handed last, from the same phrase and switch, would leave the voice as it is.
    const bool known = SilenceShortcuts::enabled && r.patternKnown;
    bool same = known;
    if (! (known && block.plainReads && r.patternWrites == blockWrites))
    {
        const bool on = rawValue ("bassPattern") > 0.5f;
        same = same && on == r.patternOn;
        r.patternOn = on;
        r.patternWrites = block.plainReads ? blockWrites : ~uint64_t {};
    }
    for (int slot = 0; slot < BassVoice::patternSlots; ++slot)
    {
        same = same && r.patternSteps[slot] == harmonyBlock.phrase[slot][4] && r.patternIntervals[slot] == harmonyBlock.phrase[slot][5];
        r.patternSteps[slot] = harmonyBlock.phrase[slot][4];
        r.patternIntervals[slot] = harmonyBlock.phrase[slot][5];
    }
    if (same)
        return;
    bass.setPattern (r.patternOn, r.patternSteps, r.patternIntervals);
    r.patternKnown = true;
}

bool OrvelProcessor::bassMidiEvent (const uint8_t* data, int size)
{
    // Channel messages on the MIDI bass channel play the bass and nothing else.
    if (! bass.isMidi() || size < 1 || data[0] < 0x80 || data[0] >= 0xf0 || (data[0] & 0x0f) + 1 != bass.midiChannel)
        return false;
    handleBassMidi (data, size, bass.midiTranspose, ! bass.glides);
    return true;
}

void OrvelProcessor::handleBassMidi (const uint8_t* data, int size, int transpose, bool retrigger)
{
    bass.handleMidi (data, size, transpose, retrigger);
}

void OrvelProcessor::releaseGrainChannel (int channel)
{
    // Notes the grains took from the new bass channel would never see their note-offs.
    if (channel < 1 || channel > 16)
        return;
    const auto bit = (uint16_t) (1u << (channel - 1));
    for (int note = 0; note < 128; ++note)
        if ((grainHeldChannels[note] & bit) != 0)
        {
            grainHeld[note] = false;
            grainHeldChannels[note] = 0;
        }
    grainAnyHeld = false;
    for (int note = 127; note >= 0 && ! grainAnyHeld; --note)
        if (grainHeld[note])
        {
            grainAnyHeld = true;
            grainTranspose = (float) (note - 60);
        }
}

namespace
{
// The generated note's step where its inputs moved: out of line, so that the common sample,
// whose inputs hold, takes only the compares.
[[gnu::noinline]] void stepGeneratedNote (OrvelProcessor& p, double beat, int64_t slot, int degree, bool same)
{
    auto& r = p.bassRest;
    const auto& now = p.harmonyNow;
    const auto& h = p.harmonyBlock;
    p.bass.generatedNote (degree, now.bassRole, now.bassFifth, h.root, h.scale, beat, p.block.playing);
    r.noteRepeated = same && SilenceShortcuts::enabled;
    r.noteSlot = slot;
    r.noteDegree = degree;
    r.noteRole = now.bassRole;
    r.noteFifth = now.bassFifth;
}
}

void OrvelProcessor::bassNoteSample (double beat)
{
    // The same degree, role, fifth and pattern slot as the last steady sample: the note, gate
    // and level come out as they were.
    auto& r = bassRest;
    const int degree = layerTrackers[bassLayer].current;
    r.now = (r.ready || r.sounding) && beat < r.untilBeat && degree == r.degree && harmonyNow.bassRole == r.role && harmonyNow.bassFifth == r.fifth;
    if (r.now)
        return;
    bassAheadBack();
    // A generated note takes its step from the eighth it is in: once two samples in a row had
    // the same eighth and inputs (the second no longer starts the eighth), a third with them
    // changes nothing. The key, the pattern and the transport hold through the block.
    const auto slot = (int64_t) (2.0 * (beat > 0.0 ? beat : 0.0));
    const bool same = slot == r.noteSlot && degree == r.noteDegree && harmonyNow.bassRole == r.noteRole
                      && harmonyNow.bassFifth == r.noteFifth && ! bass.isMidi();
    if (same && r.noteRepeated)
        return;
    stepGeneratedNote (*this, beat, slot, degree, same);
}

bool OrvelProcessor::bassRestsThroughBlock() const noexcept
{
    // Resting silent since its last full sample: a block that changes none of its inputs keeps
    // it there.
    return bassRest.ready;
}

void OrvelProcessor::bassRestBlock (int numSamples) noexcept
{
    // Once the envelope and glide have landed only the phase moves.
    if (bass.rests())
        bass.restSamples (numSamples);
    else
        for (int n = 0; n < numSamples; ++n)
            bass.restSample();
}

void OrvelProcessor::bassAccentSample()
{
    if (bass.isMidi())
        return;
    const float strength = collisionPulse();
    if (strength > 0.0f && (bassRest.ready || bassRest.sounding))
    {
        // The accent needs the full sample, from the note on (a resting glue has run none of it);
        // a rest worked out ahead is given back by the note step.
        bassRest.ready = bassRest.sounding = false;
        if (bassRest.now)
            bassNoteSample (clockBeats);
    }
    bass.pulse (strength);
}

namespace
{
// The voice handed to the mixer from the internal voice's sample: the designer voice at the
// gliding bass pitch moves each side toward 0.35 x envelope x voice by the layer's share (a
// silent envelope needs no tick), then the presence fade. Taken in place by the resting sample,
// the common one.
[[gnu::always_inline]] inline StereoMixer::Stereo presentInPlace (OrvelProcessor& p, float voice, int sample)
{
    auto& bass = p.bass;
    StereoMixer::Stereo out { voice, voice };
    const auto& runtime = p.designerRuntimes[bassLayer];
    if (runtime.mix > 0.0f)
    {
        StereoMixer::Stereo v;
        const float gain = 0.35f * bass.envelope;
        if (p.bassAudible && bass.envelope > 1.0e-6f)
        {
            // While the pitch holds the voice renders ahead in runs (same bits), read in place.
            auto& run = p.designerHeldRuns[3];
            const int row = heldRunRow (run, sample, &bass.frequency, 1);
            if (row >= 0)
            {
                v = { run.left[row][0], run.right[row][0] };
            }
            else
            {
                float voiceLeft[8], voiceRight[8];
                run.render (sample, p.block.numSamples, reinterpret_cast<float*> (&p.designerVoices[bassDesignerVoice]), 1,
                            &bass.frequency, 1, runtime, voiceLeft, voiceRight, p.designerVoiceLevels[bassDesignerVoice]);
                v = { voiceLeft[0], voiceRight[0] };
            }
        }
        out.left += runtime.mix * (gain * v.left - out.left);
        out.right += runtime.mix * (gain * v.right - out.right);
    }
    return bass.present (out);
}

[[gnu::noinline]] StereoMixer::Stereo presentVoice (OrvelProcessor& p, float voice)
{
    return presentInPlace (p, voice, p.designerSample);
}

// Up to `most` samples of a sounding rest from the block's sample `first` on, each as the
// resting sample takes it (into `left` and `right` where given). It stops short of a sample
// whose designer voice would have to render anew: that would move the voice's phases, which a
// rest worked out ahead could not give back.
int restAhead (OrvelProcessor& p, int first, int most, float* left, float* right)
{
    auto& bass = p.bass;
    auto& run = p.designerHeldRuns[3];
    const float mix = p.designerRuntimes[bassLayer].mix;
    const bool voiced = mix > 0.0f && p.bassAudible;
    int n = 0;
    // The common rest under the designer voice: once a sample's steps leave the envelope and
    // the presence fade where they were (each on its level, or short of it by less than a step
    // can move), every later one does too; with every internal timbre faded the timbres' sum is
    // 0, so the voice is +0. Each sample then steps the phase and takes the run's row, and its
    // sound is the row at a fixed gain: the operations of presentInPlace on values that hold.
    const auto landed = [&bass] (float envelope, float fade)
    {
        if (! (bass.envelope == envelope && bass.onSmooth == fade && bass.envelope > 1.0e-6f))
            return false;
        for (const float weight : bass.voiceWeights)
            if (weight > 1.0e-5f)
                return false;
        return true;
    };
    for (; n < most; ++n)
    {
        if (voiced && ! (run.position < run.count && first + n == run.next && run.lanes == 1 && bass.frequency == run.frequency[0]))
            return n;
        const float envelope = bass.envelope, fade = bass.onSmooth;
        bass.restSample();
        const auto out = presentInPlace (p, bass.restingVoice (p.bassAudible), first + n);
        if (left != nullptr)
        {
            left[n] = out.left;
            right[n] = out.right;
        }
        if (voiced && landed (envelope, fade))
        {
            ++n;
            break;
        }
    }
    if (n >= most)
        return n;
    const int end = std::min (most, n + std::max (run.count - run.position, 0));
    const float gain = 0.35f * bass.envelope, fade = bass.onSmooth;
    for (; n < end; ++n)
    {
        bass.restSample();
        const int row = run.position++;
        float l = 0.0f, r = 0.0f;
        l += mix * (gain * run.left[row][0] - l);
        r += mix * (gain * run.right[row][0] - r);
        if (left != nullptr)
        {
            left[n] = l * fade;
            right[n] = r * fade;
        }
        run.lastSample = first + n;
        run.next = first + n + 1;
    }
    return n;
}

// After a sounding rest's sample: the samples after it worked out at once, up to the block's
// end and the clock's next slot, while the pitch holds (a landed glide stays landed).
[[gnu::noinline]] void aheadOfRest (OrvelProcessor& p)
{
    auto& r = p.bassRest;
    auto& bass = p.bass;
    const auto& runtime = p.designerRuntimes[bassLayer];
    if (! (SilenceShortcuts::enabled && BassVoice::blockShortcuts && bass.frequency == bass.heldFrequency && runtime.mix == runtime.mixTarget))
        return;
    const int first = p.designerSample + 1;
    int most = std::min (p.block.numSamples - first, OrvelProcessor::BassRest::aheadMax);
    if (p.block.playing)
    {
        // Short of the slot's end, where the note step looks again (a guess: a sample that ends
        // the rest earlier gives the rest back first).
        double beat = p.clockBeats;
        int within = 0;
        for (; within < most && (beat += p.block.beatsPerSample) < r.untilBeat; ++within) {}
        most = within;
    }
    if (most < 2)
        return;
    const auto& run = p.designerHeldRuns[3];
    r.startSample = first;
    r.startPhase = bass.phase;
    r.startEnvelope = bass.envelope;
    r.startOnSmooth = bass.onSmooth;
    r.startSteady = bass.steady;
    r.startRunPosition = run.position;
    r.startRunNext = run.next;
    r.startRunLastSample = run.lastSample;
    r.aheadRead = 0;
    r.aheadCount = restAhead (p, first, most, r.aheadLeft, r.aheadRight);
}

// A sample that is no rest: the voice in full, and whether the next may rest.
[[gnu::noinline]] StereoMixer::Stereo bassInFull (OrvelProcessor& p)
{
    auto& bass = p.bass;
    auto& r = p.bassRest;
    const auto& h = p.harmonyBlock;
    // The plan switch is read in the one bar where it matters.
    const bool planSilent = h.planLastBar && h.planAmount > 0.5f && p.block.playing && ! bass.isMidi()
                            && p.rawValue (OrvelProcessor::planPartIds[bassLayer]) > 0.5f;
    const auto presented = presentVoice (p, bass.synthesise (p.block.playing, planSilent, p.bassAudible));

    // A steady sample lets the next rest: unheard, or heard but fallen silent for good (an
    // envelope at or below the point where the voice sounds, heading for 0), the rest gives
    // exact zeros (`ready`); else it gives the sound at its steps (`sounding`).
    const bool silent = bass.level == 0.0f && ! (bass.envelope > 1.0e-6f);
    const bool steady = SilenceShortcuts::enabled && bass.steady && ! bass.isMidi();
    r.ready = steady && (! p.bassAudible || silent);
    r.sounding = steady && ! r.ready;
    if (steady)
    {
        r.degree = p.layerTrackers[bassLayer].current;
        r.role = p.harmonyNow.bassRole;
        r.fifth = p.harmonyNow.bassFifth;
        // The slot is the clock's eighth (the clock stands while stopped); slot starts are exact.
        r.untilBeat = (std::floor (2.0 * std::max (p.clockBeats, 0.0)) + 1.0) * 0.5;
    }
    return presented;
}
}

void OrvelProcessor::bassAheadBack() noexcept
{
    // The voice, its fade and its designer run from where the rest worked out ahead started,
    // through the samples handed out, in the same steps.
    auto& r = bassRest;
    if (r.aheadRead >= r.aheadCount)
        return;
    const int taken = r.aheadRead;
    r.aheadRead = r.aheadCount = 0;
    bass.phase = r.startPhase;
    bass.envelope = r.startEnvelope;
    bass.onSmooth = r.startOnSmooth;
    bass.steady = r.startSteady;
    auto& run = designerHeldRuns[3];
    run.position = r.startRunPosition;
    run.next = r.startRunNext;
    run.lastSample = r.startRunLastSample;
    restAhead (*this, r.startSample, taken, nullptr, nullptr);
}

StereoMixer::Stereo OrvelProcessor::bassSampleInFull()
{
    // A resting glue ran no note step: every one would have repeated the last, so the rest
    // holds as it would after one. Sounding, it gives what the full sample would from the steps
    // it took.
    bassAheadBack();
    if ((bassRest.ready || bassRest.sounding) && (bassRest.now || block.glueRests))
    {
        bass.restSample();
        if (! bassRest.sounding)
            return {};
        const auto out = presentInPlace (*this, bass.restingVoice (bassAudible), designerSample);
        aheadOfRest (*this);
        return out;
    }
    return bassInFull (*this);
}
