// The synth designer: a four-oscillator wavetable voice that can take over six layers' voices.
// Tables are shared and immutable; a Runtime holds one layer's smoothed oscillator state; a
// Voice holds the phases of one sounding note; Impacts is the Asterism layer's note pool.
#pragma once

#include "engine/StereoSample.h"

#include <cstdint>
#include <cstring>

class SynthDesigner
{
public:
    static constexpr int numLayers = 6;       // Grains, Asterism, Pad, Bass, Atmosphere A, Atmosphere B
    static constexpr int numOscillators = 4;
    static constexpr int numOscFields = 12;   // Bank, Position, Level, Octave, Tune, Fine, Pan, Shape, Width, Ratio, Warp, Detune
    static constexpr int numRangeLayers = 7;  // the designer layers plus Drums
    static constexpr int numShapes = 10;
    static constexpr int numBanks = 6;        // the banks the WAVETABLE shape can choose

    // Parameter ids, in the order the parameters are created.
    static const char* const oscIds[numLayers][numOscillators][numOscFields];
    static const char* const motionIds[numLayers][2];  // scan rate, scan depth
    static const char* const rangeIds[numRangeLayers][3]; // on, lowest, highest
    // Layer captions: the six designer layers, then "DRUMS", "INPUT", "FX RETURN".
    static const char* const layerNames[9];
    // The value of each layer's voice selector that hands the layer to the designer.
    static constexpr int designerValues[numLayers] = { 1, 17, 9, 4, 35, 35 };

    // Field positions inside a row of oscIds.
    enum OscField { fieldBank = 0, fieldPosition, fieldLevel, fieldOctave, fieldTune, fieldFine, fieldPan,
                    fieldShape, fieldWidth, fieldRatio, fieldWarp, fieldDetune };
    enum Shape { saw = 0, pulse, triangle, sine, wavetable, supersaw, ring, organ, wavefold, fm };

    // The shape an oscillator's shape value sounds, the neighbour a shape change glides toward
    // and how far along it is.
    struct Neighbours
    {
        int s0, s1;
        float along;

        // The neighbour adds to the sound.
        bool blends() const noexcept { return s1 != s0 && along > 0.00001f; }
        // Shape `which` is read: the oscillator's own or the neighbour it glides toward.
        bool reads (int which) const noexcept { return s0 == which || (blends() && s1 == which); }
    };

    static Neighbours neighbours (float shape) noexcept
    {
        const int whole = (int) shape;
        const int s0 = whole < 0 ? 0 : whole > numShapes - 1 ? numShapes - 1 : whole;
        return { s0, (whole < numShapes - 2 ? whole : numShapes - 2) + 1, shape - (float) s0 };
    }

    //==============================================================================
    struct OscillatorSettings
    {
        int shape = wavetable;
        int bank = 0;
        int octave = 0;
        float width = 0.5f;     // pulse width (PULSE)
        float ratio = 2.0f;     // second phase's frequency ratio (RING, FM)
        float warp = 0.25f;     // fold position (WAVEFOLD), FM index limit (FM)
        float detune = 12.0f;   // cents of the two side phases (SUPERSAW)
        float position = 0.45f; // wavetable position 0..1 (WAVETABLE)
        float level = 0.0f;
        float tune = 0.0f;      // semitones
        float fine = 0.0f;      // cents
        float pan = 0.0f;       // -1 left .. +1 right
    };

    // One layer's designer settings, read from the parameters once per block.
    struct Settings
    {
        bool enabled = false;   // the layer's voice selector holds its designer value
        float motionRate = 0.025f;
        float motionDepth = 0.0f;
        OscillatorSettings oscillators[numOscillators];
    };

    //==============================================================================
    // Band-limited single-cycle tables: [bank][frame][level][index]. Each frame is a morph step
    // of its bank; level L holds the first partials[L] harmonics, so a read picks the richest
    // level whose top harmonic stays at or below 0.45 of the sample rate.
    class Tables
    {
    public:
        static constexpr int numTableBanks = 8;   // the six choosable banks, the folded sine, the triangle
        static constexpr int numFrames = 8;
        static constexpr int numLevels = 7;
        static constexpr int size = 1024;         // one cycle; index 1024 repeats index 0
        static constexpr int partials[numLevels] = { 1, 2, 4, 8, 16, 32, 64 };
        static constexpr int foldedSineBank = 6, triangleBank = 7;

