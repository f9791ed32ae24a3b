// The bass: a generated line that follows the harmony, or a monophonic MIDI bass with
// last-note priority, sustain and bend; one gliding oscillator with an attack/release
// envelope and four crossfaded timbres.
#pragma once

#include <cstdint>

#include "engine/StereoSample.h"

class BassVoice
{
public:
    // "Bass step" of the pattern rows.
    enum PatternStep { stepRest = 0, stepNote, stepTie, stepAccent, stepSlide };
    // "Bass role" of a phrase step.
    enum Role { roleRoot = 0, roleFifth, rolePedal, roleRest };
    // "Bass interval" items past the scale steps.
    static constexpr int intervalOctaveUp = 5, intervalOctaveDown = 6;
    // "bassVoice": the internal timbres, then the designer voice, which takes none of them.
    static constexpr int numTimbres = 4;
    static constexpr int patternSlots = 8;
    // A note that no octave of fits the range.
    static constexpr int cannotSound = -1000;

    BassVoice() noexcept { prepare (48000.0); }

    // Rate and smoothing coefficients; every note, MIDI and envelope state back to its start.
    void prepare (double sampleRate) noexcept;

    // A restarted pattern begins on its first slot.
    void reseed() noexcept;

    //==============================================================================
    // Block set-up, first half: the note range, and the timbre. `generated` is the playing
    // mode ("CHORD"): a generated note already sounding is refolded into a changed range.
    void setRange (bool on, int low, int high, bool generated) noexcept;
    void setTimbre (float tone, int voice) noexcept;

    // Block set-up, second half. `channel` is the MIDI bass channel 1..16, or 0 for the
    // generated bass; `registerSteps` is "bassRegister", `octave` "bassOctave".
    // Returns true when the channel changed: the MIDI state is then cleared.
    bool configure (int channel, int registerSteps, int octave, float glideMs, float attackMs, float releaseMs) noexcept;

    // The bass pattern of the block: eight slots of step and interval, used while `on`.
    void setPattern (bool on, const int (&steps)[patternSlots], const int (&intervals)[patternSlots]) noexcept;

    //==============================================================================
    // One MIDI message on the bass channel, as raw bytes. `transpose` in semitones; with
    // `retrigger` every note jumps to its pitch instead of gliding.
    void handleMidi (const uint8_t* data, int size, int transpose, bool retrigger) noexcept;

    // The generated note of this sample, from the bass layer's chord `degree`, the step's
    // `role`, the bass motion's fifth flag, the key and the clock after this sample's advance.
    // Runs every sample; the note itself is worked out again only when an input moves.
    void generatedNote (int degree, int newRole, bool fifth, int root, int scale, double beats, bool playing) noexcept
    {
        // Not negative, so truncation is the floor.
        slot = (int) ((int64_t) (2.0 * (beats > 0.0 ? beats : 0.0)) & (patternSlots - 1));
        step = patternOn ? patternSteps[slot] : stepNote;
        role = newRole;

        const NoteKey key { degree, newRole, slot, root, scale, fifth };
        if (! (key == noteKey))
            keyNote (key);

        const bool generated = midiChannel == 0;
        slotChanged = slot != lastSlot;
        if (! generated || slotChanged || ! playing)
        {
            if (step != stepTie)
                gateOpen = step != stepRest;
            lastSlot = playing && generated ? slot : -1;
        }

        if (generated && ! (patternOn && step == stepTie) && keyedNote != note)
            takeNote (keyedNote);
    }

    // A hit of strength `strength` on a "BASS" wall: dips the envelope and holds the level.
    void pulse (float strength) noexcept;

    // The internal voice of this sample, before the designer voice and the note-presence fade.
    // `planSilent`: the phrase plan's last bar silences the generated bass. Unless `audible`,
    // everything but the sound itself runs: pitch, envelope and timbres stay where they
    // would be, and the output is 0.
    float synthesise (bool playing, bool planSilent, bool audible = true) noexcept;

    // The note-presence fade: the bass source handed to the mixer. Here, so that the sample's
    // hand-over takes it without a call.
    StereoSample present (StereoSample voiceOut) noexcept
    {
        const float before = onSmooth;
        onSmooth += ((targetFrequency > 0.0f ? 1.0f : 0.0f) - onSmooth) * onCoefficient;
        steady = steady && onSmooth == before;
        return { voiceOut.left * onSmooth, voiceOut.right * onSmooth };
    }

    //==============================================================================
    // Set-up that held since the last block is not worked through again. Set once at start-up;
    // tests switch it off to check the plain form.
    static bool blockShortcuts;

    bool isMidi() const noexcept { return midiChannel > 0; }
    // The MIDI note now sounding with its transposition, folded; -1 none, cannotSound when
    // it does not fit the range.
    int midiSoundingNote() const noexcept;

    // Semitones of the octave fold of `note` into the block's range; false when none fits.
    bool fold (int note, int& folded) const noexcept;
    static float noteFrequency (float note) noexcept;

