// Factory source library: catalogue tables and the 96 synthesised sources.
#include "content/SoundLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#if defined(__SSE__) || defined(__x86_64__)
 #include <xmmintrin.h>
#endif

namespace
{
// Seconds and hertz are turned into frames with this rate throughout, so the two source lengths
// tested below, 576000 and 1152000 frames, are 12 s and 24 s.
constexpr double rate = 48000.0;
// Frequency of note 48. Other notes are derived from it by c3 * 2^((note - 48) / 12), so note 60
// doubles it and note 36 halves it.
constexpr double c3 = 130.8128;

// The catalogue's side column: sources whose stereo side signal is noise.
bool catalogueSaysNoiseSide (int index)
{
    // A copy of the catalogue kept apart from the library, so the two can be checked against each
    // other. An index left out means a tone side. A source whose side changes must be changed here
    // too.
    static const std::set<int> noise {
        4, 8, 11, 24, 25, 26, 27, 28, 29, 30, 31,
        48, 49, 50, 52, 54, 55, 56, 57, 59,
        60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71,
        76, 77, 78, 79, 80, 81, 82, 83
    };
    return noise.count (index) > 0;
}

std::vector<float> midOf (const std::pair<std::vector<float>, std::vector<float>>& s)
{
    // The length comes from the left channel alone, so the right one must be at least as long.
    // With the halving, left is mid + side and right is mid - side.
    std::vector<float> mid (s.first.size());
    for (size_t i = 0; i < mid.size(); ++i)
        mid[i] = 0.5f * (s.first[i] + s.second[i]);
    return mid;
}

std::vector<float> sideOf (const std::pair<std::vector<float>, std::vector<float>>& s)
{
    std::vector<float> side (s.first.size());
    for (size_t i = 0; i < side.size(); ++i)
        side[i] = 0.5f * (s.first[i] - s.second[i]);
    return side;
}

// The span is half-open and must lie inside the vector. An empty one gives 0, because the divisor
// is never below 1.
double rms (const std::vector<float>& x, size_t begin, size_t end)
{
    double sum = 0;
    for (size_t i = begin; i < end; ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / (double) std::max<size_t> (end - begin, 1));
}

float peakOf (const std::vector<float>& x)
{
    float p = 0;
    // std::max keeps p when v is NaN, so a NaN leaves no trace in the peak. Finiteness has to be
    // asserted separately, before the peaks are judged.
    for (float v : x)
        p = std::max (p, std::fabs (v));
    return p;
}

long zeroCrossings (const std::vector<float>& x, size_t begin, size_t end)
{
    long count = 0;
    // Starting one past begin keeps both frames of each pair inside the span. Zero counts as
    // positive, so -1, 0, 1 is one crossing and not two; a sine gives two per period.
    for (size_t i = begin + 1; i < end; ++i)
        if ((x[i - 1] < 0) != (x[i] < 0))
            ++count;
    return count;
}

// Power of one frequency over a span (Goertzel), normalised by the span length.
double powerAt (const std::vector<float>& x, size_t begin, size_t end, double hz)
{
    const double k = 2.0 * std::cos (2.0 * M_PI * hz / rate);
    double s1 = 0, s2 = 0;
    for (size_t i = begin; i < end; ++i)
    {
        const double s0 = (double) x[i] + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double n = (double) (end - begin);
    // A sine of amplitude A at hz gives about A * A / 4 whatever the span's length, which is half
    // its mean square. The span must not be empty.
    return (s1 * s1 + s2 * s2 - k * s1 * s2) / (n * n);
}

// Share of a span's energy that passes a second-order 200 Hz low-pass.
double lowBandShare (const std::vector<float>& x, size_t begin, size_t end)
{
    // The damping term uses a Q of sqrt(0.5), which gives a Butterworth response: flat below 200
    // Hz, without a resonant bump that would inflate the share.
    const double w = 2.0 * M_PI * 200.0 / rate, alpha = std::sin (w) / (2.0 * std::sqrt (0.5)), cw = std::cos (w);
    const double a0 = 1 + alpha, b0 = (1 - cw) / 2 / a0, b1 = (1 - cw) / a0, b2 = b0;
    const double a1 = -2 * cw / a0, a2 = (1 - alpha) / a0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0, low = 0, all = 0;
    for (size_t i = begin; i < end; ++i)
    {
        const double in = x[i];
        const double y = b0 * in + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1; x1 = in; y2 = y1; y1 = y;
        // The filter runs from the first frame, but both sums start 4800 frames (0.1 s) later, so
        // they cover the same frames. A span of 4800 frames or fewer would leave 0 / 0.
        if (i >= begin + 4800)   // skip the filter's settling
        {
            low += y * y;
            all += in * in;
        }
    }
    return low / all;
}

bool sameBytes (const std::pair<std::vector<float>, std::vector<float>>& x,
                const std::pair<std::vector<float>, std::vector<float>>& y)
{
    // The sizes are compared first, so memcmp cannot read past the shorter vector. Comparing bits
    // is stricter than comparing floats: 0.0 and -0.0 count as different.
    return x.first.size() == y.first.size() && x.second.size() == y.second.size()
        && std::memcmp (x.first.data(), y.first.data(), x.first.size() * sizeof (float)) == 0
        && std::memcmp (x.second.data(), y.second.data(), x.second.size() * sizeof (float)) == 0;
}
} // namespace

//==============================================================================
class FactorySource : public ::testing::TestWithParam<int> {};

TEST_P (FactorySource, IsFadedNormalisedAndCarriesMidAndSide)
{
    const int index = GetParam();
    const auto source = SoundLibrary::generate (index);
    const auto& left = source.first;
    const auto& right = source.second;

    // Sources from index 72 on are twice as long.
    const size_t frames = index >= 72 ? 1152000u : 576000u;
    ASSERT_EQ (left.size(), frames);
    ASSERT_EQ (right.size(), frames);

    for (size_t i = 0; i < frames; ++i)
        ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i])) << "frame " << i;

    EXPECT_EQ (left.front(), 0.0f);
    EXPECT_EQ (right.front(), 0.0f);
    EXPECT_EQ (left.back(), 0.0f);
    EXPECT_EQ (right.back(), 0.0f);

    // The loudest sample of either channel is 0.62; the other channel may stay just below.
    const float peakLeft = peakOf (left), peakRight = peakOf (right);
    // Only the louder channel has to reach 0.62, so the larger of the two peaks is tested. The
    // smaller one has a floor of 0.45, which rules out a source that sits almost wholly on one
    // side.
    EXPECT_NEAR (std::max (peakLeft, peakRight), 0.62f, 1e-6f);
    EXPECT_LE (std::min (peakLeft, peakRight), 0.62f + 1e-6f);
    EXPECT_GT (std::min (peakLeft, peakRight), 0.45f);

    // Checking one channel alone passes on a silent recipe, because the side
    // signal by itself also normalises to 0.62: the recipe must carry the peak.
    const auto mid = midOf (source);
    const auto side = sideOf (source);
    // If the recipe were silent, left would equal side and right its negative: both channels would
    // still peak at 0.62, but mid would be 0.
    EXPECT_GT (peakOf (mid), 0.35f);
    EXPECT_GT (rms (mid, 0, frames), 0.01);
    EXPECT_GT (rms (side, 0, frames), 0.002);

    // Side signal: white noise crosses zero about every other frame; a tone side is
    // C3 moved to the loaded sample note, detuned by 1.001.
    const size_t begin = 2400, end = frames - 2400;
    const double crossingsPerSecond = (double) zeroCrossings (side, begin, end) * rate / (double) (end - begin);
    if (catalogueSaysNoiseSide (index))
    {
        EXPECT_TRUE (SoundLibrary::hasNoiseSide (index));
        // Dividing by the rate turns this back into crossings per frame, so 0.45 to 0.55 passes.
        EXPECT_NEAR (crossingsPerSecond / rate, 0.5, 0.05);
    }
    else
    {
        EXPECT_FALSE (SoundLibrary::hasNoiseSide (index));
        const double hz = c3 * std::pow (2.0, (SoundLibrary::sampleNote (index) - 48) / 12.0) * 1.001;
        // Two crossings per period, within half a percent. For note 48, hz is 130.94, so about
        // 261.9 crossings per second are expected, give or take 1.3.
        EXPECT_NEAR (crossingsPerSecond, 2.0 * hz, 0.01 * hz);
    }
}

