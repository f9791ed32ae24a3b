// Up to eight designer voices of one runtime at once, one voice to a vector lane. Every lane
// performs the operations of Voice::tick in the same order; the oscillator settings are the
// runtime's and so the same in every lane, which keeps the shape choice a single branch.
#include "engine/SynthDesigner.h"
#include "engine/DesignerRuns.h"
#include "engine/PhaseRun.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <type_traits>

#if defined(__GNUC__) && defined(__x86_64__)
 #include <immintrin.h>
 #define DESIGNER_LANES_WIDE 1
#else
 #define DESIGNER_LANES_WIDE 0
#endif

#if DESIGNER_LANES_WIDE
bool SynthDesigner::wideVoices = __builtin_cpu_supports ("avx2");
#else
bool SynthDesigner::wideVoices = false;
#endif

namespace
{
constexpr int numFields = SynthDesigner::Voice::numFields;
// The longest run voices render at once (a held run's length), a few one voice at a time and
// many in eight lanes: the run's set-up (phase steps, level choices, frame plans, the sums'
// clearing and the held shares) then comes once for all of it.
constexpr int longRun = SynthDesigner::heldRowsMax;
static_assert (longRun % 8 == 0);

// An oscillator's values among the runtime's floats, in the Oscillator's order.
enum RecordField { shapeAt = 0, bankAt, positionAt, levelAt, pitchAt, panLeftAt, panRightAt, widthAt, ratioAt, warpAt, detuneAt, recordFields };
static_assert (sizeof (SynthDesigner::Oscillator) == recordFields * sizeof (float));
constexpr uint64_t eachRecord = 1ull | 1ull << 11 | 1ull << 22 | 1ull << 33;
// The values that choose a voice's shapes and phase steps: while one of them glides, the voices
// render sample by sample.
constexpr uint64_t structuralFields = (1ull << shapeAt | 1ull << bankAt | 1ull << pitchAt | 1ull << ratioAt | 1ull << detuneAt) * eachRecord;

// The runtime's values still off their targets (bit for bit, as its advance tells them), bit j
// for float j of the four records: DesignerRuns::differing, eight floats to a comparison where
// the processor has AVX2 (asked at every run and every held-run check).
#if DESIGNER_LANES_WIDE
__attribute__ ((target ("avx2"))) uint64_t differingWide (const SynthDesigner::Oscillator* current, const SynthDesigner::Oscillator* target) noexcept
{
    constexpr int count = SynthDesigner::numOscillators * recordFields;
    static_assert (count == 44);
    const auto* c = reinterpret_cast<const float*> (current);
    const auto* t = reinterpret_cast<const float*> (target);
    uint64_t fields = 0;
    for (int j = 0; j < 40; j += 8)
    {
        const __m256i same = _mm256_cmpeq_epi32 (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (c + j)),
                                                 _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (t + j)));
        fields |= (uint64_t) (~(unsigned) _mm256_movemask_ps (_mm256_castsi256_ps (same)) & 0xffu) << j;
    }
    const __m128i last = _mm_cmpeq_epi32 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (c + 40)),
                                          _mm_loadu_si128 (reinterpret_cast<const __m128i*> (t + 40)));
    return fields | (uint64_t) (~(unsigned) _mm_movemask_ps (_mm_castsi128_ps (last)) & 0xfu) << 40;
}
#endif

uint64_t glidingFields (const SynthDesigner::Runtime& r) noexcept
{
#if DESIGNER_LANES_WIDE
    if (SynthDesigner::wideVoices)
        return differingWide (r.current, r.target);
#endif
    return DesignerRuns::differing (r.current, r.target);
}

// The runtime's 25 ms glide step, landing where single precision stops moving the value.
inline float glide (float value, float target, float k) noexcept
{
    const float next = value + (target - value) * k;
    return next == value ? target : next;
}

// Whether an oscillator at `shape` reads shape `which` (itself or the neighbour it morphs toward).
inline bool reads (float shape, int which) noexcept
{
    return SynthDesigner::neighbours (shape).reads (which);
}

// The table bank and morph the plain table shapes (saw, pulse, triangle, wavefold) read.
struct BankRead
{
    int bank;
    float morph;
};

inline BankRead bankRead (int shape, const SynthDesigner::Oscillator& o) noexcept
{
    const int bank = shape == SynthDesigner::saw ? 0 : shape == SynthDesigner::pulse ? 1
                     : shape == SynthDesigner::triangle ? SynthDesigner::Tables::triangleBank : SynthDesigner::Tables::foldedSineBank;
    const float morph = shape == SynthDesigner::saw ? 1.0f : shape == SynthDesigner::pulse ? (o.width - 0.05f) / 0.9f
                        : shape == SynthDesigner::triangle ? 0.0f : o.warp;
    return { bank, morph };
}

}

#if DESIGNER_LANES_WIDE
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
namespace
{
using Tables = SynthDesigner::Tables;
constexpr int levelStride = Tables::size + 1;
constexpr int frameStride = Tables::numLevels * levelStride;

#define WIDE __attribute__ ((target ("avx2"), always_inline)) inline

WIDE __m256 splat (float x) noexcept { return _mm256_set1_ps (x); }

// x - floor(x): a phase back into [0, 1).
WIDE __m256 wrap (__m256 x) noexcept { return _mm256_sub_ps (x, _mm256_floor_ps (x)); }

// The FM index's bound below aliasing at a phase step `inc`: max(0, (0.38 / max(inc, 1e-6) - 1)
// / ratio - 2).
WIDE __m256 fmIndexBound (__m256 inc, float ratio) noexcept
{
    const __m256 limit = _mm256_sub_ps (_mm256_div_ps (_mm256_sub_ps (_mm256_div_ps (splat (0.38f), _mm256_max_ps (inc, splat (0.000001f))),
                                                                      splat (1.0f)),
                                                       splat (ratio)),
                                        splat (2.0f));
    return _mm256_max_ps (splat (0.0f), limit);
}

// clamp((0.45 - x) / 0.05, 0, 1).
WIDE __m256 fade (__m256 x) noexcept
{
    const __m256 f = _mm256_div_ps (_mm256_sub_ps (splat (0.45f), x), splat (0.05f));
    return _mm256_min_ps (_mm256_max_ps (f, _mm256_setzero_ps()), splat (1.0f));
}

// Table index and fraction of a phase in [0, 1): x = phase x 1024, i = min(int x, 1023).
struct Position
{
    __m256i index;
    __m256 fraction;
};

WIDE Position position (__m256 phase, __m256i active) noexcept
{
    const __m256 x = _mm256_mul_ps (phase, splat ((float) Tables::size));
    const __m256i i = _mm256_min_epi32 (_mm256_cvttps_epi32 (x), _mm256_set1_epi32 (Tables::size - 1));
    // Idle lanes may hold anything: they read index 0.
    return { _mm256_and_si256 (i, active), _mm256_sub_ps (x, _mm256_cvtepi32_ps (i)) };
}

// position() of a stepped phase, which lies in [0, 1) (a non-negative sum less its floor): the
// index needs no bound, and lanes that do not sound read a valid index whose value is masked out.
WIDE Position steppedPosition (__m256 phase) noexcept
{
    const __m256 x = _mm256_mul_ps (phase, splat ((float) Tables::size));
    const __m256i i = _mm256_cvttps_epi32 (x);
    return { i, _mm256_sub_ps (x, _mm256_cvtepi32_ps (i)) };
}

// Linear read of `table` at the indices (which may reach into the table's further levels).
WIDE __m256 interpolate (const float* table, __m256i index, __m256 fraction) noexcept
{
    const __m256 a = _mm256_i32gather_ps (table, index, 4);
    const __m256 b = _mm256_i32gather_ps (table + 1, index, 4);
    return _mm256_add_ps (a, _mm256_mul_ps (_mm256_sub_ps (b, a), fraction));
}

// Tables::sine lane by lane.
WIDE __m256 sine (const Tables& t, __m256 phase, __m256i active) noexcept
{
    const auto p = position (wrap (phase), active);
    return _mm256_div_ps (interpolate (t.samples[5][0][0], p.index, p.fraction), splat (0.95f));
}

// sine() of a phase a run stepped into [0, 1) (x + step - floor(x + step), never -0): wrapping it
// again leaves it as it is and its index needs no bound, so only the read is left. Lanes that do
// not sound read a valid index whose value is masked out.
WIDE __m256 steppedSine (const Tables& t, __m256 phase) noexcept
{
    const auto p = steppedPosition (phase);
    return _mm256_div_ps (interpolate (t.samples[5][0][0], p.index, p.fraction), splat (0.95f));
}

// One oscillator's values through a run where they move, sample k at [k]: the position it reads
// (the runtime's modulatedPosition), its pulse width, warp, level and pans. A value that holds
// is the runtime's own. Eight samples to a vector may read up to the next multiple of eight,
// where each row holds values of its kind too. Each value is read through its pointer: the
// rows here, or the runtime's own rows where they serve, set by the Glider for the values that
// move (the others are not read).
struct OscillatorAhead
{
    float positionRow[longRun], widthRow[longRun], warpRow[longRun];
    float levelRow[longRun], panLeftRow[longRun], panRightRow[longRun];
    const float* position;
    const float* width;
    const float* warp;
    const float* level;
    const float* panLeft;
    const float* panRight;
    bool positionMoves = false, widthMoves = false, warpMoves = false, levelMoves = false, panMoves = false;
    bool morphMoves = false;  // a value its shapes read moves (position, width or warp)
    bool sounds = true;       // its level reaches 0.000001 at some sample of the run
};

struct Ahead
{
    OscillatorAhead oscillators[SynthDesigner::numOscillators];
    bool morphMoves = false;  // some oscillator's morph moves
};

// The scanned positions of samples from..n - 1, eight at a time: clamp(position + scan, 0, 1)
// with scan = sin(2 pi (phase + 0.231 i)) x depth x 0.5, or exactly 0 without depth, each
// operation the runtime's own.
WIDE void scanLanes (const Tables& t, int oscillator, const float* phase, const float* depth, const float* position, int from, int n,
                     float* out) noexcept
{
    const __m256i all = _mm256_set1_epi32 (-1);
    const __m256 offset = splat (0.231f * (float) oscillator);
    for (int k = from; k < n; k += 8)
    {
        const __m256 d = _mm256_loadu_ps (depth + k);
        const __m256 s = _mm256_mul_ps (_mm256_mul_ps (sine (t, _mm256_add_ps (_mm256_loadu_ps (phase + k), offset), all), d), splat (0.5f));
        const __m256 scan = _mm256_blendv_ps (s, _mm256_setzero_ps(), _mm256_cmp_ps (d, _mm256_setzero_ps(), _CMP_EQ_OQ));
        const __m256 moved = _mm256_add_ps (_mm256_loadu_ps (position + k), scan);
        // std::clamp's choices: 0 where 0 > moved, 1 where 1 < moved, else moved itself.
        _mm256_storeu_ps (out + k, _mm256_min_ps (splat (1.0f), _mm256_max_ps (_mm256_setzero_ps(), moved)));
    }
}

// A runtime's gliding values stepped ahead of it, each step its advance's: the scan's depth and
// phase move on, every value off its target glides, and each oscillator that reads a position
// follows the scan while it sounds. So every value keeps the bits the runtime will give it.
class Glider
{
public:
    // The run's flags; movesAnything() is false when nothing the voices read moves (the
    // runtime's values then serve every sample).
    Glider (const SynthDesigner::Runtime& r, uint64_t gliding, Ahead& ahead, bool anything) noexcept : runtime (r)
    {
        // Every value landed and no position follows a scan: nothing moves.
        if (! anything)
            return;
        phase = r.motionPhase;
        depth = r.motionDepth;
        phaseStep = r.motionRate / r.sampleRate;
        const bool scanning = r.motionDepth != 0.0f || r.motionDepth != r.motionDepthTarget;
        // Flags worked out in locals and stored once: the stores into the run's rows may alias
        // everything else.
        bool anyMorph = false, anyMove = false;
        int count = 0;
        if (gliding == 0)
        {
            // Only the scan moves: the loop below with no value gliding, where only a reader's
            // position moves.
            for (int i = 0; i < SynthDesigner::numOscillators; ++i)
            {
                auto& a = ahead.oscillators[i];
                const bool positionMoves = scanning && reads (r.current[i].shape, SynthDesigner::wavetable);
                a.positionMoves = a.morphMoves = positionMoves;
                a.widthMoves = a.warpMoves = a.levelMoves = a.panMoves = false;
                anyMorph = anyMorph || positionMoves;
                positionHeld[i] = true;
                position[i] = r.modulatedPosition[i];
            }
            numTracks = 0;
            ahead.morphMoves = anyMorph;
            moving = anyMorph;
            return;
        }
        for (int i = 0; i < SynthDesigner::numOscillators; ++i)
        {
            const auto own = (unsigned) (gliding >> (i * recordFields));
            const auto moves = [own] (int field) { return ((own >> field) & 1u) != 0; };
            const auto& o = r.current[i];
            auto& a = ahead.oscillators[i];
            const auto shapes = SynthDesigner::neighbours (o.shape);
            const bool positionGlides = moves (positionAt), panGlides = moves (panLeftAt) || moves (panRightAt);
            const bool positionMoves = (scanning || positionGlides) && shapes.reads (SynthDesigner::wavetable);
            // A width or warp its shapes do not read need not step (the runtime may have taken
            // the block's steps of it at once).
            const bool widthMoves = moves (widthAt) && shapes.reads (SynthDesigner::pulse);
            const bool warpMoves = moves (warpAt) && (shapes.reads (SynthDesigner::wavefold) || shapes.reads (SynthDesigner::fm));
            const bool levelMoves = moves (levelAt);
            const bool morph = positionMoves || widthMoves || warpMoves;
            a.positionMoves = positionMoves;
            a.widthMoves = widthMoves;
            a.warpMoves = warpMoves;
            a.levelMoves = levelMoves;
            a.panMoves = panGlides;
            a.morphMoves = morph;
            anyMorph = anyMorph || morph;
            anyMove = anyMove || morph || levelMoves || panGlides;

            // Each gliding value steps into its own row: positions into rawPosition (the scan
            // then moves them), the others straight into the run's values.
            const float* from = &o.shape;
            const float* to = &r.target[i].shape;
            const auto track = [&] (int field, float* row, const float** view)
            {
                tracks[count++] = { from[field], to[field], row, view, i * recordFields + field, -1 };
            };
            if (positionMoves && positionGlides)
                track (positionAt, rawPosition[i], nullptr);
            if (widthMoves)
                track (widthAt, a.widthRow, &a.width);
            if (warpMoves)
                track (warpAt, a.warpRow, &a.warp);
            if (levelMoves)
                track (levelAt, a.levelRow, &a.level);
            if (panGlides)
            {
                track (panLeftAt, a.panLeftRow, &a.panLeft);
                track (panRightAt, a.panRightRow, &a.panRight);
            }
            positionHeld[i] = ! positionGlides;
            position[i] = r.modulatedPosition[i];
        }
        numTracks = count;
        ahead.morphMoves = anyMorph;
        moving = anyMove;
    }

