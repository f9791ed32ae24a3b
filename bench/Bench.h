// Tiny benchmark registry: each case prints one line with its real-time factor.
#pragma once

#include <functional>
#include <string>

struct BenchLine
{
    std::string name;
    double realTimeFactor = 0;   // seconds of audio rendered per CPU second
    double medianBlockMicros = 0;
    double maxBlockMicros = 0;
};

using BenchCase = std::function<void()>;

// Registers a case at static-initialisation time; returns a dummy for the registrar idiom.
// `counted` names the function whose instructions a cost run counts (a callgrind
// --toggle-collect pattern): the processor's callback unless the case times an engine alone.
int registerBench (const char* name, BenchCase body, const char* counted = "OrvelProcessor::processBlock*");

// Renders `seconds` of audio in blocks of `blockSize` by calling renderBlock(numSamples)
// and measures thread CPU time per block. A cost run (orvel_bench --case with --warmup or
// --seconds) renders the warm-up first, uncounted, and may shorten the measured part.
BenchLine timeBlocks (const std::string& name, double sampleRate, int blockSize, double seconds,
                      const std::function<void (int numSamples)>& renderBlock);

// Cases that measure calls rather than audio (interface paints, timer ticks) report how many
// calls they measured, so that a cost run divides by calls.
void addMeasuredCalls (long long calls);

// Times one call of `body` in CPU seconds, for non-audio work (e.g. synthesis on the message thread).
double cpuSecondsOf (const std::function<void()>& body);

// With ORVEL_FINGERPRINT set, the processor cases hash every output sample they render and print
// the hash at exit: two builds that render the same bits print the same value, a quick check
// that a restructured loop kept the sound.
void addToFingerprint (const float* const* channels, int numChannels, int numSamples);

void printLine (const BenchLine& line);
void printNote (const std::string& name, const std::string& text);

#define ORVEL_BENCH_CONCAT2(a, b) a##b
#define ORVEL_BENCH_CONCAT(a, b) ORVEL_BENCH_CONCAT2 (a, b)
#define BENCH_CASE(name) \
    static void ORVEL_BENCH_CONCAT (benchBody_, __LINE__)(); \
    static int ORVEL_BENCH_CONCAT (benchReg_, __LINE__) = registerBench (name, ORVEL_BENCH_CONCAT (benchBody_, __LINE__)); \
    static void ORVEL_BENCH_CONCAT (benchBody_, __LINE__)()
// A case that times one engine outside the processor; cost runs count `counted` instead.
#define BENCH_ENGINE_CASE(name, counted) \
    static void ORVEL_BENCH_CONCAT (benchBody_, __LINE__)(); \
    static int ORVEL_BENCH_CONCAT (benchReg_, __LINE__) = registerBench (name, ORVEL_BENCH_CONCAT (benchBody_, __LINE__), counted); \
    static void ORVEL_BENCH_CONCAT (benchBody_, __LINE__)()