        // The one shared set, built on the first call from whichever thread asks first (a
        // concurrent caller waits for it) and never freed. The audio thread never builds it:
        // preparation asks first.
        static const Tables& get();

        // Band-limited read at morph `position` (clamped to 0..1), `phase` in [0, 1), for an
        // oscillator advancing `increment` cycles per sample.
        float read (int bank, float position, float phase, float increment) const noexcept;
        // sin(2 pi phase) for any phase, to table accuracy.
        float sine (float phase) const noexcept;

        float samples[numTableBanks][numFrames][numLevels][size + 1];

        Tables();
        Tables (const Tables&) = delete;
        Tables& operator= (const Tables&) = delete;
    };

    //==============================================================================
    // Smoothed per-oscillator state of one layer: configured per block, advanced per sample.
    struct Oscillator
    {
        float shape = (float) wavetable, bank = 0.0f, position = 0.45f, level = 0.0f;
        float pitch = 1.0f;                 // frequency multiplier
        float panLeft = 1.0f, panRight = 1.0f;
        float width = 0.5f, ratio = 2.0f, warp = 0.25f;
        float detune = 1.00696f;            // a frequency factor
    };

    class Runtime
    {
    public:
        // Binds the shared tables (building them on the first call), 25 ms smoothing, silent.
        void prepare (double sampleRate);
        // The block's targets; a silent layer takes them at once instead of gliding.
        void configure (const Settings& s) noexcept;
        // One sample toward the targets and one step of the slow scan; nothing while off.
        void advance() noexcept
        {
            // While only the scan and position glides move, their next samples are worked out
            // ahead: a step takes the next row.
            if (++aheadAt < aheadCount)
            {
                takeAhead();
                return;
            }
            step();
        }
        // Jumps to the targets and stops every glide, so a drawing starts from a known state.
        void settle() noexcept;
        // Settled, fully mixed in and without scan motion: each oscillator reads its own
        // Position. A picture of the settings, not of the layer as it sounds.
        void rest() noexcept;
        // Off and faded out: advance does nothing and no voice of this layer need render.
        bool resting() const noexcept { return mix == 0.0f && mixTarget == 0.0f; }
        // At the block's start, after configure: when nothing the voices read can move this
        // block (every glide on its target, no scan moving a position they read), takes the
        // block's scan steps at once and returns true, so advance need not run this block.
        bool holdsStill (int numSamples) noexcept;

        Oscillator current[numOscillators], target[numOscillators];
        float modulatedPosition[numOscillators] {};
        float mix = 0.0f, mixTarget = 0.0f;
        float sampleRate = 48000.0f, smoothing = 0.001f;
        float motionPhase = 0.0f, motionRate = 0.025f, motionDepth = 0.0f, motionDepthTarget = 0.0f;
        const Tables* tables = nullptr;

        // The settings the last configure took (once `configuredOnce`): an oscillator whose
        // settings and share of the levels held keeps its targets, the same function of the
        // same bits.
        Settings configured;
        bool configuredOnce = false;

        // The caller's copy of the settings as it last read them from its parameters, before
        // any modulation, and the parameters' write count it read them at: while no parameter
        // is written the same reads give the same values. `rawWhole` is false where only
        // `raw.enabled` was read (a layer off and at rest reads nothing more). None after prepare.
        Settings raw;
        uint64_t rawWrites = ~uint64_t {};
        bool rawWhole = false;

        // Advances left to the reader: while `deferred`, the processor need not advance the runtime
        // every sample. Whoever reads it first brings it up to the sample `*clock` counts (sample n
        // of a block stands after n + 1 advances since the block's configuration), as that many
        // advances would; samples before `clockAt` name a new block (counted from -1 again).
        // Every function here that reads a runtime catches it up first.
        const int* clock = nullptr;
        int clockAt = -1;
        int clockLast = -1;  // the block's last sample, which the owed advances reach by its end
        bool deferred = false;
        void catchUp() const noexcept
        {
            if (deferred && *clock != clockAt)
                const_cast<Runtime*> (this)->advanceTo (*clock);
        }
        // The advances up to block sample `sample`, rows worked out ahead taken in one go.
        void advanceTo (int sample) noexcept;

