// Take recorder: stems and mix to WAV on its own writer thread.
#pragma once

#include <atomic>
#include <cstdint>

class PerformanceRecorder
{
public:
    PerformanceRecorder() = default;
    ~PerformanceRecorder() { finish(); }

    // Ends any take: stops the writer and closes the files. Idle until takes exist.
    void finish() { running = false; }

    std::atomic<bool> running { false };
    std::atomic<bool> diskError { false };
    std::atomic<uint64_t> framesWritten { 0 };
};