// The range excludes its end, so the last index is numSources - 1. Each source is a test of its
// own, and a fatal assertion stops only that source.
INSTANTIATE_TEST_SUITE_P (AllFactorySources, FactorySource, ::testing::Range (0, SoundLibrary::numSources));

//==============================================================================
TEST (SoundLibrary, SameIndexGivesIdenticalBytes)
{
    // Sources 30 and 50 have noise sides, so their noise must repeat exactly from one call to the
    // next.
    for (int index : { 0, 3, 30, 50, 86, 95 })
        EXPECT_TRUE (sameBytes (SoundLibrary::generate (index), SoundLibrary::generate (index))) << index;
}

TEST (SoundLibrary, CallersFloatingPointModeDoesNotChangeTheSound)
{
    // A caller that left another rounding mode or flush-to-zero on (as audio code
    // does) must still get the same source.
    for (int index : { 1, 30, 50, 86 })
    {
#if defined(__SSE__) || defined(__x86_64__)
        const unsigned csrBefore = _mm_getcsr();
        const auto expected = SoundLibrary::generate (index);
        // The whole register is compared, including the sticky exception flags that arithmetic may
        // raise, not only the mode bits.
        EXPECT_EQ (_mm_getcsr(), csrBefore) << "generate leaves the caller's mode as it was";
#else
        const auto expected = SoundLibrary::generate (index);
#endif

        const int oldRounding = std::fegetround();
        std::fesetround (FE_UPWARD);
#if defined(__SSE__) || defined(__x86_64__)
        // Read after the rounding change, so this value already holds upward rounding. The
        // restores below therefore run in reverse: this register first, then fesetround. The other
        // way round, upward rounding would come back and leak into later tests.
        const unsigned oldCsr = _mm_getcsr();
        _mm_setcsr (oldCsr | 0x8040u);   // flush-to-zero and denormals-are-zero
#endif
        const auto underOtherMode = SoundLibrary::generate (index);
        // Sampled before anything is restored, since the check further down would otherwise see
        // the test's own clean-up.
        const int roundingAfter = std::fegetround();
#if defined(__SSE__) || defined(__x86_64__)
        EXPECT_EQ (_mm_getcsr() & 0x8040u, 0x8040u) << "the caller's mode is put back";
        _mm_setcsr (oldCsr);
#endif
        std::fesetround (oldRounding);

        EXPECT_EQ (roundingAfter, FE_UPWARD);
        EXPECT_TRUE (sameBytes (expected, underOtherMode)) << index;
    }
}

