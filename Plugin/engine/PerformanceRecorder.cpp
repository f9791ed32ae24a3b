// Take recorder: opening a take's folder and files, the writer thread, closing, MIDI files, export.
#include "engine/PerformanceRecorder.h"

#include "content/OrvelFiles.h"

#include <algorithm>
#include <chrono>
#include <cmath>

const char* const PerformanceRecorder::names[numFiles] = {
    "01 Grains.wav", "02 Asterism.wav", "03 Pad.wav", "04 Atmosphere.wav", "05 Input.wav",
    "06 FX Return.wav", "07 Bass.wav", "08 Drums.wav", "Mix.wav",
};

namespace
{
constexpr int streamBufferBytes = 32768;
constexpr int ticksPerQuarterNote = 960;
constexpr double collisionNoteSeconds = 0.2;

juce::File takesRoot()
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory).getChildFile ("Orvel Grains/Takes");
}

// A write that runs into a full disk may store only part of its bytes and still count as done
// by the stream, so every file is measured once it is closed.
bool copyWhole (const juce::File& source, const juce::File& target)
{
    const auto size = source.getSize();
    {
        juce::FileInputStream in (source);
        juce::FileOutputStream out (target);
        if (! in.openedOk() || ! out.openedOk() || out.writeFromInputStream (in, -1) != size)
            return false;
    }
    return target.getSize() == size;
}

// Copies the take's files (a take holds no folders) into `target`, made anew.
bool copyTake (const juce::File& take, const juce::File& target)
{
    if (! target.createDirectory())
        return false;
    for (const auto& file : take.findChildFiles (juce::File::findFiles, false))
        if (! copyWhole (file, target.getChildFile (file.getFileName())))
            return false;
    return true;
}
}

PerformanceRecorder::PerformanceRecorder()
    : juce::Thread ("Orvel Grains take writer"),
      noteRing (new Note[noteRingSize]()),
      audioRing (audioRingFrames * frameFloats)
{
}

PerformanceRecorder::~PerformanceRecorder()
{
    finish();
}

//==============================================================================
bool PerformanceRecorder::start (double rate, double tempo)
{
    finish();

    sampleRate = rate;
    bpm = tempo;
    framesWritten = 0;
    audioWritePos = 0;
    audioReadPos = 0;
    noteWritePos = 0;
    noteReadPos = 0;
    diskError = false;
    notes.clear();
    ringHighWater = 0;
    writerFrames = 0;
    writerSeconds = 0.0;
    writerLongestPass = 0.0;
    if (! ringResident)
    {
        makeResident (audioRing);
        ringResident = true;
    }

    const auto name = juce::Time::getCurrentTime().formatted ("Take %Y-%m-%d %H-%M-%S");
    const auto folder = takesRoot().getNonexistentChildFile (name, {}, false);
    if (! folder.createDirectory())
        return false;
    takeFolder = folder;
    takeOpen = true;

    for (int k = 0; k < numFiles; ++k)
    {
        auto stream = std::make_unique<juce::FileOutputStream> (folder.getChildFile (names[k]), streamBufferBytes);
        if (stream->openedOk())
            writers[(size_t) k].reset (juce::WavAudioFormat().createWriterFor (stream.get(), rate, 2, 32, {}, 0));
        if (writers[(size_t) k] == nullptr)
        {
            diskError = true;
            finish();
            return false;
        }
        streams[(size_t) k] = stream.release(); // the writer owns it now
    }

    running = true;
    startThread();
    return true;
}

void PerformanceRecorder::finish()
{
    running = false;
    if (isThreadRunning())
    {
        signalThreadShouldExit();
        notify();
        waitForThreadToExit (-1);
    }

    // A closed take stays as it is: finishing again must not rewrite its files.
    if (! takeOpen)
        return;
    takeOpen = false;

    if (! closeWriters())
        diskError = true;
    if (framesWritten.load() > 0)
        saveMidi();
}