    bool movesAnything() const noexcept { return moving; }

    // Takes the next `count` samples from the rows the runtime worked out ahead, where it holds
    // every one of them for every value tracked here: the same steps, done once.
    void shareRows (int count) noexcept
    {
        const auto& r = runtime;
        if (! DesignerRuns::sharedRows || r.aheadAt + count > r.aheadCount || r.motionDepth != r.motionDepthTarget)
            return;
        for (int q = 0; q < numTracks; ++q)
        {
            const int field = tracks[q].field;
            tracks[q].column = -1;
            if (field % recordFields == positionAt)
                continue;
            int column = -1;
            for (int v = 0; v < r.aheadValueCount; ++v)
                column = r.aheadValueFields[v] == field ? v : column;
            if (column < 0)
                return;
            tracks[q].column = column;
        }
        sharedAt = r.aheadAt;
    }

    // The next n samples; the first call's sample 0 is the runtime's present. Chosen here, so
    // that taking the runtime's rows skips the stepping's set-up.
    void fill (int n, Ahead& ahead) noexcept
    {
        if (sharedAt >= 0)
            fillShared (n, ahead);
        else
            fillAnew (n, ahead);
    }

private:
    [[gnu::noinline]] __attribute__ ((target ("avx2"))) void fillAnew (int n, Ahead& ahead) noexcept
    {
        const float k = runtime.smoothing;
        const int present = started ? -1 : 0;  // the sample that takes no step
        started = true;
        alignas (32) float phases[longRun], depths[longRun];
        // Each value through the run on its own, each step its advance's: the scan's phase in
        // runs of equal increments (PhaseRun), its depth and each gliding value one step a sample.
        const int first = present == 0 ? 1 : 0;
        phases[0] = phase;
        depths[0] = depth;
        const float step = phaseStep;
        phase = PhaseRun::steps (phase, step, n - first, phases + first, [step] (float p) noexcept
        {
            p += step;
            return p >= 1.0f ? p - 1.0f : p;
        });
        const float depthTarget = runtime.motionDepthTarget;
        for (int j = first; j < n; ++j)
        {
            if (depth != depthTarget)
                depth = glide (depth, depthTarget, k);
            depths[j] = depth;
        }
        for (int q = 0; q < numTracks; ++q)
        {
            auto& track = tracks[q];
            if (track.view != nullptr)
                *track.view = track.row;
            float value = track.value;
            const float target = track.target;
            track.row[0] = value;
            for (int j = first; j < n; ++j)
            {
                value = glide (value, target, k);
                track.row[j] = value;
            }
            track.value = value;
        }
        const int end = (n + 7) & ~7;
        for (int j = n; j < end; ++j)
        {
            phases[j] = phases[n - 1];
            depths[j] = depths[n - 1];
            for (int q = 0; q < numTracks; ++q)
                tracks[q].row[j] = tracks[q].row[n - 1];
        }

        for (int i = 0; i < SynthDesigner::numOscillators; ++i)
        {
            auto& a = ahead.oscillators[i];
            const float held = runtime.current[i].level;
            if (! a.levelMoves)
                a.sounds = held >= 0.000001f;
            else
            {
                a.sounds = false;
                for (int j = 0; j < n; ++j)
                    a.sounds = a.sounds || a.level[j] >= 0.000001f;
            }
            if (! a.positionMoves)
                continue;
            a.position = a.positionRow;
            if (positionHeld[i])
                std::fill (rawPosition[i], rawPosition[i] + end, runtime.current[i].position);
            if (! a.levelMoves)
            {
                // A reader all run (a silent one is never read): every sample follows the scan.
                if (a.sounds)
                    scanLanes (*runtime.tables, i, phases, depths, rawPosition[i], 0, end, a.positionRow);
                else
                    std::fill (a.positionRow, a.positionRow + end, position[i]);
                if (present == 0)
                    a.positionRow[0] = position[i];
            }
            else
            {
                // A fading oscillator reads, and the scan moves, its position only while it sounds.
                for (int j = 0; j < n; ++j)
                {
                    if (j != present && a.level[j] >= 0.000001f)
                    {
                        const float scan = depths[j] == 0.0f ? 0.0f : runtime.tables->sine (phases[j] + 0.231f * (float) i) * depths[j] * 0.5f;
                        position[i] = std::clamp (rawPosition[i][j] + scan, 0.0f, 1.0f);
                    }
                    a.positionRow[j] = position[i];
                }
                for (int j = n; j < end; ++j)
                    a.positionRow[j] = position[i];
            }
            position[i] = a.position[n - 1];
        }
    }

    struct Track
    {
        float value, target;
        float* row;
        const float** view;  // the pointer the renderers read the value through (none: a position)
        int field;   // the value's float among the runtime's four records
        int column;  // its column among the runtime's rows, when shared (-1: a position)
    };

    // fill() from the runtime's rows: sample j of the run is row sharedAt + j. No level glides
    // there (the runtime works ahead only while none does), so each oscillator sounds as its
    // level says, and a reader's position is the runtime's own.
    [[gnu::noinline]] __attribute__ ((target ("avx2"))) void fillShared (int n, Ahead& ahead) noexcept
    {
        const auto& r = runtime;
        // Read in place where the eight-sample reads stay inside the rows: past the run they
        // hold what an earlier run or the start left there, values of the same kinds (finite
        // positions, widths, warps and pans), which only the samples thrown away read. Else
        // copied, the last sample repeated.
        const bool inPlace = sharedAt + ((n + 7) & ~7) <= SynthDesigner::Runtime::aheadLength;
        const auto take = [&] (const float* from, float* row) __attribute__ ((target ("avx2")))
        {
            if (inPlace)
                return from;
            copyPadded (row, from, n);
            return static_cast<const float*> (row);
        };
        for (int q = 0; q < numTracks; ++q)
        {
            const auto& track = tracks[q];
            if (track.column >= 0)
                *track.view = take (&r.aheadValues[track.column][sharedAt], track.row);
        }
        for (int i = 0; i < SynthDesigner::numOscillators; ++i)
        {
            auto& a = ahead.oscillators[i];
            a.sounds = r.current[i].level >= 0.000001f;
            if (a.positionMoves)
                a.position = take (&r.aheadModulated[i][sharedAt], a.positionRow);
        }
        sharedAt += n;
    }

    // n samples of a row (n > 0), eight to a copy, then its last up to the next multiple of eight.
    WIDE static void copyPadded (float* to, const float* from, int n) noexcept
    {
        int j = 0;
        for (; j + 8 <= n; j += 8)
            _mm256_storeu_ps (to + j, _mm256_loadu_ps (from + j));
        for (; j < n; ++j)
            to[j] = from[j];
        for (const float last = to[n - 1]; (j & 7) != 0; ++j)
            to[j] = last;
    }

    const SynthDesigner::Runtime& runtime;
    Track tracks[6 * SynthDesigner::numOscillators];
    int numTracks = 0;
    float phase = 0.0f, depth = 0.0f, phaseStep = 0.0f;
    float position[SynthDesigner::numOscillators];
    float rawPosition[SynthDesigner::numOscillators][longRun];
    bool positionHeld[SynthDesigner::numOscillators] {};
    bool moving = false, started = false;
    int sharedAt = -1;  // the runtime's row of the next sample, where its rows serve
};

// The two table levels a read blends and the blend, per lane: level offsets in samples from
// the frame's first level, and u, the share of the upper level. Where the read takes the upper
// level alone, u is 1 (and the lower level adds exactly 0).
struct Levels
{
    __m256i high;
    __m256 u;
    bool upperOnly = false;  // every sounding lane reads the upper level alone (u is 1)
    // Worked out once for a run's reads: the lower level's offset (the fundamental's own where
    // the upper level is the fundamental) and 1 - u. Idle lanes read offset 0 at both levels.
    __m256i low {};
    __m256 rest {};
};

// Marks levels whose lower level adds exactly 0 in every sounding lane, as it does for every
// note below about 170 Hz (the richest level at full share), so the read can skip it; idle
// lanes read offset 0.
WIDE Levels marked (Levels levels, __m256i active) noexcept
{
    const __m256 full = _mm256_cmp_ps (levels.u, _mm256_set1_ps (1.0f), _CMP_EQ_OQ);
    levels.upperOnly = _mm256_testc_si256 (_mm256_castps_si256 (full), active) != 0;
    levels.high = _mm256_and_si256 (levels.high, active);
    levels.low = _mm256_max_epi32 (_mm256_sub_epi32 (levels.high, _mm256_set1_epi32 (levelStride)), _mm256_setzero_si256());
    levels.rest = _mm256_sub_ps (splat (1.0f), levels.u);
    return levels;
}

// Tables::read's level choice: the richest level h whose top harmonic stays at or below 0.45 of
// the rate, and the blend u = clamp(0.45 / max(increment, 1e-6) / 2^h - 1, 0, 1) toward it.
// h is the exponent of 0.45 / increment (the same choice as comparing 2^k x increment with
// 0.45: where rounding the quotient up reaches the next power of two, u is 0 there and the read
// is the level below at full share, as the comparison gives). Above a quarter of the rate: the
// fundamental alone.
WIDE Levels chooseLevels (__m256 increment) noexcept
{
    const __m256 limit = splat (0.45f);
    const __m256 ratio = _mm256_div_ps (limit, _mm256_max_ps (increment, splat (0.000001f)));
    __m256i h = _mm256_sub_epi32 (_mm256_srli_epi32 (_mm256_castps_si256 (ratio), 23), _mm256_set1_epi32 (127));
    h = _mm256_min_epi32 (_mm256_max_epi32 (h, _mm256_set1_epi32 (1)), _mm256_set1_epi32 (Tables::numLevels - 1));
    const __m256 inverse = _mm256_castsi256_ps (_mm256_slli_epi32 (_mm256_sub_epi32 (_mm256_set1_epi32 (127), h), 23));
    __m256 u = _mm256_sub_ps (_mm256_mul_ps (ratio, inverse), splat (1.0f));
    u = _mm256_min_ps (_mm256_max_ps (u, _mm256_setzero_ps()), splat (1.0f));
    const __m256 fundamentalOnly = _mm256_cmp_ps (_mm256_mul_ps (splat (2.0f), increment), limit, _CMP_GT_OQ);
    const __m256 highOnly = _mm256_or_ps (fundamentalOnly, _mm256_cmp_ps (u, splat (0.99999f), _CMP_GE_OQ));
    h = _mm256_andnot_si256 (_mm256_castps_si256 (fundamentalOnly), h);
    return { _mm256_mullo_epi32 (h, _mm256_set1_epi32 (levelStride)), _mm256_blendv_ps (u, splat (1.0f), highOnly), false };
}

// Tables::read lane by lane at the chosen levels, split into what holds through a run (the
// frames of the morph position and the levels, the same in every lane) and each sample's read.
struct ReadPlan
{
    const float* frame0;
    const float* frame1;
    __m256 along;
    bool between;  // the morph lies between two frames (else the second adds exactly 0)
    Levels levels;
};

WIDE ReadPlan plan (const Tables& t, int bank, float morph, const Levels& levels) noexcept
{
    const float pos = std::clamp (morph, 0.0f, 1.0f) * 7.0f;
    const int f0 = (int) pos;
    const int f1 = std::min (f0, 6) + 1;
    const float ff = pos - (float) f0;
    const float* frame0 = &t.samples[bank][f0][0][0];
    return { frame0, frame0 + (f1 - f0) * frameStride, splat (ff), ff != 0.0f, levels };
}

// plan()'s frames for a run of morphs that move sample by sample, worked out eight samples at a
// time with plan()'s operations (pulse widths first become morphs as bankRead makes them): each
// sample's frame offsets from the bank's first sample and its share of the second frame.
struct FramePlans
{
    alignas (32) int first[longRun], second[longRun];
    alignas (32) float along[longRun];

