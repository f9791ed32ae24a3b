// Designer voices held in runs: a voice pool renders ahead while its pitches and its runtime's
// shapes hold, and gives back the phases of a run it leaves unfinished.
#include "engine/SynthDesigner.h"
#include "engine/DesignerRuns.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__GNUC__) && defined(__x86_64__)
 #include <immintrin.h>
 #define DESIGNER_RUNS_WIDE 1
#else
 #define DESIGNER_RUNS_WIDE 0
#endif

namespace
{
constexpr int numFields = SynthDesigner::Voice::numFields;

// The phase steps a voice takes per sample at `frequency` (Voice::tick's and the lanes'
// arithmetic), field by field in the Voice's order.
void phaseSteps (float frequency, const SynthDesigner::Runtime& runtime, float (&steps)[numFields]) noexcept
{
    const float perSample = frequency / runtime.sampleRate;
    for (int i = 0; i < SynthDesigner::numOscillators; ++i)
    {
        const auto& o = runtime.current[i];
        const float product = o.pitch * perSample;
        const float inc = product > 0.0f ? product : 0.0f;
        steps[i] = inc < 0.499f ? inc : 0.499f;
        steps[4 + i] = o.ratio * inc;
        steps[8 + i] = inc / o.detune;
        steps[12 + i] = o.detune * inc;
    }
}
}

#if DESIGNER_RUNS_WIDE
// A held run's start, the voices as lanes: each voice's phases and the steps phaseSteps gives it,
// lane by lane the same operations (lanes without a voice hold 0).
__attribute__ ((target ("avx2"))) static void captureRun (SynthDesigner::HeldRun& run, const float* phases, int stride, const float* hz,
                                                           int voices, const SynthDesigner::Runtime& runtime) noexcept
{
    const __m256i bits = _mm256_setr_epi32 (1, 2, 4, 8, 16, 32, 64, 128);
    const __m256i mask = _mm256_cmpeq_epi32 (_mm256_and_si256 (_mm256_set1_epi32 (voices), bits), bits);
    for (int f = 0; f < numFields; ++f)
        _mm256_store_ps (run.startPhases[f], _mm256_maskload_ps (phases + f * stride, mask));
    const __m256 perSample = _mm256_div_ps (_mm256_maskload_ps (hz, mask), _mm256_set1_ps (runtime.sampleRate));
    for (int i = 0; i < SynthDesigner::numOscillators; ++i)
    {
        const auto& o = runtime.current[i];
        // product > 0 ? product : 0, and inc < 0.499 ? inc : 0.499, as phaseSteps has them.
        const __m256 inc = _mm256_max_ps (_mm256_mul_ps (_mm256_set1_ps (o.pitch), perSample), _mm256_setzero_ps());
        _mm256_storeu_ps (run.steps[i], _mm256_min_ps (inc, _mm256_set1_ps (0.499f)));
        _mm256_storeu_ps (run.steps[4 + i], _mm256_mul_ps (_mm256_set1_ps (o.ratio), inc));
        _mm256_storeu_ps (run.steps[8 + i], _mm256_div_ps (inc, _mm256_set1_ps (o.detune)));
        _mm256_storeu_ps (run.steps[12 + i], _mm256_mul_ps (_mm256_set1_ps (o.detune), inc));
    }
}
#endif

void SynthDesigner::HeldRun::renderAnew (int sample, int blockSamples, float* phases, int stride, const float* hz, int voices,
                                         const Runtime& runtime, float* outLeft, float* outRight, float* levels) noexcept
{
    // The runtime is read through holds(), tickLanes and renderLanes, which bring it up to date.
    voices &= 0xff;
    bool same = voices == lanes;
    for (int rest = voices; rest != 0 && same; rest &= rest - 1)
    {
        const int v = __builtin_ctz ((unsigned) rest);
        same = hz[v] == frequency[v];
    }
    // A run left unfinished gives its phases back.
    DesignerRuns::close (*this, phases, stride);

    // The pitches held since the previous sample, in this block or at the end of the one before.
    const bool follows = sample == lastSample + 1 || (sample == 0 && lastSample == blockEnd - 1);
    blockEnd = blockSamples;
    const int run = std::min (heldRowsMax, blockSamples - sample);
    if (DesignerRuns::enabled && follows && same && run >= 2 && DesignerRuns::holds (runtime))
    {
#if DESIGNER_RUNS_WIDE
        if (wideVoices)
            captureRun (*this, phases, stride, hz, voices, runtime);
        else
#endif
        {
            for (int v = 0; v < 8; ++v)
            {
                if ((voices & (1 << v)) == 0)
                    continue;
                float vSteps[numFields];
                phaseSteps (hz[v], runtime, vSteps);
                for (int f = 0; f < numFields; ++f)
                {
                    startPhases[f][v] = phases[f * stride + v];
                    steps[f][v] = vSteps[f];
                }
            }
        }
        // The rows keep 0 in the lanes no run renders: cleared only when the lanes change.
        if ((written & ~voices) != 0)
        {
            std::memset (left, 0, sizeof (left));
            std::memset (right, 0, sizeof (right));
            written = 0;
        }
        written |= voices;
        renderLanes (phases, stride, hz, voices, runtime, run, &left[0][0], &right[0][0], 8, levels);
        count = run;
        position = 1;
        lastSample = sample;
        next = sample + 1;
        std::memcpy (outLeft, left[0], sizeof (left[0]));
        std::memcpy (outRight, right[0], sizeof (right[0]));
        return;
    }
    tickLanes (phases, stride, hz, voices, runtime, outLeft, outRight, levels);
    lanes = voices;
    for (int v = 0; v < 8; ++v)
        frequency[v] = (voices & (1 << v)) != 0 ? hz[v] : 0.0f;
    lastSample = sample;
}

void DesignerRuns::close (SynthDesigner::HeldRun& run, float* phases, int stride) noexcept
{
    if (run.position >= run.count)
        return;
    // The phases back to where the consumed samples left them. Each step is the lanes' own
    // (x + step - floor(x + step)), so the phases get the same bits.
    for (int v = 0; v < 8; ++v)
    {
        if ((run.lanes & (1 << v)) == 0 || ! (run.frequency[v] > 0.0f))
            continue;
        for (int f = 0; f < numFields; ++f)
        {
            float phase = run.startPhases[f][v];
            for (int k = 0; k < run.position; ++k)
            {
                const float x = phase + run.steps[f][v];
                phase = x - std::floor (x);
            }
            phases[f * stride + v] = phase;
        }
    }
    run.position = run.count = 0;
}