bool PerformanceRecorder::closeWriters()
{
    bool ok = true;
    for (int k = 0; k < numFiles; ++k)
    {
        auto& writer = writers[(size_t) k];
        if (writer == nullptr)
            continue;
        // The writer's flush writes the final header and hands everything to the system; no
        // sync to the disk, which would hold the message thread for seconds after a long take.
        // A buffer that reached a full disk only in part fails silently: the closed file must
        // be as long as what was written.
        ok = writer->flush() && ! streams[(size_t) k]->getStatus().failed() && ok;
        const auto end = streams[(size_t) k]->getPosition();
        writer.reset();
        streams[(size_t) k] = nullptr;
        ok = takeFolder.getChildFile (names[k]).getSize() == end && ok;
    }
    return ok;
}

//==============================================================================
bool PerformanceRecorder::ringsHoldData() const noexcept
{
    return audioWritePos.load (std::memory_order_acquire) != audioReadPos.load (std::memory_order_relaxed)
        || noteWritePos.load (std::memory_order_acquire) != noteReadPos.load (std::memory_order_relaxed);
}

void PerformanceRecorder::run()
{
    std::vector<float> scratch ((size_t) (2 * chunkFrames));
    notes.reserve (4096);
    auto lastHeaders = juce::Time::getMillisecondCounter();
    bool headersStale = false;

    while (! threadShouldExit() || ringsHoldData())
    {
        if (writerHeld.load() && ! threadShouldExit())
        {
            wait (1);
            continue;
        }

        const auto passStarted = std::chrono::steady_clock::now();
        const uint64_t read = audioReadPos.load (std::memory_order_relaxed);
        const uint64_t available = audioWritePos.load (std::memory_order_acquire) - read;
        if (available > 0)
        {
            const uint64_t n = std::min<uint64_t> (available, (uint64_t) chunkFrames);
            writeChunk (scratch.data(), read, n);
            audioReadPos.store (read + n, std::memory_order_release);
            headersStale = true;
        }

        const uint64_t noteEnd = noteWritePos.load (std::memory_order_acquire);
        for (uint64_t p = noteReadPos.load (std::memory_order_relaxed); p < noteEnd; ++p)
            notes.push_back (noteRing[p % noteRingSize]);
        noteReadPos.store (noteEnd, std::memory_order_release);

        // Until its header is rewritten a WAV file announces no audio: refresh them now and
        // then, so a crash or a killed process leaves stems that readers open.
        const auto now = juce::Time::getMillisecondCounter();
        if (headersStale && now - lastHeaders >= (juce::uint32) headerRefreshMilliseconds)
        {
            refreshHeaders();
            headersStale = false;
            lastHeaders = now;
        }

        const double pass = std::chrono::duration<double> (std::chrono::steady_clock::now() - passStarted).count();
        writerLongestPass = std::max (writerLongestPass.load(), pass);

        if (available == 0)
            wait (10);
    }
}

void PerformanceRecorder::writeChunk (float* scratch, uint64_t first, uint64_t frames)
{
    const auto started = std::chrono::steady_clock::now();
    const float* const channels[2] = { scratch, scratch + chunkFrames };

    for (int k = 0; k < numFiles; ++k)
    {
        for (uint64_t i = 0; i < frames; ++i)
        {
            const float* frame = audioRing.data() + ((first + i) % audioRingFrames) * frameFloats;
            scratch[i] = frame[2 * k];
            scratch[chunkFrames + i] = frame[2 * k + 1];
        }
        auto* writer = writers[(size_t) k].get();
        if (writer == nullptr || ! writer->writeFromFloatArrays (channels, 2, (int) frames))
            diskError = true;
    }

    writerFrames += frames;
    writerSeconds = writerSeconds.load() + std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
}

