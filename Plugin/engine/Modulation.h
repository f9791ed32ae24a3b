// Six LFOs and six response routes, evaluated once per block into one offset per
// destination, in the destination parameter's normalised range.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

class Modulation
{
public:
    static constexpr int numLfos = 6;
    static constexpr int numRoutes = 6;
    static constexpr int numTargets = 83;    // entry 0 is "OFF": written, never read
    static constexpr int numFollowers = 3;   // "IMPACT", "COLLISION RATE", "INPUT ENVELOPE"
    static constexpr int firstLfoSource = 3; // route sources 3..8 are "LFO 1" .. "LFO 6"
    static constexpr int maxActive = numLfos + numRoutes;

    enum Shape { sine = 0, triangle, ramp, square };

    // Synced lengths in quarter-note beats of clock items 1 ("1 BEAT") to 7 ("16 BARS").
    static constexpr double syncedBeats[7] = { 1, 2, 4, 8, 16, 32, 64 };

    // One LFO's block values, raw.
    struct Lfo
    {
        float rate = 0.2f;          // Hz while the clock is free
        int shape = sine;
        int target = 0;
        float depth = 0.0f;         // -1..1
        int clock = 0;              // 0 = free
        bool restart = false;       // restart at the transport's start
        float phaseDegrees = 0.0f;
    };

    struct Route
    {
        int source = 0;
        int target = 0;
        float depth = 0.0f;
        bool on = true;
    };

    // A value the interface shows: a plain value, or a sine LFO's phase that the reader turns
    // into the value the LFO has there, so that the audio thread takes no sine for an LFO that
    // moves nothing. Either form is one word: a reader never sees half of each.
    class Readout
    {
    public:
        Readout& operator= (float value) noexcept
        {
            store (value);
            return *this;
        }
        // Inline: the callback stores twelve of these every block.
        void store (float value, std::memory_order order = std::memory_order_seq_cst) noexcept
        {
            uint32_t b;
            std::memcpy (&b, &value, sizeof (b));
            word.store (valueTag | b, order);
        }
        // `phase` as shapeValue takes it; one outside [0, 1] is worked out here.
        void storeSinePhase (double phase, std::memory_order order = std::memory_order_seq_cst) noexcept
        {
            if (phase >= 0.0 && phase <= 1.0)
            {
                uint64_t bits;
                std::memcpy (&bits, &phase, sizeof (bits));
                word.store (bits, order);
            }
            else
            {
                store (shapeValue (sine, phase), order);
            }
        }
        float load (std::memory_order order = std::memory_order_seq_cst) const noexcept;

    private:
        static constexpr uint64_t valueTag = uint64_t { 1 } << 63;  // a phase in [0, 1] never has it
        std::atomic<uint64_t> word { valueTag };
    };

    // Every phase, anchor, follower, value and offset back to 0.
    void prepare() noexcept;

    // Block start: clears the offsets, then runs the six LFOs at the transport pre-read
    // (`playing`, clock `position` in beats) for a block of `numSamples`. `valuesRead` holds a
    // bit per LFO whose value a route reads; a sine LFO outside it that moves no offset leaves
    // its value to its reader: see `deferred`.
    // `settingsHeld`: `lfos` and `valuesRead` are as the last call had them, so what follows
    // from them alone is taken as it was worked out then.
    void runLfos (const Lfo (&lfos)[numLfos], bool playing, double position, int numSamples, double sampleRate,
                  uint32_t valuesRead = ~0u, bool settingsHeld = false) noexcept;

    // The six routes, after the LFOs; then the list of destinations the block moves.
    // `settingsHeld`: `routes` are as the last call had them.
    void runRoutes (const Route (&routes)[numRoutes], bool settingsHeld = false) noexcept;

    // After the sample loop: the block's largest impact strength, the number of impacts
    // counted during it and its input peak.
    void updateFollowers (float impact, uint64_t impacts, float inputPeak, int numSamples, double sampleRate) noexcept;

    // Output -1..1 of `shape` at phase `p` (0..1).
    static float shapeValue (int shape, double p) noexcept;

    // State (audio thread).
    double phases[numLfos] {};      // before the phase offset
    double anchors[numLfos] {};     // clock position of the last transport restart
    bool wasPlaying = false;
    float followers[numFollowers] {};
    float lfoValues[numLfos] {};
    // Sine LFOs not worked out this block (their lfoValues and the routes' values from them read
    // 0 and must not be shown), and each LFO's phase as shapeValue took or would take it.
    bool deferred[numLfos] {};
    double readPhases[numLfos] {};
    // The last sine worked out per LFO and its phase's bits: a phase that did not move (a synced
    // LFO with the clock stopped) takes it again.
    uint64_t sinePhaseBits[numLfos] {};
    float sineValues[numLfos] {};
    float routeValues[numRoutes] {};
    float offsets[numTargets] {};

    // Destinations 1..82 with a non-zero offset this block, in destination order: reads of
    // any other parameter skip the range conversion.
    int active[maxActive] {};
    int numActive = 0;
    // Every destination the LFOs and routes wrote this block, repeats included: only these
    // hold offsets, so only these are cleared and searched.
    int touched[maxActive] {};
    int numTouched = 0;

    // What the settings alone decide, per LFO, for the block length and rate they were worked
    // out for; and whether any LFO or route can move an offset at all.
    struct Derived
    {
        int target = 0;
        bool movesOffset = false;
        bool deferrable = false;      // a sine that moves no offset and that no route reads
        double increment = 0.0;       // a free LFO's phase step per block
        double phaseOffset = 0.0;     // the phase control in cycles
    };
    Derived derived[numLfos];
    int derivedSamples = -1;
    double derivedRate = 0.0;
    bool lfosMoveOffsets = true, routesMoveOffsets = true;
    // Every LFO a free-running sine left to its reader that no transport start restarts: with
    // the settings held a block only steps their phases.
    bool phasesAlone = false;
    // The followers' decay per block, for the block length and rate it was worked out for.
    float followerDecay = 1.0f;
    int decaySamples = -1;
    double decayRate = 0.0;
};