        // Work ahead, read by the voices' renderers too: up to aheadLength samples, not past the
        // block's end where it is known. Sample aheadAt is the present one.
        static constexpr int aheadLength = 256;
        static constexpr int aheadValuesMax = 8;

        // Sample k's scan phase, positions and the positions the voices read, where only the
        // scan and position glides move (sample aheadAt is the present one), and the rows of the
        // other values gliding meanwhile (float aheadValueFields[v] of the four records in
        // row v), aheadValueCount of them. One row per value, so that a run of samples is
        // contiguous for the renderers and the scan writes its row in place.
        alignas (32) float aheadModulated[numOscillators][aheadLength] {};
        alignas (32) float aheadPosition[numOscillators][aheadLength] {};
        float aheadPhase[aheadLength] {};
        float aheadValues[aheadValuesMax][aheadLength] {};
        int aheadValueFields[aheadValuesMax] {};
        int aheadValueCount = 0;
        int aheadAt = 0, aheadCount = 0;
        int blockLeft = 0;  // the block's samples not yet worked out ahead (0: unknown)
        bool aheadGlides = false;

        // The values of current that differ from target, bit j for float j of the four records
        // (set by configure, cleared as each lands): advance steps only these. Once none is
        // left, only the scan moves, and only the oscillators in `readers` read a position.
        uint64_t moving = 0;
        unsigned readers = 0;

    private:
        void step() noexcept;
        void updateModulatedPositions() noexcept;
        // The samples worked out ahead, up to aheadLength and not past the block's end.
        void workAhead() noexcept;
        void takeAhead() noexcept
        {
            for (int i = 0; i < numOscillators; ++i)
                modulatedPosition[i] = aheadModulated[i][aheadAt];
            motionPhase = aheadPhase[aheadAt];
            if (aheadGlides)
                for (int i = 0; i < numOscillators; ++i)
                    current[i].position = aheadPosition[i][aheadAt];
            for (int v = 0; v < aheadValueCount; ++v)
                (&current[0].shape)[aheadValueFields[v]] = aheadValues[v][aheadAt];
        }
        void dropAhead() noexcept { aheadAt = aheadCount = aheadValueCount = 0; }
    };

    //==============================================================================
    // One sounding note: sixteen phases in [0, 1).
    struct Voice
    {
        float phase[numOscillators] {};
        float ratioPhase[numOscillators] {};
        float detuneDownPhase[numOscillators] {};
        float detuneUpPhase[numOscillators] {};

        // The sixteen phases as fields 0..15, in declaration order.
        static constexpr int numFields = 4 * numOscillators;
        float& field (int f) noexcept
        {
            return (f < 4 ? phase : f < 8 ? ratioPhase : f < 12 ? detuneDownPhase : detuneUpPhase)[f % numOscillators];
        }

        // The phases every prepared voice and every new note start from.
        void start() noexcept;
        // Advances one sample at `frequency` Hz and renders the runtime's four oscillators; a
        // frequency of 0 or below gives silence and leaves the phases alone.
        StereoSample tick (float frequency, const Runtime& runtime) noexcept;
        // The same through the vector lanes where the processor has them (tickLanes, one lane),
        // with the voice's memo of level choices (levelFields floats, zeroed at first).
        StereoSample render (float frequency, const Runtime& runtime, float* levels) noexcept;
    };

    // Up to eight voices of one runtime at once, a voice to a vector lane, where the processor
    // has AVX2 (else voice by voice through Voice::tick; both agree within rounding). The
    // phases are kept field by field: the Voice's sixteen floats in their order, field f of
    // lane v at phases[f * stride + v], so a single Voice is stride 1 with lane 0. Only the
    // lanes whose bit is set in `lanes` render and move; left and right get all eight lanes'
    // output, 0 for the others. `levels`, when given, is the voices' memo of table level
    // choices (levelFields fields in the same layout, zeroed at first), which spares the choice
    // while a voice's pitch holds.
    static constexpr int levelFields = 9 * numOscillators;
    static void tickLanes (float* phases, int stride, const float* frequency, int lanes, const Runtime& runtime,
                           float* left, float* right, float* levels = nullptr) noexcept;
    // Set once at start-up; tests switch it off to compare with the voice-by-voice form.
    static bool wideVoices;