    // `count` morphs (at most an eight-lane run's, read up to the next multiple of eight);
    // widths when `fromWidth`.
    WIDE void take (const float* morph, int count, bool fromWidth) noexcept
    {
        const __m256i stride = _mm256_set1_epi32 (frameStride);
        for (int k = 0; k < count; k += 8)
        {
            __m256 m = _mm256_loadu_ps (morph + k);
            if (fromWidth)
                m = _mm256_div_ps (_mm256_sub_ps (m, splat (0.05f)), splat (0.9f));
            // std::clamp's choices: 0 where 0 > m, 1 where 1 < m, else m itself.
            const __m256 pos = _mm256_mul_ps (_mm256_min_ps (splat (1.0f), _mm256_max_ps (_mm256_setzero_ps(), m)), splat (7.0f));
            const __m256i f0 = _mm256_cvttps_epi32 (pos);
            const __m256i f1 = _mm256_add_epi32 (_mm256_min_epi32 (f0, _mm256_set1_epi32 (6)), _mm256_set1_epi32 (1));
            _mm256_store_si256 (reinterpret_cast<__m256i*> (first + k), _mm256_mullo_epi32 (f0, stride));
            _mm256_store_si256 (reinterpret_cast<__m256i*> (second + k), _mm256_mullo_epi32 (f1, stride));
            _mm256_store_ps (along + k, _mm256_sub_ps (pos, _mm256_cvtepi32_ps (f0)));
        }
    }

    // plan() of sample k's morph.
    WIDE ReadPlan at (const Tables& t, int bank, int k, const Levels& levels) const noexcept
    {
        const float* frames = &t.samples[bank][0][0][0];
        const float ff = along[k];
        return { frames + first[k], frames + second[k], splat (ff), ff != 0.0f, levels };
    }
};

// read() with its two choices (the upper level alone, a second frame) made for a whole run: 1
// or 0 each, or -1 where each read makes it (reads whose plans change from sample to sample, or
// loops that read at several plans, which keep the branches rather than multiply the loop).
template <int upperOnly, int between>
WIDE __m256 readAs (const ReadPlan& r, __m256 phase) noexcept
{
    const bool upper = upperOnly < 0 ? r.levels.upperOnly : upperOnly == 1;
    const bool blend = between < 0 ? r.between : between == 1;
    const auto p = steppedPosition (phase);
    // Idle lanes read level offset 0.
    const __m256i high = _mm256_add_epi32 (r.levels.high, p.index);
    __m256 vHigh = interpolate (r.frame0, high, p.fraction);
    if (upper)
    {
        // u x high + (1 - u) x low with u = 1 and a finite low is high itself.
        if (blend)
            vHigh = _mm256_add_ps (vHigh, _mm256_mul_ps (_mm256_sub_ps (interpolate (r.frame1, high, p.fraction), vHigh), r.along));
        return vHigh;
    }
    const __m256i low = _mm256_add_epi32 (r.levels.low, p.index);
    __m256 vLow = interpolate (r.frame0, low, p.fraction);
    if (blend)
    {
        vHigh = _mm256_add_ps (vHigh, _mm256_mul_ps (_mm256_sub_ps (interpolate (r.frame1, high, p.fraction), vHigh), r.along));
        vLow = _mm256_add_ps (vLow, _mm256_mul_ps (_mm256_sub_ps (interpolate (r.frame1, low, p.fraction), vLow), r.along));
    }
    return _mm256_add_ps (_mm256_mul_ps (r.levels.u, vHigh), _mm256_mul_ps (r.levels.rest, vLow));
}

WIDE __m256 read (const ReadPlan& r, __m256 phase, __m256i) noexcept
{
    return readAs<-1, -1> (r, phase);
}

// read() of `count` successive phases at one plan: the choices made once, not per sample.
WIDE void readRun (const ReadPlan& r, const __m256* phase, int count, __m256* out) noexcept
{
    const auto run = [&] (auto upperOnly, auto between) __attribute__ ((target ("avx2")))
    {
        for (int k = 0; k < count; ++k)
            out[k] = readAs<decltype (upperOnly)::value, decltype (between)::value> (r, phase[k]);
    };
    using Yes = std::integral_constant<int, 1>;
    using No = std::integral_constant<int, 0>;
    if (r.levels.upperOnly)
    {
        if (r.between)
            run (Yes {}, Yes {});
        else
            run (Yes {}, No {});
    }
    else if (r.between)
        run (No {}, Yes {});
    else
        run (No {}, No {});
}

// The level choices of one oscillator's three increments (main, detuned down, detuned up),
// worked out on first use. With a memo (per lane: the increment each choice was made for, the
// offset and the blend), a choice is reused while the lane's increment stays the same, as it
// does for a note at a steady pitch.
struct LevelSource
{
    __m256 increment[3];
    float* memo = nullptr;  // three fields per increment, field stride `stride`
    int stride = 0;
    __m256i active;

    // Oscillator i's three saw steps (centre, down, up), their levels kept in `levels` if given.
    WIDE static LevelSource of (__m256 inc, __m256 downStep, float detune, __m256i active, float* levels, int i, int stride) noexcept
    {
        LevelSource source;
        source.increment[0] = inc;
        source.increment[1] = downStep;
        source.increment[2] = _mm256_mul_ps (inc, _mm256_set1_ps (detune));
        source.active = active;
        if (levels != nullptr)
        {
            source.memo = levels + 9 * i * stride;
            source.stride = stride;
        }
        return source;
    }

