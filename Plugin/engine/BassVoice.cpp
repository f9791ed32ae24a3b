#include "engine/BassVoice.h"

#include "engine/Music.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace
{
// One-pole coefficient for a time constant in milliseconds.
float coefficient (double milliseconds, double sampleRate) noexcept
{
    return (float) (1.0 - std::exp (-1.0 / (milliseconds * 0.001 * sampleRate)));
}
}

bool BassVoice::blockShortcuts = true;

void BassVoice::prepare (double newSampleRate) noexcept
{
    sampleRate = (float) newSampleRate;
    toneCoefficient = coefficient (40.0, newSampleRate);
    onCoefficient = coefficient (25.0, newSampleRate);
    glideCoefficient = coefficient (45.0, newSampleRate);

    clearMidi();
    midiChannel = 0;
    midiLevel = 0.0f;
    note = -1;
    registerOffset = 0;
    targetFrequency = heldFrequency = frequency = 48.0f;
    phase = 0.0f;
    envelope = 0.0f;
    toneSmooth = 0.0f;
    std::fill (std::begin (voiceWeights), std::end (voiceWeights), 0.0f);
    voiceWeights[0] = 1.0f;
    onSmooth = 1.0f;
    timbreSettled = false;
    level = 0.0f;
    stepBegan = false;
    noteKey = {};
    reseed();
}

void BassVoice::reseed() noexcept
{
    lastSlot = -1;
    gateOpen = false;
    accentSamples = 0;
}

void BassVoice::clearMidi() noexcept
{
    std::fill (std::begin (midiStamps), std::end (midiStamps), 0);
    std::fill (std::begin (midiHeld), std::end (midiHeld), false);
    midiCounter = 0;
    midiNote = -1;
    sustain = false;
    bend = 0.0f;
}

float BassVoice::noteFrequency (float n) noexcept
{
    return n >= -999.0f ? 440.0f * std::exp2 ((n - 69.0f) / 12.0f) : 0.0f;
}

bool BassVoice::fold (int n, int& folded) const noexcept
{
    int shift = 0;
    if (rangeOn && ! Music::rangeShift ((double) n, rangeLow, rangeHigh, shift))
    {
        folded = cannotSound;
        return false;
    }
    folded = n + shift;
    return true;
}

//==============================================================================
void BassVoice::setRange (bool on, int low, int high, bool generated) noexcept
{
    // The generated note is worked out again only when the range moved (the key, the register
    // and the pattern clear it themselves).
    if (on != rangeOn || low != rangeLow || high != rangeHigh)
        noteKey = {};
    rangeOn = on;
    rangeLow = low;
    rangeHigh = high;
    if (generated && note >= 0)
    {
        fold (note, note);
        targetFrequency = noteFrequency ((float) note);
    }
}

void BassVoice::setTimbre (float newTone, int newVoice) noexcept
{
    if (newTone != tone || newVoice != voice)
        timbreSettled = false;
    tone = newTone;
    voice = newVoice;
}

bool BassVoice::configure (int channel, int registerSteps, int octave, float glideMs, float attackMs, float releaseMs) noexcept
{
    const int offset = 12 * registerSteps;
    if (channel == 0 && note >= 0 && offset != registerOffset)
    {
        fold (note + offset - registerOffset, note);
        targetFrequency = noteFrequency ((float) note);
    }
    registerOffset = offset;

    const bool changed = channel != midiChannel;
    if (changed)
    {
        // Notes held on the old channel are forgotten: no note-off is needed.
        clearMidi();
        midiChannel = channel;
        note = -1;
    }

    midiTranspose = (octave + registerSteps) * 12;
    glides = glideMs != 0.0f;
    glideCoefficient = coefficient (std::max (glideMs, 1.0f), sampleRate);
    attackCoefficient = coefficient (attackMs, sampleRate);
    releaseCoefficient = coefficient (releaseMs, sampleRate);

    if (channel > 0 && midiNote >= 0)
    {
        setMidiTarget (midiTranspose);
        if (! glides)
            frequency = targetFrequency;
    }
    noteKey = {};
    return changed;
}