    // `count` successive samples of tickLanes at once, for a runtime whose values hold meanwhile
    // (DesignerRuns::holds; a scan's positions move as the runtime's advance will move them):
    // the oscillators' settings, level choices and shape dispatch are worked out once per run,
    // and every sample keeps tickLanes' bits. Sample k of lane v goes to
    // left[k * outStride + v] and right[k * outStride + v], for the lanes in `lanes` only.
    static void renderLanes (float* phases, int stride, const float* frequency, int lanes, const Runtime& runtime, int count,
                             float* left, float* right, int outStride, float* levels = nullptr) noexcept;

    // The most samples a held run or the impact pool keeps rendered ahead: a pitch that holds
    // renders in runs this long, whose bookkeeping then comes once a block.
    static constexpr int heldRowsMax = 128;

    // Up to eight voices of one runtime rendered ahead while their pitches hold: a run starts
    // where the pitches held for a sample and lasts at most heldRowsMax samples and never past
    // the block's end. A sample that asks for other pitches or other voices, or that follows a
    // sample the caller skipped, puts the phases back to where the run's consumed samples left
    // them and renders through tickLanes. Every sample keeps tickLanes' bits.
    struct HeldRun
    {
        alignas (32) float left[heldRowsMax][8] {}, right[heldRowsMax][8] {};
        alignas (32) float startPhases[Voice::numFields][8] {};
        float steps[Voice::numFields][8] {};  // each phase's step per sample through the run
        float frequency[8] {};
        int lanes = 0;
        int position = 0, count = 0;  // the run's next sample and its length
        int next = -1;                // the block's sample the next call is expected at
        int lastSample = -2;          // the sample the previous call rendered, at `frequency`
        int blockEnd = 0;             // the number of samples of that sample's block
        int written = 0;              // the lanes the rows may hold other than 0 in

        // Sample `sample` of a block of `blockSamples`, as tickLanes gives it.
        void render (int sample, int blockSamples, float* phases, int stride, const float* hz, int voices,
                     const Runtime& runtime, float* outLeft, float* outRight, float* levels) noexcept
        {
            // The run's next sample: taken here, in the caller, at the cost of a copy.
            voices &= 0xff;
            if (position < count && sample == next && voices == lanes)
            {
                bool same = true;
                for (int rest = voices; rest != 0 && same; rest &= rest - 1)
                {
                    const int v = __builtin_ctz ((unsigned) rest);
                    same = hz[v] == frequency[v];
                }
                if (same)
                {
                    // The run's rows hold 0 for the other lanes.
                    std::memcpy (outLeft, left[position], sizeof (left[0]));
                    std::memcpy (outRight, right[position], sizeof (right[0]));
                    ++position;
                    lastSample = sample;
                    next = sample + 1;
                    return;
                }
            }
            renderAnew (sample, blockSamples, phases, stride, hz, voices, runtime, outLeft, outRight, levels);
        }
        // render where the run does not go on: a new run, or a sample through tickLanes.
        void renderAnew (int sample, int blockSamples, float* phases, int stride, const float* hz, int voices,
                         const Runtime& runtime, float* outLeft, float* outRight, float* levels) noexcept;
        // Forgets the run (the caller moved or reset the phases itself).
        void drop() noexcept { position = count = 0; lastSample = -2; }
    };

    // One oscillator shape's value (`shape` 0..9) for the phases of oscillator `i`.
    static float shapeValue (int shape, const Oscillator& o, const Voice& v, int i, float increment,
                             float modulatedPosition, const Tables& t) noexcept;

    //==============================================================================
    // The Asterism layer's designer notes: sixteen one-shot voices, the quietest taken over.
    class Impacts
    {
    public:
        static constexpr int numSlots = 16;

        // The collision settings' note envelope.
        struct Envelope
        {
            float attackMs = 0.0f, decayMs = 0.0f, sustain = 0.0f, holdMs = 0.0f, releaseSeconds = 0.0f;
            bool adsr = false;
        };

        // One note's envelope and pitch; its designer voice's phases are kept with the other
        // slots' field by field (`phases`), so eight slots render in one pass.
        struct Slot
        {
            float frequency = 0.0f;
            float velocity = 0.0f;
            float level = 0.0f;               // above 0: sounding
            float attackStep = 1.0f;
            float releaseCoefficient = 1.0f;
            float sustain = 0.0f;
            int counter = 0;
            int attackSamples = 1;
            int decaySamples = 1;
            int holdEnd = 1;                  // samples after the attack at which the release starts
            int releaseSamples = 1;
            bool adsr = false;
            StereoSample lastOutput;
        };