    WIDE Levels get (int k) const noexcept
    {
        if (memo == nullptr)
            return marked (chooseLevels (increment[k]), active);
        float* key = memo + 3 * k * stride;
        float* high = key + stride;
        float* u = high + stride;
        const __m256 same = _mm256_cmp_ps (_mm256_maskload_ps (key, active), increment[k], _CMP_EQ_OQ);
        if (_mm256_testc_si256 (_mm256_castps_si256 (same), active))
            return marked ({ _mm256_castps_si256 (_mm256_maskload_ps (high, active)), _mm256_maskload_ps (u, active) }, active);
        const Levels levels = chooseLevels (increment[k]);
        _mm256_maskstore_ps (key, active, increment[k]);
        _mm256_maskstore_ps (high, active, _mm256_castsi256_ps (levels.high));
        _mm256_maskstore_ps (u, active, levels.u);
        return marked (levels, active);
    }
};

// Calls `run` with the run's level choice as a type (1: the upper level alone), so that its
// loop reads without asking again each vector.
template <typename Run>
WIDE void byLevelChoice (const Levels& levels, Run&& run) noexcept
{
    if (levels.upperOnly)
        run (std::integral_constant<int, 1> {});
    else
        run (std::integral_constant<int, 0> {});
}

// One oscillator's phases through a run, each sample's after its step.
struct PhaseRows
{
    __m256 phase[longRun], ratioPhase[longRun];
    __m256 down[longRun], up[longRun];
};

// One shape's values through a run: every sample what the lane form of Voice::tick's shape
// gives, with what holds through the run worked out once.
// `ahead`, where given, holds each sample's values of the oscillator where they move (every
// lane reads the same sample's).
template <typename Source>
WIDE void shapeRun (int shape, const SynthDesigner::Oscillator& o, const PhaseRows& v, __m256 inc, int count, float modulatedPosition,
                    const Tables& t, const Source& levels, __m256i active, __m256* out, const OscillatorAhead* ahead = nullptr) noexcept
{
    switch (shape)
    {
        case SynthDesigner::saw:
        case SynthDesigner::pulse:
        case SynthDesigner::triangle:
        case SynthDesigner::wavefold:
        {
            const auto [bank, morph] = bankRead (shape, o);
            const Levels chosen = levels.get (0);
            const float* moving = ahead == nullptr ? nullptr : shape == SynthDesigner::pulse && ahead->widthMoves ? ahead->width
                                                             : shape == SynthDesigner::wavefold && ahead->warpMoves ? ahead->warp : nullptr;
            if (moving != nullptr)
            {
                // The width or warp glides: each sample reads its own frames.
                FramePlans frames;
                frames.take (moving, count, shape == SynthDesigner::pulse);
                for (int k = 0; k < count; ++k)
                    out[k] = read (frames.at (t, bank, k, chosen), v.phase[k], active);
                return;
            }
            readRun (plan (t, bank, morph, chosen), v.phase, count, out);
            return;
        }
        case SynthDesigner::sine:
            if (DesignerRuns::steppedSines)
                for (int k = 0; k < count; ++k)
                    out[k] = _mm256_mul_ps (splat (0.95f), steppedSine (t, v.phase[k]));
            else
                for (int k = 0; k < count; ++k)
                    out[k] = _mm256_mul_ps (splat (0.95f), sine (t, v.phase[k], active));
            return;
        case SynthDesigner::wavetable:
        {
            const int b0 = std::clamp ((int) o.bank, 0, SynthDesigner::numBanks - 1);
            const Levels chosen = levels.get (0);
            const ReadPlan first = plan (t, b0, modulatedPosition, chosen);
            const int b1 = std::min ((int) o.bank, SynthDesigner::numBanks - 2) + 1;
            const float along = o.bank - (float) b0;
            const bool blend = b1 != b0 && along > 0.00001f;
            if (ahead != nullptr && ahead->positionMoves)
            {
                // The scan or a glide moves the frames sample by sample.
                FramePlans frames;
                frames.take (ahead->position, count, false);
                // The level choice and the second bank hold through the run: each loop made for one.
                // Every sample blends its two frames: at a whole frame the second adds a zero,
                // which changes at most a zero's sign (the sums start at +0, where both add alike).
                const auto run = [&] (auto upper, auto banks) __attribute__ ((target ("avx2"), always_inline))
                {
                    constexpr int upperOnly = decltype (upper)::value;
                    for (int k = 0; k < count; ++k)
                    {
                        const __m256 value = readAs<upperOnly, 1> (frames.at (t, b0, k, chosen), v.phase[k]);
                        if constexpr (decltype (banks)::value)
                            out[k] = _mm256_add_ps (value, _mm256_mul_ps (splat (along),
                                                                          _mm256_sub_ps (readAs<upperOnly, 1> (frames.at (t, b1, k, chosen), v.phase[k]),
                                                                                         value)));
                        else
                            out[k] = value;
                    }
                };
                byLevelChoice (chosen, [&] (auto upper) __attribute__ ((target ("avx2"), always_inline))
                {
                    if (blend)
                        run (upper, std::true_type {});
                    else
                        run (upper, std::false_type {});
                });
                return;
            }
            readRun (first, v.phase, count, out);
            if (blend)
            {
                __m256 second[longRun];
                readRun (plan (t, b1, modulatedPosition, chosen), v.phase, count, second);
                for (int k = 0; k < count; ++k)
                    out[k] = _mm256_add_ps (out[k], _mm256_mul_ps (splat (along), _mm256_sub_ps (second[k], out[k])));
            }
            return;
        }
        case SynthDesigner::supersaw:
        {
            __m256 below[longRun], above[longRun];
            readRun (plan (t, 0, 1.0f, levels.get (0)), v.phase, count, out);
            readRun (plan (t, 0, 1.0f, levels.get (1)), v.down, count, below);
            readRun (plan (t, 0, 1.0f, levels.get (2)), v.up, count, above);
            for (int k = 0; k < count; ++k)
                out[k] = _mm256_div_ps (_mm256_add_ps (_mm256_add_ps (out[k], below[k]), above[k]), splat (3.0f));
            return;
        }
        case SynthDesigner::ring:
        {
            const __m256 differenceFade = fade (_mm256_mul_ps (inc, splat (std::abs (1.0f - o.ratio))));
            const __m256 sumFade = fade (_mm256_mul_ps (inc, splat (1.0f + o.ratio)));
            for (int k = 0; k < count; ++k)
            {
                const __m256 p = v.phase[k], q = v.ratioPhase[k];
                const __m256 difference = _mm256_mul_ps (differenceFade, sine (t, _mm256_add_ps (_mm256_sub_ps (p, q), splat (0.25f)), active));
                const __m256 sum = _mm256_mul_ps (sumFade, sine (t, _mm256_add_ps (_mm256_add_ps (p, q), splat (0.25f)), active));
                out[k] = _mm256_mul_ps (splat (0.5f), _mm256_sub_ps (difference, sum));
            }
            return;
        }
        case SynthDesigner::organ:
        {
            const __m256 secondGain = _mm256_mul_ps (splat (0.5f), fade (_mm256_mul_ps (splat (2.0f), inc)));
            const __m256 fourthGain = _mm256_mul_ps (splat (0.25f), fade (_mm256_mul_ps (splat (4.0f), inc)));
            const bool stepped = DesignerRuns::steppedSines;
            for (int k = 0; k < count; ++k)
            {
                const __m256 p = v.phase[k];
                const __m256 second = _mm256_mul_ps (secondGain, sine (t, _mm256_mul_ps (splat (2.0f), p), active));
                const __m256 fourth = _mm256_mul_ps (fourthGain, sine (t, _mm256_mul_ps (splat (4.0f), p), active));
                const __m256 first = stepped ? steppedSine (t, p) : sine (t, p, active);
                out[k] = _mm256_div_ps (_mm256_add_ps (_mm256_add_ps (first, second), fourth), splat (1.75f));
            }
            return;
        }
        default:
        {
            // min(warp x 5, max(0, (0.38 / max(inc, 1e-6) - 1) / ratio - 2)) / 2 pi
            const __m256 bounded = fmIndexBound (inc, o.ratio);
            const bool warpMoves = ahead != nullptr && ahead->warpMoves;
            const __m256 heldIndex = _mm256_div_ps (_mm256_min_ps (splat (o.warp * 5.0f), bounded), splat (6.2831855f));
            const __m256 halfStep = _mm256_mul_ps (splat (0.5f), inc);
            const __m256 ratioStep = _mm256_mul_ps (halfStep, splat (o.ratio));
            for (int k = 0; k < count; ++k)
            {
                const __m256 index = warpMoves ? _mm256_div_ps (_mm256_min_ps (splat (ahead->warp[k] * 5.0f), bounded), splat (6.2831855f)) : heldIndex;
                const __m256 p = v.phase[k], q = v.ratioPhase[k];
                const __m256 m0 = sine (t, q, active);
                const __m256 m1 = sine (t, _mm256_sub_ps (q, ratioStep), active);
                const __m256 now = sine (t, _mm256_add_ps (p, _mm256_mul_ps (index, m0)), active);
                const __m256 before = sine (t, _mm256_add_ps (_mm256_sub_ps (p, halfStep), _mm256_mul_ps (index, m1)), active);
                out[k] = _mm256_mul_ps (splat (0.475f), _mm256_add_ps (now, before));
            }
            return;
        }
    }
}

// Tables::read at a morph of its own in each lane (a lone voice's successive samples while its
// morph glides): each lane's frames and blend as plan() works them out for its morph.
struct LanePlan
{
    const float* bank;
    __m256i frame0, frame1;  // frame offsets from the bank's first sample
    __m256 along, between;   // between: the lanes whose morph lies between two frames
    const Levels* levels;    // the run's, not copied with every plan
};

WIDE LanePlan lanePlan (const Tables& t, int bank, __m256 morph, const Levels& levels) noexcept
{
    // std::clamp's choices: 0 where 0 > morph, 1 where 1 < morph, else the morph itself.
    const __m256 pos = _mm256_mul_ps (_mm256_min_ps (splat (1.0f), _mm256_max_ps (_mm256_setzero_ps(), morph)), splat (7.0f));
    const __m256i f0 = _mm256_cvttps_epi32 (pos);
    const __m256 ff = _mm256_sub_ps (pos, _mm256_cvtepi32_ps (f0));
    // One multiply: the stride is hidden from the compiler, which would otherwise spell it out
    // in shifts and adds.
    __m256i stride = _mm256_set1_epi32 (frameStride);
    asm ("" : "+x" (stride));
    const __m256i first = _mm256_mullo_epi32 (f0, stride);
    // The second frame is the next one. At the last frame (a morph of 1, where `between` leaves
    // the second out) that is the next bank's first frame, still inside the tables: the banks
    // that morph lane by lane are not the last.
    return { &t.samples[bank][0][0][0], first, _mm256_add_epi32 (first, stride), ff, _mm256_cmp_ps (ff, _mm256_setzero_ps(), _CMP_NEQ_OQ),
             &levels };
}

// read() lane by lane at each lane's frames: a lane at a whole frame keeps the first frame's
// value, as read() does when every lane is. `upperOnly` 1 or 0 where a run's loop made that
// choice once (the levels hold through a run), -1 where each read makes it.
template <int upperOnly>
WIDE __m256 readLanesAs (const LanePlan& r, __m256 phase) noexcept
{
    const auto p = steppedPosition (phase);
    const Levels& levels = *r.levels;
    const bool upper = upperOnly < 0 ? levels.upperOnly : upperOnly == 1;
    const __m256i high = _mm256_add_epi32 (levels.high, p.index);
    const auto framed = [&r, &p] (__m256i index) __attribute__ ((target ("avx2")))
    {
        const __m256 first = interpolate (r.bank, _mm256_add_epi32 (r.frame0, index), p.fraction);
        const __m256 second = interpolate (r.bank, _mm256_add_epi32 (r.frame1, index), p.fraction);
        // A lane at a whole frame adds (second - first) x 0, a zero, which changes at most a zero's
        // sign: the voice's sums start at +0, where either sign of zero adds alike.
        return _mm256_add_ps (first, _mm256_mul_ps (_mm256_sub_ps (second, first), r.along));
    };
    const __m256 vHigh = framed (high);
    if (upper)
        return vHigh;
    const __m256 vLow = framed (_mm256_add_epi32 (levels.low, p.index));
    return _mm256_add_ps (_mm256_mul_ps (levels.u, vHigh), _mm256_mul_ps (levels.rest, vLow));
}

WIDE __m256 readLanes (const LanePlan& r, __m256 phase, __m256i) noexcept
{
    return readLanesAs<-1> (r, phase);
}

// from[k] to to[k * stride] for k below count: each register's lanes stored where they go.
WIDE void spread (const float* from, int count, float* to, int stride) noexcept
{
    const int whole = count & ~7;
    // Two half loads (no extraction) and one pointer stepping over all eight stores. The halves
    // are hidden from the compiler, which would otherwise load each float on its own.
    const ptrdiff_t s1 = stride, s2 = 2 * s1, s3 = 3 * s1, s4 = 4 * s1, s5 = 5 * s1, s6 = 6 * s1, s7 = 7 * s1;
    float* p = to;
    for (int k = 0; k < whole; k += 8, p += 8 * s1)
    {
        __m128 low = _mm_loadu_ps (from + k), high = _mm_loadu_ps (from + k + 4);
        asm ("" : "+x" (low), "+x" (high));
        p[0] = low[0];
        p[s1] = low[1];
        p[s2] = low[2];
        p[s3] = low[3];
        p[s4] = high[0];
        p[s5] = high[1];
        p[s6] = high[2];
        p[s7] = high[3];
    }
    for (int k = whole; k < count; ++k)
        to[k * stride] = from[k];
}

// Whether an oscillator's shape reads a value that moves through the run.
inline bool morphMoves (int shape, const OscillatorAhead& a) noexcept
{
    return (shape == SynthDesigner::pulse && a.widthMoves) || (shape == SynthDesigner::wavefold && a.warpMoves)
           || (shape == SynthDesigner::fm && a.warpMoves) || (shape == SynthDesigner::wavetable && a.positionMoves);
}

// shapeRun for the shapes whose morph moves, eight successive samples of a lone voice to a
// vector (vector b holds samples 8b..8b + 7 of the run).
template <typename Source>
WIDE void shapeRunAcross (int shape, const SynthDesigner::Oscillator& o, const PhaseRows& v, __m256 inc, int vectors, const Tables& t,
                          const Source& levels, __m256i active, __m256* out, const OscillatorAhead& a) noexcept
{
    // FM reads no table level: only the others choose one (and keep it in the memo).
    const Levels chosen = shape == SynthDesigner::fm ? Levels {} : levels.get (0);
    switch (shape)
    {
        case SynthDesigner::pulse:
            byLevelChoice (chosen, [&] (auto upper) __attribute__ ((target ("avx2"), always_inline))
            {
                for (int b = 0; b < vectors; ++b)
                {
                    const __m256 morph = _mm256_div_ps (_mm256_sub_ps (_mm256_loadu_ps (a.width + 8 * b), splat (0.05f)), splat (0.9f));
                    out[b] = readLanesAs<decltype (upper)::value> (lanePlan (t, 1, morph, chosen), v.phase[b]);
                }
            });
            return;
        case SynthDesigner::wavefold:
            byLevelChoice (chosen, [&] (auto upper) __attribute__ ((target ("avx2"), always_inline))
            {
                for (int b = 0; b < vectors; ++b)
                    out[b] = readLanesAs<decltype (upper)::value> (lanePlan (t, Tables::foldedSineBank, _mm256_loadu_ps (a.warp + 8 * b), chosen),
                                                                   v.phase[b]);
            });
            return;
        case SynthDesigner::wavetable:
        {
            const int b0 = std::clamp ((int) o.bank, 0, SynthDesigner::numBanks - 1);
            const int b1 = std::min ((int) o.bank, SynthDesigner::numBanks - 2) + 1;
            const float along = o.bank - (float) b0;
            const bool blend = b1 != b0 && along > 0.00001f;
            // The level choice and the second bank hold through the run: each loop made for one.
            byLevelChoice (chosen, [&] (auto upper) __attribute__ ((target ("avx2"), always_inline))
            {
                constexpr int upperOnly = decltype (upper)::value;
                if (! blend)
                {
                    for (int b = 0; b < vectors; ++b)
                        out[b] = readLanesAs<upperOnly> (lanePlan (t, b0, _mm256_loadu_ps (a.position + 8 * b), chosen), v.phase[b]);
                    return;
                }
                for (int b = 0; b < vectors; ++b)
                {
                    const __m256 position = _mm256_loadu_ps (a.position + 8 * b);
                    const __m256 value = readLanesAs<upperOnly> (lanePlan (t, b0, position, chosen), v.phase[b]);
                    const __m256 second = readLanesAs<upperOnly> (lanePlan (t, b1, position, chosen), v.phase[b]);
                    out[b] = _mm256_add_ps (value, _mm256_mul_ps (splat (along), _mm256_sub_ps (second, value)));
                }
            });
            return;
        }
        default:
        {
            // FM, as shapeRun gives it, at each sample's warp.
            const __m256 bounded = fmIndexBound (inc, o.ratio);
            const __m256 halfStep = _mm256_mul_ps (splat (0.5f), inc);
            const __m256 ratioStep = _mm256_mul_ps (halfStep, splat (o.ratio));
            for (int b = 0; b < vectors; ++b)
            {
                const __m256 warp = _mm256_mul_ps (_mm256_loadu_ps (a.warp + 8 * b), splat (5.0f));
                const __m256 index = _mm256_div_ps (_mm256_min_ps (warp, bounded), splat (6.2831855f));
                const __m256 p = v.phase[b], q = v.ratioPhase[b];
                const __m256 m0 = sine (t, q, active);
                const __m256 m1 = sine (t, _mm256_sub_ps (q, ratioStep), active);
                const __m256 now = sine (t, _mm256_add_ps (p, _mm256_mul_ps (index, m0)), active);
                const __m256 before = sine (t, _mm256_add_ps (_mm256_sub_ps (p, halfStep), _mm256_mul_ps (index, m1)), active);
                out[b] = _mm256_mul_ps (splat (0.475f), _mm256_add_ps (now, before));
            }
            return;
        }
    }
}

#undef WIDE
}

namespace
{
// An oscillator's share of a run's sums, held back so that the sums of several oscillators are
// added in one pass over the run, each sample's sums kept in registers meanwhile. `sounding`
// masks the lanes that add (every lane where the shares are not masked).
struct HeldSum
{
    __m256 gain, sounding, panLeft, panRight;
    const __m256* value;
    float left, right;  // the pans as floats, to compare
};

// How the held shares reach the two sums. Where every share so far came centred (both pans
// exactly 1, as a pan of 0 gives them), the sums are equal: the left one is worked out alone,
// without the pan's multiply (x times 1 is x), and copied.
enum class Pans { apart, unit };

// Both pans exactly 1 (bits, not values).
inline bool centred (float panLeft, float panRight) noexcept
{
    uint32_t l, r;
    std::memcpy (&l, &panLeft, sizeof (l));
    std::memcpy (&r, &panRight, sizeof (r));
    return l == 0x3f800000u && r == 0x3f800000u;
}

// The held oscillators' shares, copied where no store to the sums can reach them, so they stay
// in registers; `add` adds one sample's shares, in their order, to its sums as each oscillator's
// own pass would add them.
template <int n, bool masked, Pans pans>
struct HeldShares
{
    __attribute__ ((target ("avx2"), always_inline)) explicit HeldShares (const HeldSum* held) noexcept
    {
#pragma GCC unroll 4
        for (int c = 0; c < n; ++c)
        {
            gain[c] = held[c].gain;
            sounding[c] = held[c].sounding;
            panLeft[c] = held[c].panLeft;
            panRight[c] = held[c].panRight;
            value[c] = held[c].value;
        }
    }

    __attribute__ ((target ("avx2"), always_inline)) void add (int k, __m256& left, __m256& right) const noexcept
    {
#pragma GCC unroll 4
        for (int c = 0; c < n; ++c)
        {
            __m256 g = _mm256_mul_ps (gain[c], value[c][k]);
            if constexpr (masked)
                g = _mm256_and_ps (g, sounding[c]);
            if constexpr (pans == Pans::unit)
                left = _mm256_add_ps (left, g);
            else
            {
                left = _mm256_add_ps (left, _mm256_mul_ps (g, panLeft[c]));
                right = _mm256_add_ps (right, _mm256_mul_ps (g, panRight[c]));
            }
        }
    }

