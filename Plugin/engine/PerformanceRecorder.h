// Take recorder: the eight mixer stems and the mix to WAV files on its own writer thread, the
// collision and bass notes to MIDI files. The audio thread only pushes into two lock-free rings.
#pragma once

#include <JuceHeader.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/ZeroedAllocator.h"

class PerformanceRecorder : private juce::Thread
{
public:
    static constexpr int numFiles = 9;
    static constexpr int frameFloats = 2 * numFiles;   // stems 1-8 left/right, then the mix
    static constexpr uint64_t audioRingFrames = 262144; // about 5.5 s at 48 kHz
    static constexpr uint64_t noteRingSize = 8192;
    static constexpr int chunkFrames = 4096;            // frames per writer per pass
    // How often the writer thread rewrites the WAV headers, so a crash leaves readable stems.
    static constexpr int headerRefreshMilliseconds = 2000;

    struct Note
    {
        uint64_t time = 0;     // take frame index of the event
        int source = 0;        // 0 collision instrument, 1 bass
        int note = 0;          // MIDI note
        float velocity = 0.0f; // 0..1; 0 is a note-off
    };

    static const char* const names[numFiles];

    PerformanceRecorder();
    ~PerformanceRecorder() override;

    // Message thread. start finishes any open take first; false when the folder or a file could
    // not be made (then nothing stays open).
    bool start (double sampleRate, double bpm);
    void finish();
    juce::String exportTo (const juce::File& destination);
    void saveMidi();

    // Audio thread, single producer; never blocks. A full ring drops the item and marks the take failed.
    void pushNote (int source, int note, float velocity) noexcept
    {
        if (! running.load (std::memory_order_acquire))
            return;
        const uint64_t write = noteWritePos.load (std::memory_order_relaxed);
        if (diskError.load (std::memory_order_relaxed)
            || write - noteReadPos.load (std::memory_order_acquire) >= noteRingSize)
        {
            diskError = true;
            return;
        }
        noteRing[write % noteRingSize] = { framesWritten.load (std::memory_order_relaxed), source, note, velocity };
        noteWritePos.store (write + 1, std::memory_order_release);
    }

    void pushFrame (const float (&frame)[frameFloats]) noexcept
    {
        if (! running.load (std::memory_order_acquire))
            return;
        const uint64_t write = audioWritePos.load (std::memory_order_relaxed);
        const uint64_t pending = write - audioReadPos.load (std::memory_order_acquire);
        if (diskError.load (std::memory_order_relaxed) || pending >= audioRingFrames)
        {
            diskError = true;
            return;
        }
        ringHighWater = std::max (ringHighWater, pending + 1);
        std::copy (std::begin (frame), std::end (frame), audioRing.data() + (write % audioRingFrames) * frameFloats);
        audioWritePos.store (write + 1, std::memory_order_release);
        framesWritten.store (write + 1, std::memory_order_relaxed);
    }

    // Tests hold the writer to see what a disk that falls behind does to the take.
    void holdWriter (bool hold) noexcept { writerHeld = hold; }

    std::atomic<bool> running { false };
    std::atomic<bool> diskError { false };
    std::atomic<uint64_t> framesWritten { 0 };
    std::unique_ptr<Note[]> noteRing;
    std::vector<Note> notes;
    std::atomic<uint64_t> audioWritePos { 0 }, audioReadPos { 0 };
    std::atomic<uint64_t> noteWritePos { 0 }, noteReadPos { 0 };
    // A processor that never records never touches it; start makes it resident before the
    // audio thread writes.
    std::vector<float, ZeroedAllocator<float>> audioRing;
    std::array<std::unique_ptr<juce::AudioFormatWriter>, numFiles> writers;
    double sampleRate = 48000.0;
    double bpm = 72.0;
    juce::File takeFolder;

    // Measurements of the current or last take: the fullest the audio ring was (audio thread);
    // the frames the writer thread wrote, the seconds it spent writing them and its longest pass.
    uint64_t ringHighWater = 0;
    std::atomic<uint64_t> writerFrames { 0 };
    std::atomic<double> writerSeconds { 0.0 }, writerLongestPass { 0.0 };

private:
    void run() override;
    bool ringsHoldData() const noexcept;
    void writeChunk (float* scratch, uint64_t first, uint64_t frames);
    void refreshHeaders();
    bool closeWriters();

    // The writers' streams, for their error status; each is owned by its writer.
    std::array<juce::FileOutputStream*, numFiles> streams {};
    bool takeOpen = false;
    bool ringResident = false;
    std::atomic<bool> writerHeld { false };

    JUCE_DECLARE_NON_COPYABLE (PerformanceRecorder)
};