TEST (SoundLibrary, OutOfRangeIndicesClampTheRecipeButNotTheLength)
{
    // sameBytes compares lengths too, so -3 must give the 576000 frames of source 0 and 200 the
    // 1152000 frames of source 95.
    EXPECT_TRUE (sameBytes (SoundLibrary::generate (-3), SoundLibrary::generate (0)));
    EXPECT_TRUE (sameBytes (SoundLibrary::generate (200), SoundLibrary::generate (95)));
    EXPECT_EQ (SoundLibrary::lengthInFrames (71), 576000);
    EXPECT_EQ (SoundLibrary::lengthInFrames (72), 1152000);
}

TEST (SoundLibrary, StruckSourcesRestartAtTheirRepeatTime)
{
    struct Case { int index; double seconds; };
    for (const auto& c : { Case { 54, 0.73 }, Case { 49, 0.47 }, Case { 58, 0.67 }, Case { 23, 0.75 },
                           Case { 20, 1.0 }, Case { 10, 1.5 }, Case { 7, 2.0 } })
    {
        // The mid signal is used because a steady side signal would fill the quiet gaps between
        // strikes.
        const auto mid = midOf (SoundLibrary::generate (c.index));
        int strikes = 0;
        // Counting starts at 1 because the strike at time 0 has no audio before it to compare
        // with.
        for (int k = 1;; ++k)
        {
            const auto onset = (size_t) std::lround (k * c.seconds * rate);
            // Stops when less than a second follows the onset. At 0.73 s a strike falls every
            // 35040 frames, so a 576000-frame source gives 15 of them.
            if (onset + rate > (double) mid.size())
                break;
            // float time puts the restart within a frame of the exact position
            const double before = rms (mid, onset - 484, onset - 4);
            const double after = rms (mid, onset + 2, onset + 482);
            // A level that merely stepped up and stayed would pass the first check. Measuring 10
            // ms halfway to the next strike shows that the sound also dies away.
            const double halfway = rms (mid, onset + (size_t) (0.5 * c.seconds * rate),
                                        onset + (size_t) (0.5 * c.seconds * rate) + 480);
            EXPECT_GT (after, 5.0 * before) << "source " << c.index << " strike " << k;
            EXPECT_GT (after, 2.0 * halfway) << "source " << c.index << " strike " << k;
            ++strikes;
        }
        // Guards against a loop that ends early and checks almost nothing; the slowest case, 2 s,
        // reaches 5.
        EXPECT_GE (strikes, 4) << c.index;
    }
}