void BassVoice::setPattern (bool on, const int (&steps)[patternSlots], const int (&intervals)[patternSlots]) noexcept
{
    // The pattern held, every value in its range (so clamped it is itself): nothing to do.
    if (blockShortcuts && on == patternOn && std::memcmp (steps, patternSteps, sizeof (patternSteps)) == 0
        && std::memcmp (intervals, patternIntervals, sizeof (patternIntervals)) == 0)
        return;

    // Called every block: the slots are clamped and compared four at a time, in vectors every
    // x86-64 processor has.
    typedef int32_t Four __attribute__ ((vector_size (4 * sizeof (int32_t))));
    static_assert (patternSlots % 4 == 0 && sizeof (patternSteps[0]) == sizeof (int32_t));
    Four differs {};
    for (int s = 0; s < patternSlots; s += 4)
    {
        Four newSteps, newIntervals, oldIntervals;
        std::memcpy (&newSteps, steps + s, sizeof (Four));
        std::memcpy (&newIntervals, intervals + s, sizeof (Four));
        std::memcpy (&oldIntervals, patternIntervals + s, sizeof (Four));
        newSteps = newSteps < (int) stepRest ? (int) stepRest : newSteps;
        newSteps = newSteps > (int) stepSlide ? (int) stepSlide : newSteps;
        newIntervals = newIntervals < 0 ? 0 : newIntervals;
        newIntervals = newIntervals > intervalOctaveDown ? intervalOctaveDown : newIntervals;
        std::memcpy (patternSteps + s, &newSteps, sizeof (Four));
        std::memcpy (patternIntervals + s, &newIntervals, sizeof (Four));
        differs |= newIntervals != oldIntervals;
    }

    // The note reads the switch and the intervals: a pattern that moves them works it out again.
    uint64_t words[2];
    std::memcpy (words, &differs, sizeof (words));
    const bool moved = on != patternOn || (words[0] | words[1]) != 0;
    patternOn = on;
    if (moved)
        noteKey = {};
}

//==============================================================================
void BassVoice::handleMidi (const uint8_t* data, int size, int transpose, bool retrigger) noexcept
{
    if (data == nullptr || size < 3)
        return; // every message the bass plays has two data bytes

    const int previous = midiNote;
    const int type = data[0] & 0xf0;
    const int key = data[1] & 0x7f;
    const int value = data[2] & 0x7f;

    if (type == 0x90 && value > 0)
    {
        midiHeld[key] = true;
        midiStamps[key] = ++midiCounter;
        midiVelocity[key] = std::sqrt ((float) value / 127.0f);
    }
    else if (type == 0x80 || type == 0x90)
    {
        midiHeld[key] = false;
        if (! sustain)
            midiStamps[key] = 0; // with the pedal down the note keeps sounding
    }
    else if (type == 0xb0 && key == 64)
    {
        if (value >= 64)
        {
            sustain = true;
            return;
        }
        sustain = false;
        for (int k = 0; k < 128; ++k)
            if (! midiHeld[k])
                midiStamps[k] = 0;
    }
    else if (type == 0xb0 && (key == 123 || key == 120))
    {
        // All notes off lets the note release; all sound off silences it at once.
        std::fill (std::begin (midiStamps), std::end (midiStamps), 0);
        midiCounter = 0;
        midiNote = -1;
        sustain = false;
        bend = 0.0f;
        if (key == 120)
            envelope = 0.0f;
        return;
    }
    else if (type == 0xe0)
    {
        const int wheel = key | (value << 7);
        bend = (float) (wheel - 8192) * 2.0f / 8192.0f;
    }
    else
    {
        return;
    }

    updateMidiNote (previous, transpose, retrigger);
}

void BassVoice::updateMidiNote (int previous, int transpose, bool retrigger) noexcept
{
    // Last-note priority: the latest note-on among the notes still sounding.
    int latest = -1;
    uint64_t best = 0;
    for (int k = 0; k < 128; ++k)
        if (midiStamps[k] > best)
        {
            best = midiStamps[k];
            latest = k;
        }

    if (latest < 0)
    {
        // The target stays, so the release tail keeps its pitch.
        midiNote = -1;
        return;
    }

    midiNote = latest;
    midiLevel = midiVelocity[latest];
    setMidiTarget (transpose);
    if (retrigger || previous < 0)
        frequency = targetFrequency; // the first note after silence jumps
}

void BassVoice::setMidiTarget (int transpose) noexcept
{
    int n = 0;
    targetFrequency = fold (std::clamp (midiNote + transpose, 12, 108), n) ? noteFrequency ((float) n + bend) : 0.0f;
}

int BassVoice::midiSoundingNote() const noexcept
{
    if (midiNote < 0)
        return -1;
    int n = 0;
    fold (std::clamp (midiNote + midiTranspose, 12, 108), n);
    return n;
}