        // Every slot idle and the residual cleared; cheap when nothing played since the last.
        void clear() noexcept;
        // Starts one note in the quietest slot; a slot taken over fades out through the residual.
        void start (int note, float velocity, const Envelope& e) noexcept;
        // All slots for one sample against the Asterism layer's runtime.
        StereoSample render (const Runtime& runtime) noexcept;
        // The same at sample `sample` of a block of `blockSamples`: while the runtime holds the
        // sounding voices render ahead in runs to the block's end, with the same bits.
        StereoSample render (const Runtime& runtime, int sample, int blockSamples) noexcept
        {
            // The run's next sample, worked out already: taken here, in the caller.
            if (aheadFrom >= 0 && sample == runNext && runPosition + 1 < runCount)
            {
                runNext = sample + 1;
                return takeRow (++runPosition);
            }
            return renderAnew (runtime, sample, blockSamples);
        }

        // After render at `sample`: how many of the samples that follow render would take from
        // the rows worked out ahead. takeRows takes `rows` of them at once (their sums into
        // `left` and `right`) and leaves the pool as that many render calls would.
        int rowsAhead (int sample) const noexcept
        {
            return aheadFrom >= 0 && sample + 1 == runNext ? runCount - runPosition - 1 : 0;
        }
        void takeRows (int rows, float* left, float* right) noexcept;

        Slot slots[numSlots];
        int soundingSlots = 0;  // bit s: slot s sounds (its level is above 0)
        alignas (32) float phases[Voice::numFields][numSlots] {};
        alignas (32) float levels[levelFields][numSlots] {};  // the voices' level choices (tickLanes)
        float sampleRate = 48000.0f;
        StereoSample residual;
        bool active = false;

        // Voices rendered ahead: sample k of the run for slot s at runLeft[k][s]; `ready` marks
        // the slots whose run holds from the run's start or their own.
        alignas (32) float runLeft[heldRowsMax][numSlots] {}, runRight[heldRowsMax][numSlots] {};
        int runPosition = 0, runCount = 0, runNext = -1;
        int ready = 0;

        // The run's samples worked out ahead from row `aheadFrom` on (-1: none; a new note
        // makes them stale): what each sample returns, the residual it starts from, each slot's
        // level and last output after it, and the slots still sounding after it. A sample of
        // the run then only takes its row, and the slots read the same after every sample.
        // A slot's rows are contiguous, so eight samples are worked out at once.
        alignas (32) float aheadSumLeft[heldRowsMax] {}, aheadSumRight[heldRowsMax] {};
        alignas (32) float aheadResidualLeft[heldRowsMax + 8] {}, aheadResidualRight[heldRowsMax + 8] {};
        alignas (32) float aheadLevel[numSlots][heldRowsMax] {};
        alignas (32) float aheadOutLeft[numSlots][heldRowsMax] {}, aheadOutRight[numSlots][heldRowsMax] {};
        int aheadSounding[heldRowsMax] {};
        int aheadFrom = -1;

    private:
        // render where no worked-out row serves: a new run, a new note, or a sample on its own.
        StereoSample renderAnew (const Runtime& runtime, int sample, int blockSamples) noexcept;
        // The run's rows from `row` to its end.
        void workAhead (const Runtime& runtime, int row) noexcept;
        // Row `row`'s sample, and the slots and residual as that sample leaves them.
        StereoSample takeRow (int row) noexcept
        {
            residual = { aheadResidualLeft[row + 1], aheadResidualRight[row + 1] };
            for (int rest = soundingSlots; rest != 0; rest &= rest - 1)
            {
                const int s = __builtin_ctz ((unsigned) rest);
                auto& slot = slots[s];
                ++slot.counter;
                slot.level = aheadLevel[s][row];
                slot.lastOutput = { aheadOutLeft[s][row], aheadOutRight[s][row] };
            }
            soundingSlots = aheadSounding[row];
            return { aheadSumLeft[row], aheadSumRight[row] };
        }
    };
};