void PerformanceRecorder::refreshHeaders()
{
    for (int k = 0; k < numFiles; ++k)
        if (auto* writer = writers[(size_t) k].get())
            if (! writer->flush() || streams[(size_t) k]->getStatus().failed())
                diskError = true;
}

//==============================================================================
void PerformanceRecorder::saveMidi()
{
    struct Track { int source; const char* name; int channel; };
    const double ticksPerSecond = bpm * ticksPerQuarterNote / 60.0;
    const double end = (double) framesWritten.load() / sampleRate;

    for (const auto& track : { Track { 0, "Asterism.mid", 1 }, Track { 1, "Bass.mid", 2 } })
    {
        juce::MidiMessageSequence sequence;
        sequence.addEvent (juce::MidiMessage::tempoMetaEvent ((int) (60000000.0 / bpm)), 0.0);

        int openNote = -1;
        for (const auto& note : notes)
        {
            if (note.source != track.source)
                continue;
            const double seconds = (double) note.time / sampleRate;
            if (note.velocity > 0.0f)
            {
                const auto velocity = (juce::uint8) juce::jlimit (0, 127, (int) std::round (127.0f * note.velocity));
                sequence.addEvent (juce::MidiMessage::noteOn (track.channel, note.note, velocity), seconds * ticksPerSecond);
                if (track.source == 0)
                    sequence.addEvent (juce::MidiMessage::noteOff (track.channel, note.note, (juce::uint8) 0),
                                       std::min (seconds + collisionNoteSeconds, end) * ticksPerSecond);
                else
                    openNote = note.note;
            }
            else
            {
                sequence.addEvent (juce::MidiMessage::noteOff (track.channel, note.note, (juce::uint8) 0), seconds * ticksPerSecond);
                if (note.note == openNote)
                    openNote = -1;
            }
        }
        // A bass note still held when the take ends stops with it.
        if (track.source == 1 && openNote >= 0)
            sequence.addEvent (juce::MidiMessage::noteOff (track.channel, openNote, (juce::uint8) 0), end * ticksPerSecond);

        juce::MidiFile file;
        file.setTicksPerQuarterNote (ticksPerQuarterNote);
        file.addTrack (sequence);
        juce::MemoryOutputStream bytes;
        file.writeTo (bytes, 0);

        // Written whole beside the target, then put in its place with one rename: an existing
        // file is replaced, or left as it was when the disk fails. No sync to the disk, which
        // after a long take would wait for all of its audio to reach the disk first.
        const auto target = takeFolder.getChildFile (track.name);
        juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
        bool ok = false;
        {
            juce::FileOutputStream stream (temporary.getFile(), 0);
            ok = stream.openedOk() && stream.write (bytes.getData(), bytes.getDataSize());
        }
        ok = ok && temporary.getFile().getSize() == (juce::int64) bytes.getDataSize()
             && OrvelFiles::replaceByRename (temporary.getFile(), target);
        if (! ok)
            diskError = true;
    }
}

//==============================================================================
juce::String PerformanceRecorder::exportTo (const juce::File& destination)
{
    finish();
    const auto original = takeFolder.getFullPathName();
    if (diskError.load())
        return "The disk could not keep up. The partial take is preserved in " + original;
    if (framesWritten.load() == 0)
        return "No performance audio captured.";

    // A copy into the take itself would copy its own copy without end.
    if (destination == takeFolder || destination.isAChildOf (takeFolder))
        return "Could not copy the take. Original preserved in " + original;
    // The copy is made under a hidden name and takes its own with one rename once every file
    // is whole: a failed copy leaves nothing that looks like a take.
    const auto copy = destination.getNonexistentChildFile (".Orvel Grains Take copy", {}, false);
    const auto target = destination.getNonexistentChildFile ("Orvel Grains Take", {}, false);
    if (! copyTake (takeFolder, copy) || ! OrvelFiles::replaceByRename (copy, target))
    {
        copy.deleteRecursively();
        return "Could not copy the take. Original preserved in " + original;
    }
    return {};
}