    // State (audio thread). Public for the take recorder and the tests.
    int midiChannel = 0;           // of the previous block, 0 = generated
    int midiNote = -1;             // held MIDI note now sounding, -1 none
    uint64_t midiCounter = 0;      // order counter of note-ons
    uint64_t midiStamps[128] {};   // counter value of each note's latest note-on; 0 = not sounding
    bool midiHeld[128] {};         // key physically down
    float midiVelocity[128] {};    // square root of the note-on velocity
    bool sustain = false;
    float bend = 0.0f;             // semitones, -2..+2
    float midiLevel = 0.0f;        // curved velocity of the sounding note
    int midiTranspose = 0;         // of the block
    int note = -1;                 // generated note after folding; -1 none, cannotSound
    int registerOffset = 0;        // 12 x "bassRegister" of the previous block
    int lastSlot = -1;             // eighth-note slot of the previous sample while the generated bass plays
    bool gateOpen = false;         // the pattern's gate
    int accentSamples = 0;
    float accentLevel = 0.0f;
    bool rangeOn = false;
    int rangeLow = 0, rangeHigh = 127;
    float targetFrequency = 48.0f; // 0 = no note
    float heldFrequency = 48.0f;   // last non-zero target
    float frequency = 48.0f;       // after glide
    float glideCoefficient = 0.0f;
    float phase = 0.0f;            // radians
    float envelope = 0.0f;
    float toneSmooth = 0.0f;
    float voiceWeights[numTimbres] { 1.0f, 0.0f, 0.0f, 0.0f };
    float onSmooth = 1.0f;

    // This sample: the level before the envelope; whether a "NOTE" or "ACCENT" pattern step
    // began (a re-attack); whether the note struck again (that, or a pulse accent). The take
    // recorder reads them.
    float level = 0.0f;
    bool stepBegan = false;
    bool restruck = false;

    // "bassGlide" of the block is not 0: notes glide instead of jumping.
    bool glides = false;

    // Set by each synthesised and presented sample: the timbres, the accent and the presence
    // fade had landed and nothing struck. The next sample with the same note inputs, slot and
    // block then moves only the glide, the phase and the envelope toward the same level: what
    // restSample does, step for step.
    bool steady = false;

    void restSample() noexcept
    {
        glide();
        advancePhase();
        envelope += (level - envelope) * (level > envelope ? attackCoefficient : releaseCoefficient);
    }

    // What synthesise gives for a steady sample, whose steps restSample takes: the timbres at
    // the envelope, 0 unless `audible`.
    float restingVoice (bool audible) const noexcept
    {
        if (! audible || ! (envelope > 1.0e-6f))
            return 0.0f;
        return 0.35f * envelope * (settledUnderDesigner() ? 0.0f : timbreSines());
    }

    // Steady, silent and landed: a restSample then moves nothing but the phase, and the voice
    // gives exact zeros while its note inputs hold.
    bool rests() const noexcept { return steady && envelope == 0.0f && level == 0.0f && frequency == heldFrequency; }
    // `numSamples` rest samples at once, while rests() holds.
    void restSamples (int numSamples) noexcept
    {
        for (; numSamples > 0; --numSamples)
            advancePhase();
    }

private:
    // Under the designer voice every weight heads for 0, and once none moves any more each is
    // far below the floor (a weight above it still moves by its glide): the timbres' sum is 0
    // without the sine.
    bool settledUnderDesigner() const noexcept { return timbreSettled && (voice < 0 || voice >= numTimbres); }
    // The four timbres at the phase, each by its crossfade weight; a faded one costs nothing.
    float timbreSines() const noexcept;
    static constexpr float twoPi = 6.283185307179586f;

    void glide() noexcept
    {
        if (glides)
            frequency += (heldFrequency - frequency) * glideCoefficient;
        else
            frequency = heldFrequency;
    }

    void advancePhase() noexcept
    {
        phase += twoPi * frequency / sampleRate;
        if (phase >= twoPi)
            phase -= twoPi;
    }

    void updateMidiNote (int previous, int transpose, bool retrigger) noexcept;
    void setMidiTarget (int transpose) noexcept;
    void clearMidi() noexcept;

    float sampleRate = 48000.0f;
    float toneCoefficient = 0.0f, onCoefficient = 0.0f;

    // Block values.
    float tone = 0.0f;
    int voice = 0;
    float attackCoefficient = 1.0f, releaseCoefficient = 1.0f;
    bool patternOn = false;
    int patternSteps[patternSlots] {};
    int patternIntervals[patternSlots] {};
    bool timbreSettled = false;

    // This sample's pattern slot and step, from the generated note to the synthesis.
    int slot = 0, step = stepNote, role = roleRoot;
    bool slotChanged = false;
    bool pulsed = false;

    // The generated note only changes with its inputs: recomputed when one of them moves.
    struct NoteKey
    {
        int degree = -1, role = -1, slot = -1, root = -1, scale = -1;
        bool fifth = false;
        bool operator== (const NoteKey& o) const noexcept
        {
            return degree == o.degree && role == o.role && slot == o.slot && root == o.root
                   && scale == o.scale && fifth == o.fifth;
        }
    };
    NoteKey noteKey;
    int keyedNote = -1;
    void keyNote (const NoteKey& key) noexcept;
    void takeNote (int n) noexcept;
};