TEST (SoundLibrary, PitchedSourcesSoundAtTheirSampleNote)
{
    // The recipe's fundamental must agree with the note the loader announces.
    for (int index : { 0, 13, 15, 18, 22, 23, 35, 41, 42, 47, 89, 94 })
    {
        const auto mid = midOf (SoundLibrary::generate (index));
        const double hz = c3 * std::pow (2.0, (SoundLibrary::sampleNote (index) - 48) / 12.0);
        // Ten seconds starting at 0.5 s, which fits the shorter sources too. A span this long
        // resolves about 0.1 Hz, so a slightly mistuned fundamental loses most of its power here.
        const size_t begin = 24000, end = begin + 480000;
        const double atNote = powerAt (mid, begin, end, hz);
        const double meanSquare = rms (mid, begin, end) * rms (mid, begin, end);
        EXPECT_GT (atNote, 0.01 * meanSquare) << index;   // a pure sine gives 0.5
        // Power an octave below would mean the announced note is an octave too high. The next two
        // checks do the same for a fourth below and a semitone above.
        EXPECT_GT (atNote, 10.0 * powerAt (mid, begin, end, hz / 2)) << index;
        EXPECT_GT (atNote, 10.0 * powerAt (mid, begin, end, hz * 0.75)) << index;
        EXPECT_GT (atNote, 10.0 * powerAt (mid, begin, end, hz * std::pow (2.0, 1.0 / 12.0))) << index;
    }
}

TEST (SoundLibrary, RoomRumbleLivesInTheLowBand)
{
    const auto rumble = midOf (SoundLibrary::generate (25));
    const auto snow = midOf (SoundLibrary::generate (24));
    EXPECT_GT (lowBandShare (rumble, 24000, rumble.size() - 24000), 0.8);
    // The contrast shows that the measure separates sources, rather than giving a high share to
    // any input.
    EXPECT_LT (lowBandShare (snow, 24000, snow.size() - 24000), 0.05);
}

TEST (SoundLibrary, ResonantDustSwellsOncePerCycle)
{
    const auto mid = midOf (SoundLibrary::generate (91));
    // 302400 frames. For k = 1 the quiet point is frame 302400 and the loud one 453600, each
    // measured over 10 ms centred on it; the quiet one must be at least 40 dB lower.
    const double period = 6.3 * rate;
    for (int k = 1; k <= 2; ++k)
    {
        const auto start = (size_t) std::lround (k * period);
        const auto middle = (size_t) std::lround ((k + 0.5) * period);
        EXPECT_LT (rms (mid, start - 240, start + 240), 0.01 * rms (mid, middle - 240, middle + 240)) << k;
    }
}

//==============================================================================
TEST (SoundLibrary, CatalogueNamesLineUp)
{
    EXPECT_STREQ (SoundLibrary::sourceBanks[0], "Originals");
    EXPECT_STREQ (SoundLibrary::sourceBanks[7], "Resonant cinema");
    EXPECT_STREQ (SoundLibrary::sourceName (0), "Felt Horizon");
    EXPECT_STREQ (SoundLibrary::sourceCaption (35), "Brass swell");
    EXPECT_STREQ (SoundLibrary::sourceName (36), "Cassette Velsor");
    EXPECT_STREQ (SoundLibrary::sourceName (95), "Distant Bloom");
    EXPECT_STREQ (SoundLibrary::sourceCaption (95), "Granular veil / slow harmonic bloom");
    EXPECT_EQ (SoundLibrary::factorySampleName (0), "Felt Horizon / factory");

    std::set<std::string> names;
    for (int i = 0; i < SoundLibrary::numSources; ++i)
    {
        EXPECT_GT (std::strlen (SoundLibrary::sourceCaption (i)), 0u) << i;
        names.insert (SoundLibrary::sourceName (i));
    }
    // The set merges equal names, so a duplicate makes it smaller than the number of sources.
    EXPECT_EQ (names.size(), (size_t) SoundLibrary::numSources);
}

TEST (SoundLibrary, SampleNoteFollowsTheRootNote)
{
    struct Case { int index; int note; };
    // The last two cases lie outside the catalogue on either side and must give the default note,
    // 48.
    for (const auto& c : { Case { 0, 48 }, Case { 13, 24 }, Case { 15, 60 }, Case { 18, 60 }, Case { 22, 36 },
                           Case { 23, 36 }, Case { 35, 36 }, Case { 34, 48 }, Case { 41, 60 }, Case { 42, 36 },
                           Case { 48, 48 }, Case { 63, 48 }, Case { 89, 36 }, Case { 94, 36 }, Case { 95, 48 },
                           Case { -1, 48 }, Case { 96, 48 } })
        EXPECT_EQ (SoundLibrary::sampleNote (c.index), c.note) << c.index;

    // Unpitched expansion sources store root note 0; pitched ones the note they load with.
    for (int i = SoundLibrary::numCoreSources; i < SoundLibrary::numSources; ++i)
    {
        // The expansion table starts at 0, so the number of core sources is subtracted from the
        // source index.
        const int root = SoundLibrary::expansion[i - SoundLibrary::numCoreSources].rootNote;
        // Tested in both directions: a root of 0 requires a noise side, and any other root
        // requires a tone side.
        EXPECT_EQ (root == 0, catalogueSaysNoiseSide (i)) << i;
    }
}