//==============================================================================
void BassVoice::keyNote (const NoteKey& key) noexcept
{
    noteKey = key;
    int chordNote = 0, base = 0;
    switch (key.role)
    {
        case roleFifth: chordNote = Music::chordTone (key.degree, 2, key.scale); base = key.degree + 4; break;
        case rolePedal: chordNote = Music::chordTone (0, 0, key.scale); base = 0; break;
        case roleRest:  chordNote = Music::chordTone (key.degree, 0, key.scale); base = key.degree; break;
        default:
            chordNote = Music::chordTone (key.degree, key.fifth ? 2 : 0, key.scale);
            base = key.degree + (key.fifth ? 4 : 0);
            break;
    }
    // MIDI 24..35, moved by whole octaves of the register.
    int n = (((key.root + chordNote) % 12) + 12) % 12 + 24 + registerOffset;
    if (patternOn)
    {
        const int interval = patternIntervals[key.slot];
        if (interval == intervalOctaveUp)
            n += 12;
        else if (interval == intervalOctaveDown)
            n -= 12;
        else
            n += Music::scaleNote (base + interval, key.scale) - Music::scaleNote (base, key.scale);
    }
    fold (n, keyedNote);
}

void BassVoice::takeNote (int n) noexcept
{
    targetFrequency = noteFrequency ((float) n);
    note = n;
    // Pattern steps jump to their note; "SLIDE" steps, and the line without a pattern, glide.
    // A note that cannot sound leaves the oscillator where it was while it fades out.
    if (patternOn && step != stepSlide && targetFrequency > 0.0f)
        frequency = targetFrequency;
}

void BassVoice::pulse (float strength) noexcept
{
    if (strength <= 0.0f)
        return;
    envelope *= 0.2f;
    accentSamples = (int) (0.18f * sampleRate);
    accentLevel = strength;
    pulsed = true;
}

// Out of line: the common sample under the designer voice takes only the check before it.
[[gnu::noinline]] float BassVoice::timbreSines() const noexcept
{
    constexpr float weightFloor = 1.0e-5f;  // a fading timbre counts until it is this small
    const float t = toneSmooth;
    const auto& weights = voiceWeights;
    const float s1 = std::sin (phase);
    float sum = 0.0f;
    if (weights[0] > weightFloor)
        sum += weights[0] * (s1 + 0.35f * t * std::sin (2.0f * phase));
    if (weights[1] > weightFloor)
        sum += weights[1] * (0.7f * std::sin ((1.8f * t + 1.15f) * s1) + 0.2f * s1);
    if (weights[2] > weightFloor)
        sum += weights[2] * (0.86f * s1 + t * (0.25f * std::sin (3.0f * phase) + 0.07f * std::sin (5.0f * phase)));
    if (weights[3] > weightFloor)
        sum += weights[3] * (0.8f * s1 + t * (0.27f * std::sin (2.0f * phase) + 0.15f * std::sin (3.0f * phase)));
    return sum;
}

float BassVoice::synthesise (bool playing, bool planSilent, bool audible) noexcept
{
    if (targetFrequency > 0.0f)
        heldFrequency = targetFrequency;
    const bool timbreWasSettled = timbreSettled, accentWasOver = accentSamples == 0;
    glide();
    advancePhase();

    const bool generated = midiChannel == 0;
    stepBegan = generated && playing && patternOn && slotChanged && (step == stepNote || step == stepAccent);
    if (stepBegan)
        envelope *= 0.2f;

    const float accent = accentSamples >= 1 ? accentLevel : 0.0f;
    accentSamples = std::max (accentSamples, 1) - 1;

    float target = 0.0f;
    if (! generated)
        target = midiNote >= 0 ? midiLevel : 0.0f;
    else if (! playing || role == roleRest || planSilent)
        target = 0.0f;
    else if (! patternOn || step == stepAccent)
        target = 1.0f;
    else
        target = gateOpen ? 0.72f : 0.0f;
    level = std::max (target, accent);
    restruck = stepBegan || pulsed;
    pulsed = false;

    envelope += (level - envelope) * (level > envelope ? attackCoefficient : releaseCoefficient);

    if (! timbreSettled)
    {
        // Tone and crossfade weights glide 40 ms; once they stop moving they cost nothing.
        const float previousTone = toneSmooth;
        toneSmooth += (tone - toneSmooth) * toneCoefficient;
        bool moved = toneSmooth != previousTone;
        const float fadedWeight = toneCoefficient * 0x1p-26f;
        for (int k = 0; k < numTimbres; ++k)
        {
            const float w = voiceWeights[k];
            float next = w + ((k == voice ? 1.0f : 0.0f) - w) * toneCoefficient;
            // A fading weight below half the coefficient's last place lands on 0: it stopped
            // counting long before, and a glide back up from it takes the very steps it would
            // take from 0. It would otherwise shrink for seconds more, through denormals.
            if (k != voice && next < fadedWeight)
                next = 0.0f;
            voiceWeights[k] = next;
            moved = moved || next != w;
        }
        timbreSettled = ! moved;
    }
    steady = timbreWasSettled && accentWasOver && ! restruck;

    return restingVoice (audible);
}
