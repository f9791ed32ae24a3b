// Benchmark runner.
//   orvel_bench [substring filter ...]   every case whose name holds one of the filters (all without)
//   orvel_bench --list                   the case names
//   orvel_bench --counted NAME           the function a cost run of case NAME counts
//   orvel_bench --case NAME [--warmup S] [--seconds S]
//                                        exactly case NAME; renders S seconds uncounted first, then
//                                        S seconds measured, and reports how many samples it measured
#include "Bench.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
 #include <valgrind/callgrind.h>
 #define ORVEL_ZERO_COUNTS() CALLGRIND_ZERO_STATS
#else
 #define ORVEL_ZERO_COUNTS() ((void) 0)
#endif

namespace
{
struct Entry { std::string name; BenchCase body; std::string counted; };

// What a cost run asks of the cases; zeros keep each case's own length and no warm-up.
struct CostRun
{
    double warmupSeconds = 0;
    double seconds = 0;
    long long measuredSamples = 0;
    long long measuredCalls = 0;
};
CostRun costRun;

std::vector<Entry>& registry()
{
    static std::vector<Entry> entries;
    return entries;
}

double threadCpuSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + (double) ts.tv_nsec * 1e-9;
}
}

namespace
{
struct Fingerprint
{
    const bool enabled = std::getenv ("ORVEL_FINGERPRINT") != nullptr;
    uint64_t hash = 0xcbf29ce484222325ull;   // FNV-1a
    ~Fingerprint()
    {
        if (enabled)
            std::fprintf (stderr, "output fingerprint %016llx\n", (unsigned long long) hash);
    }
};
Fingerprint fingerprint;
}

void addToFingerprint (const float* const* channels, int numChannels, int numSamples)
{
    if (! fingerprint.enabled)
        return;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* bytes = reinterpret_cast<const unsigned char*> (channels[ch]);
        for (size_t i = 0; i < (size_t) numSamples * sizeof (float); ++i)
            fingerprint.hash = (fingerprint.hash ^ bytes[i]) * 0x100000001b3ull;
    }
}

void addMeasuredCalls (long long calls) { costRun.measuredCalls += calls; }

int registerBench (const char* name, BenchCase body, const char* counted)
{
    registry().push_back ({ name, std::move (body), counted });
    return (int) registry().size();
}

BenchLine timeBlocks (const std::string& name, double sampleRate, int blockSize, double seconds,
                      const std::function<void (int)>& renderBlock)
{
    // The warm-up brings tails, grain pools and glides to their steady state; under callgrind
    // the counts restart after it, so only the measured part is counted.
    for (auto left = (long long) (costRun.warmupSeconds * sampleRate); left > 0;)
    {
        const int n = (int) std::min<long long> (blockSize, left);
        renderBlock (n);
        left -= n;
    }
    ORVEL_ZERO_COUNTS();

    if (costRun.seconds > 0)
        seconds = costRun.seconds;
    const auto totalSamples = (long long) (seconds * sampleRate);
    costRun.measuredSamples += totalSamples;
    std::vector<double> blockTimes;
    blockTimes.reserve ((size_t) (totalSamples / std::max (blockSize, 1) + 1));

    // The thread CPU clock is slow to read in some VMs (microseconds), so it brackets the whole
    // run for the real-time factor; blocks are timed with the cheap monotonic clock.
    const double cpuStart = threadCpuSeconds();
    for (long long done = 0; done < totalSamples;)
    {
        const int n = (int) std::min<long long> (blockSize, totalSamples - done);
        const auto start = std::chrono::steady_clock::now();
        renderBlock (n);
        blockTimes.push_back (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
        done += n;
    }
    const double total = threadCpuSeconds() - cpuStart;

    BenchLine line;
    line.name = name;
    line.realTimeFactor = total > 0 ? seconds / total : 0;
    if (! blockTimes.empty())
    {
        auto sorted = blockTimes;
        std::nth_element (sorted.begin(), sorted.begin() + (long) sorted.size() / 2, sorted.end());
        line.medianBlockMicros = sorted[sorted.size() / 2] * 1e6;
        line.maxBlockMicros = *std::max_element (blockTimes.begin(), blockTimes.end()) * 1e6;
    }
    return line;
}

double cpuSecondsOf (const std::function<void()>& body)
{
    const double start = threadCpuSeconds();
    body();
    return threadCpuSeconds() - start;
}

void printLine (const BenchLine& line)
{
    std::printf ("%-48s realtime x%9.1f   block median %9.2f us   max %9.2f us\n",
                 line.name.c_str(), line.realTimeFactor, line.medianBlockMicros, line.maxBlockMicros);
    std::fflush (stdout);
}

void printNote (const std::string& name, const std::string& text)
{
    std::printf ("%-48s %s\n", name.c_str(), text.c_str());
    std::fflush (stdout);
}

namespace
{
const Entry* findCase (const char* name)
{
    for (auto& entry : registry())
        if (entry.name == name)
            return &entry;
    std::fprintf (stderr, "no benchmark case is named \"%s\" (orvel_bench --list shows them)\n", name);
    return nullptr;
}

int runOne (int argc, char** argv)
{
    const char* name = nullptr;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp (argv[i], "--case") == 0)
            name = argv[i + 1];
        else if (std::strcmp (argv[i], "--warmup") == 0)
            costRun.warmupSeconds = std::atof (argv[i + 1]);
        else if (std::strcmp (argv[i], "--seconds") == 0)
            costRun.seconds = std::atof (argv[i + 1]);
        else
            return std::fprintf (stderr, "unknown option %s\n", argv[i]), 2;
    }
    const auto* entry = name != nullptr ? findCase (name) : nullptr;
    if (entry == nullptr)
        return 1;
    entry->body();
    printNote (entry->name, "samples measured: " + std::to_string (costRun.measuredSamples));
    if (costRun.measuredCalls > 0)
        printNote (entry->name, "calls measured: " + std::to_string (costRun.measuredCalls));
    return 0;
}
}

int main (int argc, char** argv)
{
    if (argc == 2 && std::strcmp (argv[1], "--list") == 0)
    {
        for (auto& entry : registry())
            std::printf ("%s\n", entry.name.c_str());
        return 0;
    }
    if (argc == 3 && std::strcmp (argv[1], "--counted") == 0)
    {
        const auto* entry = findCase (argv[2]);
        if (entry != nullptr)
            std::printf ("%s\n", entry->counted.c_str());
        return entry != nullptr ? 0 : 1;
    }
    if (argc > 1 && std::strncmp (argv[1], "--", 2) == 0)
        return runOne (argc, argv);

    int ran = 0;
    for (auto& entry : registry())
    {
        bool wanted = argc < 2;
        for (int i = 1; i < argc; ++i)
            wanted = wanted || entry.name.find (argv[i]) != std::string::npos;
        if (! wanted)
            continue;
        entry.body();
        ++ran;
    }
    if (ran == 0)
        std::fprintf (stderr, "no benchmark matched\n");
    return ran > 0 ? 0 : 1;
}