    static constexpr auto size = (std::size_t) n;
    __m256 gain[size], sounding[size], panLeft[size], panRight[size];
    const __m256* value[size];
};

// The held shares added to each sample's sums.
template <int n, bool masked, Pans pans>
__attribute__ ((target ("avx2"), always_inline)) inline void addHeldOf (const HeldSum* held, int count, __m256* outLeft, __m256* outRight) noexcept
{
    const HeldShares<n, masked, pans> shares (held);
    for (int k = 0; k < count; ++k)
    {
        __m256 left = outLeft[k], right = pans == Pans::apart ? outRight[k] : left;
        shares.add (k, left, right);
        outLeft[k] = left;
        outRight[k] = pans == Pans::apart ? right : left;
    }
}

template <bool masked, Pans pans>
__attribute__ ((target ("avx2"), always_inline)) inline void addHeldAs (const HeldSum* held, int numHeld, int count, __m256* outLeft,
                                                                         __m256* outRight) noexcept
{
    switch (numHeld)
    {
        case 1: addHeldOf<1, masked, pans> (held, count, outLeft, outRight); break;
        case 2: addHeldOf<2, masked, pans> (held, count, outLeft, outRight); break;
        case 3: addHeldOf<3, masked, pans> (held, count, outLeft, outRight); break;
        case 4: addHeldOf<4, masked, pans> (held, count, outLeft, outRight); break;
        default: break;
    }
}

// Adds the held shares and forgets them; `equalSums` tells (and keeps) whether the two sums are
// equal, as they start. Kept out of line: the caller's own loops keep their registers.
template <bool masked>
[[gnu::noinline]] __attribute__ ((target ("avx2"))) void addHeld (const HeldSum* held, int numHeld, int count, __m256* outLeft,
                                                                  __m256* outRight, bool& equalSums) noexcept
{
    bool unit = equalSums && DesignerRuns::centredPans;
    for (int c = 0; c < numHeld; ++c)
        unit = unit && centred (held[c].left, held[c].right);
    equalSums = unit;
    if (unit)
        addHeldAs<masked, Pans::unit> (held, numHeld, count, outLeft, outRight);
    else
        addHeldAs<masked, Pans::apart> (held, numHeld, count, outLeft, outRight);
}
}

namespace
{
// addHeld's last pass: each sample's sums go straight to the outputs, the lanes in `lanes` only
// (sample k at left + k x outStride), where the run's own sums would have held them.
template <int n, Pans pans>
__attribute__ ((target ("avx2"), always_inline)) inline void addHeldLastOf (const HeldSum* held, int count, const __m256* sumsLeft,
                                                                            const __m256* sumsRight, float* left, float* right, int outStride,
                                                                            __m256i lanes) noexcept
{
    const HeldShares<n, true, pans> shares (held);
    for (int k = 0; k < count; ++k)
    {
        __m256 sumLeft = sumsLeft[k], sumRight = pans == Pans::apart ? sumsRight[k] : sumLeft;
        shares.add (k, sumLeft, sumRight);
        _mm256_maskstore_ps (left + k * outStride, lanes, sumLeft);
        _mm256_maskstore_ps (right + k * outStride, lanes, pans == Pans::apart ? sumRight : sumLeft);
    }
}

template <Pans pans>
__attribute__ ((target ("avx2"), always_inline)) inline void addHeldLastAs (const HeldSum* held, int numHeld, int count, const __m256* sumsLeft,
                                                                            const __m256* sumsRight, float* left, float* right, int outStride,
                                                                            __m256i lanes) noexcept
{
    switch (numHeld)
    {
        case 1: addHeldLastOf<1, pans> (held, count, sumsLeft, sumsRight, left, right, outStride, lanes); break;
        case 2: addHeldLastOf<2, pans> (held, count, sumsLeft, sumsRight, left, right, outStride, lanes); break;
        case 3: addHeldLastOf<3, pans> (held, count, sumsLeft, sumsRight, left, right, outStride, lanes); break;
        default: addHeldLastOf<4, pans> (held, count, sumsLeft, sumsRight, left, right, outStride, lanes); break;
    }
}

// The run's last held shares (1 to 4) added as addHeld<true> adds them, and the sums written to
// the outputs in the same pass.
[[gnu::noinline]] __attribute__ ((target ("avx2"))) void addHeldLast (const HeldSum* held, int numHeld, int count, const __m256* sumsLeft,
                                                                      const __m256* sumsRight, bool equalSums, float* left, float* right,
                                                                      int outStride, int laneBits) noexcept
{
    const __m256i bits = _mm256_setr_epi32 (1, 2, 4, 8, 16, 32, 64, 128);
    const __m256i lanes = _mm256_cmpeq_epi32 (_mm256_and_si256 (_mm256_set1_epi32 (laneBits), bits), bits);
    bool unit = equalSums && DesignerRuns::centredPans;
    for (int c = 0; c < numHeld; ++c)
        unit = unit && centred (held[c].left, held[c].right);
    if (unit)
        addHeldLastAs<Pans::unit> (held, numHeld, count, sumsLeft, sumsRight, left, right, outStride, lanes);
    else
        addHeldLastAs<Pans::apart> (held, numHeld, count, sumsLeft, sumsRight, left, right, outStride, lanes);
}
}

// `count` samples of up to eight voices, lane by lane the operations of Voice::tick; the
// oscillator loop is outside the sample loop, and each sample still sums the oscillators in
// their order.
// Single: one sample (count is 1), which the compiler builds without the run's arrays.
// `ahead`: each sample's values of the oscillators where they move, or none.
template <bool single>
__attribute__ ((target ("avx2"))) static void renderWide (float* phases, int stride, const float* frequency, int lanes,
                                                           const SynthDesigner::Runtime& runtime, int runCount, float* left, float* right,
                                                           int outStride, float* levels, const Ahead* ahead) noexcept
{
    const int count = single ? 1 : runCount;
    const auto& tables = *runtime.tables;
    const __m256i bits = _mm256_setr_epi32 (1, 2, 4, 8, 16, 32, 64, 128);
    const __m256i laneBits = _mm256_cmpeq_epi32 (_mm256_and_si256 (_mm256_set1_epi32 (lanes), bits), bits);

    // A frequency of 0 or below (or NaN) gives silence and leaves the phases alone.
    const __m256 hz = _mm256_maskload_ps (frequency, laneBits);
    const __m256i active = _mm256_and_si256 (laneBits, _mm256_castps_si256 (_mm256_cmp_ps (hz, _mm256_setzero_ps(), _CMP_GT_OQ)));
    __m256 outLeft[longRun], outRight[longRun];
    // The zero is hidden from the compiler, which would otherwise make the loop a string store.
    __m256 zero = _mm256_setzero_ps();
    asm ("" : "+x" (zero));
    for (int k = 0; k < count; ++k)
        outLeft[k] = outRight[k] = zero;
    if (! _mm256_testz_si256 (active, active))
    {
        const __m256 perSample = _mm256_div_ps (hz, _mm256_set1_ps (runtime.sampleRate));
        PhaseRows v;
        __m256 values[SynthDesigner::numOscillators][longRun], other[longRun];
        // The plain shares held back, added before any other share and at the end.
        HeldSum held[SynthDesigner::numOscillators];
        int numHeld = 0;
        bool equalSums = true;  // every share so far reached both sums alike
        const auto addHeldSums = [&] () __attribute__ ((target ("avx2")))
        {
            if (numHeld != 0)
                addHeld<true> (held, numHeld, count, outLeft, outRight, equalSums);
            numHeld = 0;
        };
        for (int i = 0; i < SynthDesigner::numOscillators; ++i)
        {
            const auto& o = runtime.current[i];
            __m256* const value = values[i];
            float* columns[4] = { phases + i * stride, phases + (4 + i) * stride, phases + (8 + i) * stride, phases + (12 + i) * stride };
            const __m256 inc = _mm256_max_ps (_mm256_mul_ps (_mm256_set1_ps (o.pitch), perSample), _mm256_setzero_ps());
            const __m256 mainStep = _mm256_min_ps (inc, _mm256_set1_ps (0.499f));
            const __m256 ratioStep = _mm256_mul_ps (_mm256_set1_ps (o.ratio), inc);
            const __m256 downStep = _mm256_div_ps (inc, _mm256_set1_ps (o.detune));
            const __m256 upStep = _mm256_mul_ps (_mm256_set1_ps (o.detune), inc);
            __m256 phase = _mm256_maskload_ps (columns[0], active), ratioPhase = _mm256_maskload_ps (columns[1], active);
            __m256 down = _mm256_maskload_ps (columns[2], active), up = _mm256_maskload_ps (columns[3], active);
            if (! single && (int) o.shape == SynthDesigner::supersaw && o.shape == (float) SynthDesigner::supersaw && o.level >= 0.000001f
                && (ahead == nullptr || ! (ahead->oscillators[i].levelMoves || ahead->oscillators[i].panMoves)))
            {
                // A SUPERSAW at rest in its shape (the stress of many grain voices): each sample
                // steps the phases and reads the three saws at once, with the same operations.
                const __m256i sounding = _mm256_and_si256 (active, _mm256_castps_si256 (_mm256_cmp_ps (inc, _mm256_set1_ps (0.45f), _CMP_LT_OQ)));
                if (! _mm256_testz_si256 (sounding, sounding))
                {
                    const LevelSource levelSource = LevelSource::of (inc, downStep, o.detune, sounding, levels, i, stride);
                    const ReadPlan centre = plan (tables, 0, 1.0f, levelSource.get (0));
                    const ReadPlan below = plan (tables, 0, 1.0f, levelSource.get (1));
                    const ReadPlan above = plan (tables, 0, 1.0f, levelSource.get (2));
                    const __m256 gain = _mm256_mul_ps (fade (inc), _mm256_set1_ps (o.level));
                    const __m256 panLeft = _mm256_set1_ps (o.panLeft), panRight = _mm256_set1_ps (o.panRight);
                    addHeldSums();
                    // Stepped in locals of their own, which stay in registers.
                    __m256 p = phase, q = ratioPhase, d = down, u = up;
                    for (int k = 0; k < count; ++k)
                    {
                        p = wrap (_mm256_add_ps (p, mainStep));
                        q = wrap (_mm256_add_ps (q, ratioStep));
                        d = wrap (_mm256_add_ps (d, downStep));
                        u = wrap (_mm256_add_ps (u, upStep));
                        const __m256 saws = _mm256_div_ps (_mm256_add_ps (_mm256_add_ps (read (centre, p, sounding), read (below, d, sounding)),
                                                                           read (above, u, sounding)),
                                                            _mm256_set1_ps (3.0f));
                        const __m256 g = _mm256_and_ps (_mm256_mul_ps (gain, saws), _mm256_castsi256_ps (sounding));
                        outLeft[k] = _mm256_add_ps (outLeft[k], _mm256_mul_ps (g, panLeft));
                        outRight[k] = _mm256_add_ps (outRight[k], _mm256_mul_ps (g, panRight));
                    }
                    _mm256_maskstore_ps (columns[0], active, p);
                    _mm256_maskstore_ps (columns[1], active, q);
                    _mm256_maskstore_ps (columns[2], active, d);
                    _mm256_maskstore_ps (columns[3], active, u);
                    equalSums = equalSums && centred (o.panLeft, o.panRight);
                    continue;
                }
            }
            // Every phase steps; only RING and FM read the second phase through the run, only
            // SUPERSAW the detuned ones.
            const auto stepPhases = [&] (auto keepRatio, auto keepDetuned) __attribute__ ((target ("avx2")))
            {
#pragma GCC unroll 4
                for (int k = 0; k < count; ++k)
                {
                    v.phase[k] = phase = wrap (_mm256_add_ps (phase, mainStep));
                    ratioPhase = wrap (_mm256_add_ps (ratioPhase, ratioStep));
                    down = wrap (_mm256_add_ps (down, downStep));
                    up = wrap (_mm256_add_ps (up, upStep));
                    if constexpr (decltype (keepRatio)::value)
                        v.ratioPhase[k] = ratioPhase;
                    if constexpr (decltype (keepDetuned)::value)
                    {
                        v.down[k] = down;
                        v.up[k] = up;
                    }
                }
            };
            const auto shapesRead = SynthDesigner::neighbours (o.shape);
            const bool ratioKept = single || shapesRead.reads (SynthDesigner::ring) || shapesRead.reads (SynthDesigner::fm);
            const bool detunedKept = single || shapesRead.reads (SynthDesigner::supersaw);
            if (ratioKept && detunedKept)
                stepPhases (std::true_type {}, std::true_type {});
            else if (ratioKept)
                stepPhases (std::true_type {}, std::false_type {});
            else if (detunedKept)
                stepPhases (std::false_type {}, std::true_type {});
            else
                stepPhases (std::false_type {}, std::false_type {});
            _mm256_maskstore_ps (columns[0], active, phase);
            _mm256_maskstore_ps (columns[1], active, ratioPhase);
            _mm256_maskstore_ps (columns[2], active, down);
            _mm256_maskstore_ps (columns[3], active, up);

            const OscillatorAhead* a = single || ahead == nullptr ? nullptr : &ahead->oscillators[i];
            if (a == nullptr ? ! (o.level >= 0.000001f) : ! a->sounds)
                continue;
            // Lanes at or above 0.45 of the rate add nothing.
            const __m256i sounding = _mm256_and_si256 (active, _mm256_castps_si256 (_mm256_cmp_ps (inc, _mm256_set1_ps (0.45f), _CMP_LT_OQ)));
            if (_mm256_testz_si256 (sounding, sounding))
                continue;
            const auto shapes = SynthDesigner::neighbours (o.shape);
            const auto [s0, s1, along] = shapes;
            const LevelSource levelSource = LevelSource::of (inc, downStep, o.detune, sounding, levels, i, stride);
            shapeRun (s0, o, v, inc, count, runtime.modulatedPosition[i], tables, levelSource, sounding, value, a);
            if (shapes.blends())
            {
                shapeRun (s1, o, v, inc, count, runtime.modulatedPosition[i], tables, levelSource, sounding, other, a);
                for (int k = 0; k < count; ++k)
                    value[k] = _mm256_add_ps (value[k], _mm256_mul_ps (_mm256_set1_ps (along), _mm256_sub_ps (other[k], value[k])));
            }
            if (a != nullptr && (a->levelMoves || a->panMoves))
            {
                // Each sample at its own level and pans; a sample whose level is below the
                // oscillator's threshold adds nothing.
                const __m256 faded = fade (inc);
                addHeldSums();
                for (int k = 0; k < count; ++k)
                {
                    const float level = a->levelMoves ? a->level[k] : o.level;
                    if (! (level >= 0.000001f))
                        continue;
                    const __m256 g = _mm256_and_ps (_mm256_mul_ps (_mm256_mul_ps (faded, _mm256_set1_ps (level)), value[k]),
                                                    _mm256_castsi256_ps (sounding));
                    outLeft[k] = _mm256_add_ps (outLeft[k], _mm256_mul_ps (g, _mm256_set1_ps (a->panMoves ? a->panLeft[k] : o.panLeft)));
                    outRight[k] = _mm256_add_ps (outRight[k], _mm256_mul_ps (g, _mm256_set1_ps (a->panMoves ? a->panRight[k] : o.panRight)));
                }
                equalSums = equalSums && ! a->panMoves && centred (o.panLeft, o.panRight);
                continue;
            }
            held[numHeld++] = { _mm256_mul_ps (fade (inc), _mm256_set1_ps (o.level)), _mm256_castsi256_ps (sounding), _mm256_set1_ps (o.panLeft),
                                _mm256_set1_ps (o.panRight), value, o.panLeft, o.panRight };
        }
        if (! single && numHeld != 0)
        {
            // The last shares go straight to the outputs.
            addHeldLast (held, numHeld, count, outLeft, outRight, equalSums, left, right, outStride, lanes);
            return;
        }
        addHeldSums();
    }
    for (int k = 0; k < count; ++k)
    {
        _mm256_maskstore_ps (left + k * outStride, laneBits, outLeft[k]);
        _mm256_maskstore_ps (right + k * outStride, laneBits, outRight[k]);
    }
}

