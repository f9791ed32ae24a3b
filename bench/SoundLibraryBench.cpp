// Factory source synthesis: runs on the message thread at every preset load,
// tile click and preview, so each source must come back quickly.
#include "Bench.h"
#include "content/SoundLibrary.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

BENCH_CASE ("SoundLibrary generate, every source")
{
    struct Timing { int index; double seconds; };
    std::vector<Timing> timings;
    double audioSeconds = 0;

    // Best of three calls per source: a shared machine only ever adds time.
    for (int index = 0; index < SoundLibrary::numSources; ++index)
    {
        size_t frames = 0;
        double best = 1e9;
        for (int run = 0; run < 3; ++run)
            best = std::min (best, cpuSecondsOf ([&] { frames = SoundLibrary::generate (index).first.size(); }));
        timings.push_back ({ index, best });
        audioSeconds += (double) frames / SoundLibrary::sampleRate;
    }

    std::vector<double> seconds;
    for (const auto& t : timings)
        seconds.push_back (t.seconds);
    const double total = std::accumulate (seconds.begin(), seconds.end(), 0.0);
    std::nth_element (seconds.begin(), seconds.begin() + (long) seconds.size() / 2, seconds.end());

    // One "block" is one whole source here.
    BenchLine line;
    line.name = "SoundLibrary generate (per source)";
    line.realTimeFactor = total > 0 ? audioSeconds / total : 0;
    line.medianBlockMicros = seconds[seconds.size() / 2] * 1e6;
    line.maxBlockMicros = std::max_element (timings.begin(), timings.end(),
                                            [] (const Timing& a, const Timing& b) { return a.seconds < b.seconds; })->seconds * 1e6;
    printLine (line);

    char text[160];
    std::snprintf (text, sizeof (text), "all 96 sources %.2f s CPU (target under 5 s)", total);
    printNote ("SoundLibrary generate", text);

    std::sort (timings.begin(), timings.end(), [] (const Timing& a, const Timing& b) { return a.seconds > b.seconds; });
    for (size_t k = 0; k < 5; ++k)
    {
        std::snprintf (text, sizeof (text), "slowest %zu: source %d \"%s\" %.1f ms (target under 100 ms)", k + 1,
                       timings[k].index, SoundLibrary::sourceName (timings[k].index), timings[k].seconds * 1e3);
        printNote ("SoundLibrary generate", text);
    }
}
