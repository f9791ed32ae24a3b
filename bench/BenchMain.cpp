// Benchmark runner: orvel_bench [substring filter ...]
#include "Bench.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

namespace
{
struct Entry { std::string name; BenchCase body; };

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

int registerBench (const char* name, BenchCase body)
{
    registry().push_back ({ name, std::move (body) });
    return (int) registry().size();
}

BenchLine timeBlocks (const std::string& name, double sampleRate, int blockSize, double seconds,
                      const std::function<void (int)>& renderBlock)
{
    const auto totalSamples = (long long) (seconds * sampleRate);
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

int main (int argc, char** argv)
{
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