namespace
{
// One voice through the operations of tickWide's lane, in scalar registers: a lone voice uses
// one lane of eight, and the eight-lane form's masks, gathers and idle lanes cost as much as
// the voice itself. Each step is the lane's operation on one float (maxOf and minOf return
// what _mm256_max_ps and _mm256_min_ps return, second operand on a tie or a NaN), so the bits
// are the lanes' bits.
#define ONE __attribute__ ((target ("avx2"), always_inline)) inline

ONE float maxOf (float a, float b) noexcept { return a > b ? a : b; }
ONE float minOf (float a, float b) noexcept { return a < b ? a : b; }
ONE float wrapOne (float x) noexcept { return x - std::floor (x); }
ONE float fadeOne (float x) noexcept { return minOf (maxOf ((0.45f - x) / 0.05f, 0.0f), 1.0f); }

struct LevelOne
{
    int high;
    float u;
};

ONE LevelOne chooseOne (float increment) noexcept
{
    const float ratio = 0.45f / maxOf (increment, 0.000001f);
    uint32_t bits;
    std::memcpy (&bits, &ratio, sizeof (bits));
    int h = std::min (std::max ((int) (bits >> 23) - 127, 1), Tables::numLevels - 1);
    const uint32_t inverseBits = (uint32_t) (127 - h) << 23;
    float inverse;
    std::memcpy (&inverse, &inverseBits, sizeof (inverse));
    const float u = minOf (maxOf (ratio * inverse - 1.0f, 0.0f), 1.0f);
    const bool fundamentalOnly = 2.0f * increment > 0.45f;
    if (fundamentalOnly)
        h = 0;
    return { h * levelStride, fundamentalOnly || u >= 0.99999f ? 1.0f : u };
}

// The level choice of increment k (main, detuned down, detuned up) through the voice's memo,
// as LevelSource keeps it for a voice of stride 1.
ONE LevelOne levelOne (float increment, float* memo, int stride) noexcept
{
    if (memo == nullptr)
        return chooseOne (increment);
    if (memo[0] == increment)
    {
        LevelOne kept;
        std::memcpy (&kept.high, memo + stride, sizeof (kept.high));
        kept.u = memo[2 * stride];
        return kept;
    }
    const LevelOne chosen = chooseOne (increment);
    memo[0] = increment;
    std::memcpy (memo + stride, &chosen.high, sizeof (chosen.high));
    memo[2 * stride] = chosen.u;
    return chosen;
}

ONE float interpolateOne (const float* table, int index, float fraction) noexcept
{
    const float a = table[index];
    return a + (table[index + 1] - a) * fraction;
}

ONE int positionOne (float phase, float& fraction) noexcept
{
    const float x = phase * (float) Tables::size;
    const int i = std::min (_mm_cvttss_si32 (_mm_set_ss (x)), Tables::size - 1);
    fraction = x - (float) i;
    return i;
}

ONE float sineOne (const Tables& t, float phase) noexcept
{
    float fraction;
    const int i = positionOne (wrapOne (phase), fraction);
    return interpolateOne (t.samples[5][0][0], i, fraction) / 0.95f;
}

// ReadPlan for one lane.
struct ReadPlanOne
{
    const float* frame0;
    const float* frame1;
    float along;
    LevelOne levels;
};

ONE ReadPlanOne planOne (const Tables& t, int bank, float morph, LevelOne levels) noexcept
{
    const float pos = std::clamp (morph, 0.0f, 1.0f) * 7.0f;
    const int f0 = (int) pos;
    const int f1 = std::min (f0, 6) + 1;
    const float* frame0 = &t.samples[bank][f0][0][0];
    return { frame0, frame0 + (f1 - f0) * frameStride, pos - (float) f0, levels };
}

ONE float readOne (const ReadPlanOne& r, float phase) noexcept
{
    float fraction;
    const int i = positionOne (phase, fraction);
    const int high = r.levels.high + i;
    const float ff = r.along;
    float vHigh = interpolateOne (r.frame0, high, fraction);
    if (r.levels.u == 1.0f)
    {
        if (ff != 0.0f)
            vHigh = vHigh + (interpolateOne (r.frame1, high, fraction) - vHigh) * ff;
        return vHigh;
    }
    const int low = std::max (high - levelStride, i);
    float vLow = interpolateOne (r.frame0, low, fraction);
    if (ff != 0.0f)
    {
        vHigh = vHigh + (interpolateOne (r.frame1, high, fraction) - vHigh) * ff;
        vLow = vLow + (interpolateOne (r.frame1, low, fraction) - vLow) * ff;
    }
    return r.levels.u * vHigh + (1.0f - r.levels.u) * vLow;
}

struct PhaseRunOne
{
    float phase[1], ratioPhase[1];
    float down[1], up[1];
};

struct LevelSourceOne
{
    float increment, detune;
    float* memo;  // this oscillator's nine memo fields (field stride `stride`), or none
    int stride;

    ONE LevelOne get (int k) const noexcept
    {
        const float increment_k = k == 0 ? increment : k == 1 ? increment / detune : increment * detune;
        return levelOne (increment_k, memo == nullptr ? nullptr : memo + 3 * k * stride, stride);
    }
};

// shapeRun for one lane.
ONE void shapeRunOne (int shape, const SynthDesigner::Oscillator& o, const PhaseRunOne& v, float inc, int count,
                      float modulatedPosition, const Tables& t, const LevelSourceOne& levels, float* out) noexcept
{
    switch (shape)
    {
        case SynthDesigner::saw:
        case SynthDesigner::pulse:
        case SynthDesigner::triangle:
        case SynthDesigner::wavefold:
        {
            const auto [bank, morph] = bankRead (shape, o);
            const ReadPlanOne r = planOne (t, bank, morph, levels.get (0));
            for (int k = 0; k < count; ++k)
                out[k] = readOne (r, v.phase[k]);
            return;
        }
        case SynthDesigner::sine:
            for (int k = 0; k < count; ++k)
                out[k] = 0.95f * sineOne (t, v.phase[k]);
            return;
        case SynthDesigner::wavetable:
        {
            const int b0 = std::clamp ((int) o.bank, 0, SynthDesigner::numBanks - 1);
            const LevelOne chosen = levels.get (0);
            const ReadPlanOne first = planOne (t, b0, modulatedPosition, chosen);
            const int b1 = std::min ((int) o.bank, SynthDesigner::numBanks - 2) + 1;
            const float along = o.bank - (float) b0;
            const bool blend = b1 != b0 && along > 0.00001f;
            if (blend)
            {
                const ReadPlanOne second = planOne (t, b1, modulatedPosition, chosen);
                for (int k = 0; k < count; ++k)
                {
                    const float value = readOne (first, v.phase[k]);
                    out[k] = value + along * (readOne (second, v.phase[k]) - value);
                }
                return;
            }
            for (int k = 0; k < count; ++k)
                out[k] = readOne (first, v.phase[k]);
            return;
        }
        case SynthDesigner::supersaw:
        {
            const ReadPlanOne centre = planOne (t, 0, 1.0f, levels.get (0));
            const ReadPlanOne below = planOne (t, 0, 1.0f, levels.get (1));
            const ReadPlanOne above = planOne (t, 0, 1.0f, levels.get (2));
            for (int k = 0; k < count; ++k)
                out[k] = (readOne (centre, v.phase[k]) + readOne (below, v.down[k]) + readOne (above, v.up[k])) / 3.0f;
            return;
        }
        case SynthDesigner::ring:
        {
            const float differenceFade = fadeOne (inc * std::abs (1.0f - o.ratio));
            const float sumFade = fadeOne (inc * (1.0f + o.ratio));
            for (int k = 0; k < count; ++k)
            {
                const float p = v.phase[k], q = v.ratioPhase[k];
                const float difference = differenceFade * sineOne (t, p - q + 0.25f);
                const float sum = sumFade * sineOne (t, p + q + 0.25f);
                out[k] = 0.5f * (difference - sum);
            }
            return;
        }
        case SynthDesigner::organ:
        {
            const float secondGain = 0.5f * fadeOne (2.0f * inc);
            const float fourthGain = 0.25f * fadeOne (4.0f * inc);
            for (int k = 0; k < count; ++k)
            {
                const float p = v.phase[k];
                const float second = secondGain * sineOne (t, 2.0f * p);
                const float fourth = fourthGain * sineOne (t, 4.0f * p);
                out[k] = (sineOne (t, p) + second + fourth) / 1.75f;
            }
            return;
        }
        default:
        {
            const float limit = (0.38f / maxOf (inc, 0.000001f) - 1.0f) / o.ratio - 2.0f;
            const float index = minOf (o.warp * 5.0f, maxOf (0.0f, limit)) / 6.2831855f;
            const float halfStep = 0.5f * inc;
            const float ratioStep = halfStep * o.ratio;
            for (int k = 0; k < count; ++k)
            {
                const float p = v.phase[k], q = v.ratioPhase[k];
                const float m0 = sineOne (t, q);
                const float m1 = sineOne (t, q - ratioStep);
                const float now = sineOne (t, p + index * m0);
                const float before = sineOne (t, p - halfStep + index * m1);
                out[k] = 0.475f * (now + before);
            }
            return;
        }
    }
}

#undef ONE
}

namespace
{
// A lone voice's level choices as eight equal lanes, chosen (and kept in its memo) as
// renderOne chooses them.
struct LevelSourceAcross
{
    float increment[3];
    float* memo;  // this oscillator's nine memo fields (field stride `stride`), or none
    int stride;

    __attribute__ ((target ("avx2"), always_inline)) Levels get (int k) const noexcept
    {
        const LevelOne one = levelOne (increment[k], memo == nullptr ? nullptr : memo + 3 * k * stride, stride);
        return { _mm256_set1_epi32 (one.high), _mm256_set1_ps (one.u), one.u == 1.0f, _mm256_set1_epi32 (std::max (one.high - levelStride, 0)),
                 _mm256_set1_ps (1.0f - one.u) };
    }
};
}

namespace
{
// A lone voice's oscillator whose level and pans hold through the run: its share of the sums,
// held back so that the shares are added in one pass that also writes the outputs.
struct AcrossShare
{
    __m256 gain, panLeft, panRight;
    const __m256* value;
    float left, right;  // the pans as floats, to compare
};

// A vector's eight lanes to eight successive outputs `stride` apart (`fixedStride` where known).
template <int fixedStride>
__attribute__ ((target ("avx2"), always_inline)) inline void scatterEight (__m256 x, float* to, ptrdiff_t stride) noexcept
{
    const ptrdiff_t s = fixedStride > 0 ? fixedStride : stride;
    const __m128 low = _mm256_castps256_ps128 (x), high = _mm256_extractf128_ps (x, 1);
    to[0] = low[0];
    to[s] = low[1];
    to[2 * s] = low[2];
    to[3 * s] = low[3];
    to[4 * s] = high[0];
    to[5 * s] = high[1];
    to[6 * s] = high[2];
    to[7 * s] = high[3];
}

// The held shares added, in their order, to the sums so far (`fromSums`: the stored ones, else
// 0), and each sample's sums written to the outputs: the additions each share's own pass over
// the stored sums would make.
template <int n, Pans pans, bool fromSums, int fixedStride>
__attribute__ ((target ("avx2"))) void finishAcrossOf (const AcrossShare* held, int count, const float* sumsLeft, const float* sumsRight,
                                                      float* left, float* right, int outStride) noexcept
{
    constexpr auto size = (std::size_t) n;
    __m256 gain[size], panLeft[size], panRight[size];
    const __m256* value[size];
#pragma GCC unroll 4
    for (int c = 0; c < n; ++c)
    {
        gain[c] = held[c].gain;
        panLeft[c] = held[c].panLeft;
        panRight[c] = held[c].panRight;
        value[c] = held[c].value;
    }
    const auto sums = [&] (int b, __m256& l, __m256& r) __attribute__ ((target ("avx2"), always_inline))
    {
        __m256 sumLeft = fromSums ? _mm256_load_ps (sumsLeft + 8 * b) : _mm256_setzero_ps();
        __m256 sumRight = pans == Pans::unit ? sumLeft : fromSums ? _mm256_load_ps (sumsRight + 8 * b) : _mm256_setzero_ps();
#pragma GCC unroll 4
        for (int c = 0; c < n; ++c)
        {
            const __m256 g = _mm256_mul_ps (gain[c], value[c][b]);
            if constexpr (pans == Pans::unit)
                sumLeft = _mm256_add_ps (sumLeft, g);
            else
            {
                sumLeft = _mm256_add_ps (sumLeft, _mm256_mul_ps (g, panLeft[c]));
                sumRight = _mm256_add_ps (sumRight, _mm256_mul_ps (g, panRight[c]));
            }
        }
        l = sumLeft;
        r = pans == Pans::unit ? sumLeft : sumRight;
    };
    const ptrdiff_t stride = fixedStride > 0 ? fixedStride : outStride;
    const int whole = count / 8;
    for (int b = 0; b < whole; ++b)
    {
        __m256 l, r;
        sums (b, l, r);
        scatterEight<fixedStride> (l, left + 8 * b * stride, stride);
        scatterEight<fixedStride> (r, right + 8 * b * stride, stride);
    }
    if (whole * 8 < count)
    {
        alignas (32) float lastLeft[8], lastRight[8];
        __m256 l, r;
        sums (whole, l, r);
        _mm256_store_ps (lastLeft, l);
        _mm256_store_ps (lastRight, r);
        for (int k = 8 * whole; k < count; ++k)
        {
            left[k * stride] = lastLeft[k - 8 * whole];
            right[k * stride] = lastRight[k - 8 * whole];
        }
    }
}

template <Pans pans, bool fromSums, int fixedStride>
__attribute__ ((target ("avx2"), always_inline)) inline void finishAcrossAs (const AcrossShare* held, int numHeld, int count, const float* sumsLeft,
                                                                             const float* sumsRight, float* left, float* right, int outStride) noexcept
{
    switch (numHeld)
    {
        case 1: finishAcrossOf<1, pans, fromSums, fixedStride> (held, count, sumsLeft, sumsRight, left, right, outStride); break;
        case 2: finishAcrossOf<2, pans, fromSums, fixedStride> (held, count, sumsLeft, sumsRight, left, right, outStride); break;
        case 3: finishAcrossOf<3, pans, fromSums, fixedStride> (held, count, sumsLeft, sumsRight, left, right, outStride); break;
        default: finishAcrossOf<4, pans, fromSums, fixedStride> (held, count, sumsLeft, sumsRight, left, right, outStride); break;
    }
}

template <Pans pans, bool fromSums>
__attribute__ ((target ("avx2"), always_inline)) inline void finishAcrossStrided (const AcrossShare* held, int numHeld, int count, const float* sumsLeft,
                                                                                  const float* sumsRight, float* left, float* right, int outStride) noexcept
{
    if (outStride == 8)
        finishAcrossAs<pans, fromSums, 8> (held, numHeld, count, sumsLeft, sumsRight, left, right, outStride);
    else
        finishAcrossAs<pans, fromSums, 0> (held, numHeld, count, sumsLeft, sumsRight, left, right, outStride);
}

// The run's last shares and its outputs (held shares 1 to 4). Where every share came centred the
// two sums are equal: the left one is worked out alone and written to both.
template <bool fullRun>
[[gnu::noinline]] __attribute__ ((target ("avx2"))) void finishAcross (const AcrossShare* held, int numHeld, int count, bool summed, bool equalSums,
                                                                      const float* sumsLeft, const float* sumsRight, float* left, float* right,
                                                                      int outStride) noexcept
{
    if (fullRun)
        count = longRun;
    bool unit = equalSums && DesignerRuns::centredPans;
    for (int c = 0; c < numHeld; ++c)
        unit = unit && centred (held[c].left, held[c].right);
    if (unit)
    {
        if (summed)
            finishAcrossStrided<Pans::unit, true> (held, numHeld, count, sumsLeft, sumsRight, left, right, outStride);
        else
            finishAcrossStrided<Pans::unit, false> (held, numHeld, count, sumsLeft, sumsRight, left, right, outStride);
    }
    else if (summed)
        finishAcrossStrided<Pans::apart, true> (held, numHeld, count, sumsLeft, sumsRight, left, right, outStride);
    else
        finishAcrossStrided<Pans::apart, false> (held, numHeld, count, sumsLeft, sumsRight, left, right, outStride);
}
}

// A lone voice's run with eight successive samples to a vector: the phases step sample by
// sample as renderOne steps them, then each shape reads eight samples at once with the lanes'
// operations, which give every sample the lone voice's bits.
// `ahead`, where given, holds each sample's values where they move.
// FullRun: count is a whole run, so that every loop over the run has a known length.
template <bool fullRun>
__attribute__ ((target ("avx2"))) static void renderAcross (float* phases, int stride, float frequency, const SynthDesigner::Runtime& runtime,
                                                             int runCount, float* left, float* right, int outStride, float* levels,
                                                             const Ahead* ahead) noexcept
{
    constexpr int runLength = longRun;
    const int count = fullRun ? runLength : runCount;
    const int vectors = (count + 7) / 8;
    // The sums start at 0: the first oscillator summed adds its share to a zero register rather
    // than to stored zeros (the same additions), and a run nothing sounds in stores the zeros.
    // The zero is hidden from the compiler, which would otherwise make the zeroing loop a string
    // store per eight bytes and might drop the first additions.
    alignas (32) float outLeft[runLength], outRight[runLength];
    __m256 zero = _mm256_setzero_ps();
    asm ("" : "+x" (zero));
    bool summed = false;
    const auto sumsSoFar = [&] (const float* sums) __attribute__ ((target ("avx2"), always_inline))
    {
        return summed ? _mm256_load_ps (sums) : zero;
    };
    // The plain shares held back, added in one pass with the outputs' writing, or into the sums
    // before a share of another kind, so that the oscillators still add in their order.
    AcrossShare held[SynthDesigner::numOscillators];
    int numHeld = 0;
    bool equalSums = true;  // every share so far reached both sums alike
    // Each oscillator's eight-sample values; a held share points into them until the outputs'
    // pass, so they live as long as the held shares do.
    static_assert (runLength / 8 <= longRun);
    __m256 values[SynthDesigner::numOscillators][runLength / 8];
    const auto addHeldAcross = [&] () __attribute__ ((target ("avx2"), always_inline))
    {
        for (int c = 0; c < numHeld; ++c)
        {
            const auto& h = held[c];
            for (int b = 0; b < vectors; ++b)
            {
                const __m256 g = _mm256_mul_ps (h.gain, h.value[b]);
                const __m256 sumLeft = sumsSoFar (outLeft + 8 * b), sumRight = sumsSoFar (outRight + 8 * b);
                _mm256_store_ps (outLeft + 8 * b, _mm256_add_ps (sumLeft, _mm256_mul_ps (g, h.panLeft)));
                _mm256_store_ps (outRight + 8 * b, _mm256_add_ps (sumRight, _mm256_mul_ps (g, h.panRight)));
            }
            summed = true;
            equalSums = equalSums && centred (h.left, h.right);
        }
        numHeld = 0;
    };
    if (frequency > 0.0f)
    {
        const auto& tables = *runtime.tables;
        const float perSample = frequency / runtime.sampleRate;
        // The lanes of the last vector past the run's end read phase 0 and are not kept.
        const __m256i active = _mm256_set1_epi32 (-1);
        // The sixteen phases step together, the Voice's fields as lanes of two vectors, each lane
        // the lone voice's own step; row k holds every field after sample k.
        alignas (32) float steps[numFields], start[numFields], rows[runLength][numFields];
        float increments[SynthDesigner::numOscillators];
        for (int i = 0; i < SynthDesigner::numOscillators; ++i)
        {
            const auto& o = runtime.current[i];
            const float inc = increments[i] = maxOf (o.pitch * perSample, 0.0f);
            steps[i] = minOf (inc, 0.499f);
            steps[4 + i] = o.ratio * inc;
            steps[8 + i] = inc / o.detune;
            steps[12 + i] = o.detune * inc;
        }
        for (int f = 0; f < numFields; ++f)
            start[f] = phases[f * stride];
        // The detuned phases (the second vector) are kept row by row only where a sounding
        // SUPERSAW reads them; they step all the same.
        bool detunedRead = false;
        for (int i = 0; i < SynthDesigner::numOscillators; ++i)
        {
            const auto& o = runtime.current[i];
            const bool sounds = ahead == nullptr ? o.level >= 0.000001f : ahead->oscillators[i].sounds;
            detunedRead = detunedRead || (sounds && increments[i] < 0.45f && reads (o.shape, SynthDesigner::supersaw));
        }
        {
            __m256 first = _mm256_load_ps (start), second = _mm256_load_ps (start + 8);
            const __m256 firstStep = _mm256_load_ps (steps), secondStep = _mm256_load_ps (steps + 8);
            if (detunedRead)
            {
#pragma GCC unroll 8
                for (int k = 0; k < count; ++k)
                {
                    first = wrap (_mm256_add_ps (first, firstStep));
                    second = wrap (_mm256_add_ps (second, secondStep));
                    _mm256_store_ps (rows[k], first);
                    _mm256_store_ps (rows[k] + 8, second);
                }
            }
            else
            {
#pragma GCC unroll 8
                for (int k = 0; k < count; ++k)
                {
                    first = wrap (_mm256_add_ps (first, firstStep));
                    second = wrap (_mm256_add_ps (second, secondStep));
                    _mm256_store_ps (rows[k], first);
                }
            }
            _mm256_store_ps (start, first);
            _mm256_store_ps (start + 8, second);
            for (int f = 0; f < numFields; ++f)
                phases[f * stride] = start[f];
            for (int k = count; k < 8 * vectors; ++k)
            {
                _mm256_store_ps (rows[k], _mm256_setzero_ps());
                _mm256_store_ps (rows[k] + 8, _mm256_setzero_ps());
            }
        }
        const __m256i rowStride = _mm256_setr_epi32 (0, numFields, 2 * numFields, 3 * numFields, 4 * numFields, 5 * numFields, 6 * numFields,
                                                     7 * numFields);
        PhaseRows v;
        static_assert (runLength / 8 <= longRun);
        __m256 other[runLength / 8];
        for (int i = 0; i < SynthDesigner::numOscillators; ++i)
        {
            const auto& o = runtime.current[i];
            const float inc = increments[i];
            const OscillatorAhead* a = ahead == nullptr ? nullptr : &ahead->oscillators[i];
            if (! (a == nullptr ? o.level >= 0.000001f : a->sounds) || ! (inc < 0.45f))
                continue;
            __m256* const value = values[i];
            const auto shapes = SynthDesigner::neighbours (o.shape);
            const auto [s0, s1, along] = shapes;
            // The shapes read, as bits: the oscillator's own and the one it glides toward.
            const bool blends = shapes.blends();
            const unsigned read = 1u << s0 | (blends ? 1u << s1 : 0u);
            // Eight samples of a field to a vector; only RING and FM read the second phase, only
            // SUPERSAW the detuned ones.
            for (int b = 0; b < vectors; ++b)
                v.phase[b] = _mm256_i32gather_ps (rows[8 * b] + i, rowStride, 4);
            if ((read & (1u << SynthDesigner::ring | 1u << SynthDesigner::fm)) != 0)
                for (int b = 0; b < vectors; ++b)
                    v.ratioPhase[b] = _mm256_i32gather_ps (rows[8 * b] + 4 + i, rowStride, 4);
            if ((read & 1u << SynthDesigner::supersaw) != 0)
                for (int b = 0; b < vectors; ++b)
                {
                    v.down[b] = _mm256_i32gather_ps (rows[8 * b] + 8 + i, rowStride, 4);
                    v.up[b] = _mm256_i32gather_ps (rows[8 * b] + 12 + i, rowStride, 4);
                }
            const LevelSourceAcross levelSource { { inc, inc / o.detune, inc * o.detune },
                                                  levels == nullptr ? nullptr : levels + 9 * i * stride, stride };
            const __m256 increment = _mm256_set1_ps (inc);
            if (a != nullptr && morphMoves (s0, *a))
                shapeRunAcross (s0, o, v, increment, vectors, tables, levelSource, active, value, *a);
            else
                shapeRun (s0, o, v, increment, vectors, runtime.modulatedPosition[i], tables, levelSource, active, value);
            if (blends)
            {
                if (a != nullptr && morphMoves (s1, *a))
                    shapeRunAcross (s1, o, v, increment, vectors, tables, levelSource, active, other, *a);
                else
                    shapeRun (s1, o, v, increment, vectors, runtime.modulatedPosition[i], tables, levelSource, active, other);
                for (int b = 0; b < vectors; ++b)
                    value[b] = _mm256_add_ps (value[b], _mm256_mul_ps (_mm256_set1_ps (along), _mm256_sub_ps (other[b], value[b])));
            }
            if (a != nullptr && (a->levelMoves || a->panMoves))
            {
                // Each sample at its own level and pans; a sample below the level threshold keeps
                // its sum as it was.
                addHeldAcross();
                const __m256 faded = _mm256_set1_ps (fadeOne (inc));
                for (int b = 0; b < vectors; ++b)
                {
                    const __m256 level = a->levelMoves ? _mm256_loadu_ps (a->level + 8 * b) : _mm256_set1_ps (o.level);
                    const __m256 sounds = _mm256_cmp_ps (level, _mm256_set1_ps (0.000001f), _CMP_GE_OQ);
                    const __m256 panLeft = a->panMoves ? _mm256_loadu_ps (a->panLeft + 8 * b) : _mm256_set1_ps (o.panLeft);
                    const __m256 panRight = a->panMoves ? _mm256_loadu_ps (a->panRight + 8 * b) : _mm256_set1_ps (o.panRight);
                    const __m256 g = _mm256_mul_ps (_mm256_mul_ps (faded, level), value[b]);
                    const __m256 sumLeft = sumsSoFar (outLeft + 8 * b), sumRight = sumsSoFar (outRight + 8 * b);
                    _mm256_store_ps (outLeft + 8 * b, _mm256_blendv_ps (sumLeft, _mm256_add_ps (sumLeft, _mm256_mul_ps (g, panLeft)), sounds));
                    _mm256_store_ps (outRight + 8 * b, _mm256_blendv_ps (sumRight, _mm256_add_ps (sumRight, _mm256_mul_ps (g, panRight)), sounds));
                }
                summed = true;
                equalSums = equalSums && ! a->panMoves && centred (o.panLeft, o.panRight);
                continue;
            }
            held[numHeld++] = { _mm256_set1_ps (fadeOne (inc) * o.level), _mm256_set1_ps (o.panLeft), _mm256_set1_ps (o.panRight), value,
                                o.panLeft, o.panRight };
        }
    }
    // The held shares go straight to the outputs, each sample's sums in registers meanwhile.
    if (numHeld != 0)
    {
        finishAcross<fullRun> (held, numHeld, count, summed, equalSums, outLeft, outRight, left, right, outStride);
        return;
    }
    if (! summed)
        for (int b = 0; b < vectors; ++b)
        {
            _mm256_store_ps (outLeft + 8 * b, zero);
            _mm256_store_ps (outRight + 8 * b, zero);
        }
    spread (outLeft, count, left, outStride);
    spread (outRight, count, right, outStride);
}

// renderWide<true> for one lane: one sample, `phases` and `levels` pointing at the lane's first
// field.
__attribute__ ((target ("avx2"))) static void renderOne (float* phases, int stride, float frequency, const SynthDesigner::Runtime& runtime,
                                                          float* left, float* right, float* levels) noexcept
{
    constexpr int count = 1;
    float outLeft[1] {}, outRight[1] {};
    if (frequency > 0.0f)
    {
        const auto& tables = *runtime.tables;
        const float perSample = frequency / runtime.sampleRate;
        PhaseRunOne v;
        float value[1], other[1];
        for (int i = 0; i < SynthDesigner::numOscillators; ++i)
        {
            const auto& o = runtime.current[i];
            const float inc = maxOf (o.pitch * perSample, 0.0f);
            const float mainStep = minOf (inc, 0.499f), ratioStep = o.ratio * inc, downStep = inc / o.detune, upStep = o.detune * inc;
            float& phase = phases[i * stride];
            float& ratioPhase = phases[(4 + i) * stride];
            float& down = phases[(8 + i) * stride];
            float& up = phases[(12 + i) * stride];
            float p = phase, q = ratioPhase, d = down, u = up;
            for (int k = 0; k < count; ++k)
            {
                v.phase[k] = p = wrapOne (p + mainStep);
                v.ratioPhase[k] = q = wrapOne (q + ratioStep);
                v.down[k] = d = wrapOne (d + downStep);
                v.up[k] = u = wrapOne (u + upStep);
            }
            phase = p;
            ratioPhase = q;
            down = d;
            up = u;

            if (! (o.level >= 0.000001f) || ! (inc < 0.45f))
                continue;
            const auto shapes = SynthDesigner::neighbours (o.shape);
            const auto [s0, s1, along] = shapes;
            const LevelSourceOne levelSource { inc, o.detune, levels == nullptr ? nullptr : levels + 9 * i * stride, stride };
            shapeRunOne (s0, o, v, inc, count, runtime.modulatedPosition[i], tables, levelSource, value);
            if (shapes.blends())
            {
                shapeRunOne (s1, o, v, inc, count, runtime.modulatedPosition[i], tables, levelSource, other);
                for (int k = 0; k < count; ++k)
                    value[k] = value[k] + along * (other[k] - value[k]);
            }
            const float gain = fadeOne (inc) * o.level;
            for (int k = 0; k < count; ++k)
            {
                const float g = gain * value[k];
                outLeft[k] = outLeft[k] + g * o.panLeft;
                outRight[k] = outRight[k] + g * o.panRight;
            }
        }
    }
    left[0] = outLeft[0];
    right[0] = outRight[0];
}
#pragma GCC diagnostic pop
#endif

// Voice by voice through Voice::tick, kept out of line so that the vector paths' dispatch
// stays a few instructions.
[[gnu::noinline]] static void tickEach (float* phases, int stride, const float* frequency, int lanes,
                                        const SynthDesigner::Runtime& runtime, float* left, float* right) noexcept
{
    for (int lane = 0; lane < 8; ++lane)
    {
        left[lane] = right[lane] = 0.0f;
        if ((lanes & (1 << lane)) == 0)
            continue;
        SynthDesigner::Voice voice;
        for (int f = 0; f < numFields; ++f)
            voice.field (f) = phases[f * stride + lane];
        const auto out = voice.tick (frequency[lane], runtime);
        for (int f = 0; f < numFields; ++f)
            phases[f * stride + lane] = voice.field (f);
        left[lane] = out.left;
        right[lane] = out.right;
    }
}

void SynthDesigner::tickLanes (float* phases, int stride, const float* frequency, int lanes, const Runtime& runtime,
                               float* left, float* right, float* levels) noexcept
{
    runtime.catchUp();
#if DESIGNER_LANES_WIDE
    const int sounding = lanes & 0xff;
    if (wideVoices && sounding != 0)
    {
        std::memset (left, 0, 8 * sizeof (float));
        std::memset (right, 0, 8 * sizeof (float));
        if ((sounding & (sounding - 1)) == 0)
        {
            // A lone voice: one lane's operations without the other seven.
            const int lane = __builtin_ctz ((unsigned) sounding);
            renderOne (phases + lane, stride, frequency[lane], runtime, left + lane, right + lane,
                             levels == nullptr ? nullptr : levels + lane);
            return;
        }
        renderWide<true> (phases, stride, frequency, sounding, runtime, 1, left, right, 0, levels, nullptr);
        return;
    }
#endif
    tickEach (phases, stride, frequency, lanes, runtime, left, right);
}

void SynthDesigner::renderLanes (float* phases, int stride, const float* frequency, int lanes, const Runtime& runtime, int count,
                                 float* left, float* right, int outStride, float* levels) noexcept
{
    lanes &= 0xff;
    if (lanes == 0 || count <= 0)
        return;
    runtime.catchUp();
#if DESIGNER_LANES_WIDE
    if (wideVoices)
    {
        // A gliding or scanning runtime: each sample's values, as its advance will move them.
        Ahead ahead;
        const uint64_t gliding = glidingFields (runtime);
        bool scanned = false;
        if (gliding == 0 && (runtime.motionDepth != 0.0f || runtime.motionDepthTarget != 0.0f))
            for (const auto& o : runtime.current)
                scanned = scanned || reads (o.shape, SynthDesigner::wavetable);
        Glider glider (runtime, gliding, ahead, gliding != 0 || scanned);
        const Ahead* moving = glider.movesAnything() ? &ahead : nullptr;
        if (moving != nullptr)
            glider.shareRows (count);
        // Up to six voices cost less one by one, eight samples to a vector, than in eight lanes
        // of which some idle (a lone voice's run costs about a sixth of an eight-lane one).
        const bool wide = DesignerRuns::moreBitsThan ((unsigned) lanes, 6);
        for (int done = 0; done < count; done += longRun)
        {
            const int n = std::min (longRun, count - done);
            if (moving != nullptr)
                glider.fill (n, ahead);
            if (wide)
            {
                renderWide<false> (phases, stride, frequency, lanes, runtime, n, left + done * outStride, right + done * outStride, outStride,
                                   levels, moving);
                continue;
            }
            for (int rest = lanes; rest != 0; rest &= rest - 1)
            {
                const int lane = __builtin_ctz ((unsigned) rest);
                if (n == longRun)
                    renderAcross<true> (phases + lane, stride, frequency[lane], runtime, n, left + done * outStride + lane,
                                        right + done * outStride + lane, outStride, levels == nullptr ? nullptr : levels + lane, moving);
                else
                    renderAcross<false> (phases + lane, stride, frequency[lane], runtime, n, left + done * outStride + lane,
                                         right + done * outStride + lane, outStride, levels == nullptr ? nullptr : levels + lane, moving);
            }
        }
        return;
    }
#endif
    // Sample by sample through Voice::tick, the runtime stepped as its own advance steps it.
    Runtime moved = runtime;
    moved.deferred = false;
    for (int k = 0; k < count; ++k)
    {
        if (k > 0)
            moved.advance();
        float sampleLeft[8], sampleRight[8];
        tickEach (phases, stride, frequency, lanes, moved, sampleLeft, sampleRight);
        for (int lane = 0; lane < 8; ++lane)
        {
            if ((lanes & (1 << lane)) == 0)
                continue;
            left[k * outStride + lane] = sampleLeft[lane];
            right[k * outStride + lane] = sampleRight[lane];
        }
    }
}

#if DESIGNER_LANES_WIDE
__attribute__ ((target ("avx2"))) static void scanWide (const SynthDesigner::Tables& tables, int oscillator, const float* phase, float depth,
                                                         const float* position, int count, float* out) noexcept
{
    // scanLanes at one depth throughout.
    const __m256 d = _mm256_set1_ps (depth);
    const __m256 offset = splat (0.231f * (float) oscillator);
    const __m256i all = _mm256_set1_epi32 (-1);
    const bool still = depth == 0.0f;
    for (int k = 0; k < count; k += 8)
    {
        const __m256 s = _mm256_mul_ps (_mm256_mul_ps (sine (tables, _mm256_add_ps (_mm256_loadu_ps (phase + k), offset), all), d), splat (0.5f));
        const __m256 moved = _mm256_add_ps (_mm256_loadu_ps (position + k), still ? _mm256_setzero_ps() : s);
        _mm256_storeu_ps (out + k, _mm256_min_ps (splat (1.0f), _mm256_max_ps (_mm256_setzero_ps(), moved)));
    }
}
#endif

void DesignerRuns::scan (const SynthDesigner::Tables& tables, int oscillator, const float* phase, float depth, const float* position,
                         int count, float* out) noexcept
{
#if DESIGNER_LANES_WIDE
    if (SynthDesigner::wideVoices)
    {
        scanWide (tables, oscillator, phase, depth, position, count, out);
        return;
    }
#endif
    const float offset = 0.231f * (float) oscillator;
    for (int k = 0; k < count; ++k)
    {
        const float scan = depth == 0.0f ? 0.0f : tables.sine (phase[k] + offset) * depth * 0.5f;
        out[k] = std::clamp (position[k] + scan, 0.0f, 1.0f);
    }
}

bool DesignerRuns::holds (const SynthDesigner::Runtime& runtime) noexcept
{
    runtime.catchUp();
    // Levels, pans, widths, warps, positions and the scan may glide: a run foresees them.
    return (glidingFields (runtime) & structuralFields) == 0;
}
