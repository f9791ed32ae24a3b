// Takes through the real processor: the files on disk, bar alignment, the tail, the notes in
// the MIDI files, closing by the timer, disk errors and export.
#include <gtest/gtest.h>

#include "TakeTestSupport.h"
#include "engine/AllocationCounter.h"

#include <csignal>
#include <regex>
#include <sys/resource.h>

namespace
{
using take_files::openWav;
using take_files::readAll;
using take_files::readMidi;

struct MidiEvent
{
    int tick;
    bool on;
    int note, velocity, channel;
    bool operator== (const MidiEvent& o) const
    {
        return tick == o.tick && on == o.on && note == o.note && velocity == o.velocity && channel == o.channel;
    }
};

std::ostream& operator<< (std::ostream& out, const MidiEvent& e)
{
    return out << (e.on ? "on " : "off ") << e.note << " v" << e.velocity << " ch" << e.channel << " @" << e.tick;
}

std::vector<MidiEvent> noteEvents (const juce::MidiMessageSequence& events)
{
    std::vector<MidiEvent> notes;
    for (const auto* holder : events)
    {
        const auto& m = holder->message;
        if (m.isNoteOnOrOff())
            notes.push_back ({ juce::roundToInt (m.getTimeStamp()), m.isNoteOn(), m.getNoteNumber(),
                               (int) m.getVelocity(), m.getChannel() });
    }
    return notes;
}

// The tempo events as microseconds per quarter note, each at tick 0.
std::vector<int> tempoAtTickZero (const juce::MidiMessageSequence& events)
{
    std::vector<int> tempos;
    for (const auto* holder : events)
        if (holder->message.isTempoMetaEvent() && holder->message.getTimeStamp() == 0.0)
            tempos.push_back (juce::roundToInt (holder->message.getTempoSecondsPerQuarterNote() * 1.0e6));
    return tempos;
}

juce::Array<juce::File> takeFolders (const juce::File& root)
{
    auto folders = root.findChildFiles (juce::File::findDirectories, false);
    folders.sort();
    return folders;
}
}

class Takes : public TakeFixture {};

TEST_F (Takes, ATakeWritesNineEqualFloatStemsWhoseSoftClippedSumIsTheMix)
{
    set ("playing", 1.0f);
    set ("recordTail", 0.25f);
    set ("bassLevel", 0.8f);
    set ("drumsOn", 1.0f);
    set ("drumDensity", 1.0f);
    render (96000); // the master gain has settled long before the take starts

    ASSERT_EQ (processor.pressRecord(), Result::started);
    render (48077);
    ASSERT_EQ (processor.pressRecord(), Result::stopQueued);
    renderToTheTakesEnd();

    const auto folders = takeFolders (takesRoot());
    ASSERT_EQ (folders.size(), 1);
    EXPECT_TRUE (std::regex_match (folders[0].getFileName().toStdString(),
                                   std::regex (R"(Take \d{4}-\d{2}-\d{2} \d{2}-\d{2}-\d{2})")))
        << folders[0].getFileName();
    EXPECT_EQ (processor.recorder.takeFolder, folders[0]);

    const uint64_t frames = 48077 + 12000; // the tail counts from the stop sample
    EXPECT_EQ (processor.recorder.framesWritten.load(), frames);
    EXPECT_EQ (processor.takeFrames.load(), frames);

    std::vector<juce::AudioBuffer<float>> files;
    for (auto* name : PerformanceRecorder::names)
    {
        auto reader = openWav (folders[0].getChildFile (name));
        ASSERT_NE (reader, nullptr) << name;
        EXPECT_EQ (reader->numChannels, 2u) << name;
        EXPECT_EQ (reader->bitsPerSample, 32u) << name;
        EXPECT_TRUE (reader->usesFloatingPointData) << name;
        EXPECT_EQ (reader->sampleRate, 48000.0) << name;
        EXPECT_EQ ((uint64_t) reader->lengthInSamples, frames) << name;
        files.push_back (readAll (*reader));
    }

    // Mix = tanh (0.6 x the eight stems' sum): gain 0.6, no output trim, no audition.
    const auto& mix = files[8];
    double worst = 0.0, mixEnergy = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < (int) frames; ++n)
        {
            double sum = 0.0;
            for (int k = 0; k < 8; ++k)
                sum += files[(size_t) k].getSample (ch, n);
            worst = std::max (worst, std::abs (std::tanh (0.6 * sum) - mix.getSample (ch, n)));
            mixEnergy += mix.getSample (ch, n) * mix.getSample (ch, n);
        }
    EXPECT_LT (worst, 2.0e-5);
    EXPECT_GT (mixEnergy, 1.0) << "the take recorded sound";
    EXPECT_GT (files[0].getMagnitude (0, (int) frames), 0.01f) << "grains stem";
    EXPECT_GT (files[5].getMagnitude (0, (int) frames), 0.0f) << "FX return stem";
    EXPECT_GT (files[6].getMagnitude (0, (int) frames), 0.01f) << "bass stem";
    EXPECT_GT (files[7].getMagnitude (0, (int) frames), 1.0e-4f) << "drums stem";

    EXPECT_GT (files[1].getMagnitude (0, (int) frames), 0.0f) << "Asterism stem";

    // Both MIDI files exist with the tempo (72 BPM) and the notes the two layers played.
    for (auto* name : { "Asterism.mid", "Bass.mid" })
    {
        const auto midi = readMidi (folders[0].getChildFile (name));
        EXPECT_EQ (midi.format, 0) << name;
        EXPECT_EQ (midi.ticksPerQuarterNote, 960) << name;
        EXPECT_EQ (tempoAtTickZero (midi.events), std::vector<int> { 833333 }) << name;
        EXPECT_FALSE (noteEvents (midi.events).empty()) << name;
    }
}

TEST_F (Takes, CollisionAndBassNotesReachTheMidiFilesAtTheirTakeFrames)
{
    set ("tempo", 120.0f); // 1920 ticks per second, 25 samples a tick
    set ("playing", 1.0f);
    set ("recordTail", 0.0f);
    set ("orbOn", 0.0f); // only the collision notes fed below
    // The MIDI bass on channel 2, two octaves down: key 60 sounds 36. Velocity 100 plays at
    // sqrt (100 / 127), written as 113.
    set ("bassLevel", 0.8f); // a silent bass channel records rests
    set ("bassMode", 1.0f);
    set ("bassChannel", 2.0f);
    render (480);
    ASSERT_EQ (processor.pressRecord(), Result::started);

    const auto play = [this] (int offset, const juce::MidiMessage& message)
    {
        juce::AudioBuffer<float> buffer (2, 480);
        juce::MidiBuffer midi;
        midi.addEvent (message, offset);
        processor.processBlock (buffer, midi);
    };
    render (48000);
    processor.recordCollisionNote (64, 0.5f);                           // 1 s: tick 1920, lasts 0.2 s
    play (123, juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100));    // frame 48123: tick 1924.92
    render (23520);
    play (0, juce::MidiMessage::noteOn (2, 67, (juce::uint8) 100));      // 1.5 s: 43 takes over
    render (11520);
    play (0, juce::MidiMessage::noteOff (2, 67));                        // 1.75 s: back to the held 36
    render (11520);
    set ("bassMute", 1.0f);
    render (480);                                                        // 2 s: muted, the note ends
    set ("bassMute", 0.0f);
    render (4320);                                                       // 2.01 s: it sounds again
    processor.recordCollisionNote (67, 1.0f);                           // 2.1 s: cut at the take's end, 2.2 s
    render (4800);
    processor.pressRecord();
    renderToTheTakesEnd();
    ASSERT_EQ (processor.recorder.framesWritten.load(), 105600u);

    const auto folder = processor.recorder.takeFolder;
    const auto collision = readMidi (folder.getChildFile ("Asterism.mid"));
    EXPECT_EQ (tempoAtTickZero (collision.events), std::vector<int> { 500000 });
    EXPECT_EQ (noteEvents (collision.events), (std::vector<MidiEvent> {
        { 1920, true, 64, 64, 1 }, { 2304, false, 64, 0, 1 },
        { 4032, true, 67, 127, 1 }, { 4224, false, 67, 0, 1 } }));

    // Held to the end of the take, the last bass note stops with it.
    const auto bass = readMidi (folder.getChildFile ("Bass.mid"));
    EXPECT_EQ (tempoAtTickZero (bass.events), std::vector<int> { 500000 });
    EXPECT_EQ (noteEvents (bass.events), (std::vector<MidiEvent> {
        { 1925, true, 36, 113, 2 },
        { 2880, false, 36, 0, 2 }, { 2880, true, 43, 113, 2 },
        { 3360, false, 43, 0, 2 }, { 3360, true, 36, 113, 2 },
        { 3840, false, 36, 0, 2 },
        { 3859, true, 36, 113, 2 }, { 4224, false, 36, 0, 2 } }));
}

TEST_F (Takes, TheGeneratedBassLineIsWrittenOnItsEighthNoteSteps)
{
    // 120 BPM: an eighth note is 480 ticks, and an aligned take starts on a step. Every step of
    // the pattern strikes, the fourth as an accent, so each eighth strikes the sounding note
    // again: at 0.72 (91), the accent at 1 (127).
    set ("tempo", 120.0f);
    set ("bassLevel", 0.8f);
    set ("bassPattern", 1.0f);
    for (int slot = 0; slot < 8; ++slot)
        set (OrvelProcessor::indexedId ("phrase", slot, 4), slot == 3 ? 3.0f : 1.0f);
    set ("recordAlign", 1.0f);
    set ("recordTail", 0.0f);
    set ("playing", 1.0f);
    render (4800);
    ASSERT_EQ (processor.pressRecord(), Result::started);
    render (48000 * 2); // one bar
    processor.pressRecord();
    renderToTheTakesEnd();

    const auto events = noteEvents (readMidi (processor.recorder.takeFolder.getChildFile ("Bass.mid")).events);
    ASSERT_EQ (events.size(), 16u);
    const int note = events[0].note;
    for (int step = 0; step < 8; ++step)
    {
        EXPECT_EQ (events[(size_t) (2 * step)], (MidiEvent { 480 * step, true, note, step == 3 ? 127 : 91, 2 })) << step;
        EXPECT_EQ (events[(size_t) (2 * step + 1)], (MidiEvent { 480 * (step + 1), false, note, 0, 2 })) << step;
    }
}

TEST_F (Takes, TheTailWritesTruncatedSecondsOfFramesCountingTheStopSample)
{
    struct Case { double rate; float tail; uint64_t tailFrames; };
    for (const auto& c : { Case { 48000.0, 0.0f, 0 }, Case { 48000.0, 0.5f, 24000 },
                           Case { 44100.0, 1.0f / 3.0f, 14700 } }) // trunc (0.33333334 x 44100)
    {
        SCOPED_TRACE (c.tail);
        processor.prepareToPlay (c.rate, 480);
        set ("playing", 1.0f);
        set ("recordTail", c.tail);
        ASSERT_EQ (processor.pressRecord(), Result::started);
        render (10000);
        processor.pressRecord();
        renderToTheTakesEnd();
        EXPECT_EQ (processor.recorder.framesWritten.load(), 10000 + c.tailFrames);
        EXPECT_EQ (processor.recorder.sampleRate, c.rate);

        // The take's end switches the transport off as one undo step, named after the switch.
        EXPECT_EQ (processor.rawValue ("playing"), 0.0f);
        ASSERT_FALSE (processor.undoStack.empty());
        EXPECT_EQ (processor.undoStack.back().label, "Transport");
        EXPECT_EQ (processor.takeTailRemaining.load(), -1);
    }
}

TEST_F (Takes, AnAlignedTakeStartsAndStopsOnBarLines)
{
    set ("tempo", 120.0f); // 24000 samples a beat
    set ("playing", 1.0f);
    set ("recordAlign", 1.0f);
    set ("recordTail", 0.5f);
    render (132000); // beat 5.5
    ASSERT_EQ (processor.pressRecord(), Result::started);
    EXPECT_TRUE (processor.takeStartPending.load());

    // Sample by sample across beat 8: the first frame is the sample whose clock step crosses it.
    while (processor.clockBeats < 7.95)
        render (480);
    for (int guard = 0; guard < 2000; ++guard)
    {
        const double before = processor.clockBeats;
        render (1, 1);
        const bool crossed = std::floor (before / 4.0) != std::floor (processor.clockBeats / 4.0);
        ASSERT_EQ (processor.recorder.framesWritten.load(), crossed ? 1u : 0u) << "beat " << processor.clockBeats;
        if (crossed)
            break;
    }
    ASSERT_EQ (processor.recorder.framesWritten.load(), 1u);

    while (processor.clockBeats < 9.0)
        render (480);
    processor.pressRecord();
    while (processor.clockBeats < 11.95)
        render (480);
    uint64_t framesBeforeStop = 0;
    for (int guard = 0; guard < 2000; ++guard)
    {
        const double before = processor.clockBeats;
        framesBeforeStop = processor.recorder.framesWritten;
        render (1, 1);
        const bool crossed = std::floor (before / 4.0) != std::floor (processor.clockBeats / 4.0);
        ASSERT_EQ (processor.takeTailRemaining.load(), crossed ? 23999 : -1) << "beat " << processor.clockBeats;
        if (crossed)
            break;
    }
    ASSERT_GE (processor.takeTailRemaining.load(), 0);

    // The tail plays with the transport stopped.
    const double stoppedAt = processor.clockBeats;
    render (4800);
    EXPECT_EQ (processor.clockBeats, stoppedAt);

    renderToTheTakesEnd();
    EXPECT_EQ (processor.recorder.framesWritten.load(), framesBeforeStop + 24000);
}

TEST_F (Takes, AnAlignedTakeWaitsForTheTransportAndStartsWithIt)
{
    set ("recordAlign", 1.0f);
    render (480);
    ASSERT_EQ (processor.pressRecord(), Result::started);
    render (4800);
    EXPECT_EQ (processor.recorder.framesWritten.load(), 0u);
    EXPECT_TRUE (processor.takeRecording.load());

    set ("playing", 1.0f);
    render (480);
    EXPECT_EQ (processor.recorder.framesWritten.load(), 480u) << "the clock starts from 0: the take starts at once";
}

//==============================================================================
TEST_F (Takes, TheTransportStaysStoppedUntilTheTakeIsClosed)
{
    set ("playing", 1.0f);
    set ("recordTail", 0.0f);
    ASSERT_EQ (processor.pressRecord(), Result::started);
    render (9600);
    processor.pressRecord();
    while (! processor.takeFinishRequested)
        render (480);

    // Until the timer closes the take, blocks keep the transport stopped.
    const double clock = processor.clockBeats;
    render (4800);
    EXPECT_EQ (processor.clockBeats, clock);

    // When "playing" goes off the writer has drained and the files are closed, and the tail
    // still holds the transport: there was no moment in which the music played again.
    struct Watch : juce::AudioProcessorParameter::Listener
    {
        OrvelProcessor& p;
        bool sawRelease = false, checked = false;
        explicit Watch (OrvelProcessor& processor) : p (processor) {}
        void parameterValueChanged (int, float value) override
        {
            if (value >= 0.5f)
                return;
            checked = true;
            sawRelease = p.takeTailRemaining.load() < 0 || p.recorder.running.load();
        }
        void parameterGestureChanged (int, bool) override {}
    } watch { processor };
    auto* playing = processor.parameters.getParameter ("playing");
    playing->addListener (&watch);
    ASSERT_TRUE (pumpUntil ([this] { return ! processor.recorder.running; }));
    playing->removeListener (&watch);
    EXPECT_TRUE (watch.checked);
    EXPECT_FALSE (watch.sawRelease);

    render (4800);
    EXPECT_EQ (processor.clockBeats, clock);
}

TEST_F (Takes, ARecordPressBeforeTheTimersTickIsNotClosedByTheEndedTake)
{
    set ("playing", 1.0f);
    set ("recordTail", 0.0f);
    ASSERT_EQ (processor.pressRecord(), Result::started);
    render (4800);
    processor.pressRecord();
    while (! processor.takeFinishRequested)
        render (480);
    const auto first = processor.recorder.takeFolder;

    // Pressed again before the timer ran: the ended take is closed and a new one starts.
    ASSERT_EQ (processor.pressRecord(), Result::started);
    EXPECT_TRUE (first.getChildFile ("Bass.mid").existsAsFile()) << "the first take is closed";
    EXPECT_EQ (processor.rawValue ("playing"), 0.0f) << "the first take's end stops the transport";

    set ("playing", 1.0f);
    render (4800);
    testing_support::pumpMessages (100);
    EXPECT_TRUE (processor.takeRecording.load());
    EXPECT_TRUE (processor.recorder.running.load());
    EXPECT_NE (processor.recorder.takeFolder, first);
    render (480);
    EXPECT_EQ (processor.recorder.framesWritten.load(), 5280u);
}

TEST_F (Takes, PreparingOrReleasingTheAudioSideClosesARunningTakesFiles)
{
    for (const bool prepare : { true, false })
    {
        SCOPED_TRACE (prepare ? "prepare" : "release");
        processor.prepareToPlay (48000.0, 480);
        set ("playing", 1.0f);
        ASSERT_EQ (processor.pressRecord(), Result::started);
        render (24000);
        const auto frames = processor.recorder.framesWritten.load();
        if (prepare)
            processor.prepareToPlay (48000.0, 256);
        else
            processor.releaseResources();

        ASSERT_TRUE (pumpUntil ([this] { return ! processor.recorder.running; }));
        EXPECT_FALSE (processor.recorder.diskError.load());
        EXPECT_TRUE (processor.recorder.takeFolder.getChildFile ("Asterism.mid").existsAsFile());
        auto reader = openWav (processor.recorder.takeFolder.getChildFile ("Mix.wav"));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ ((uint64_t) reader->lengthInSamples, frames);
        EXPECT_EQ (processor.rawValue ("playing"), 1.0f) << "a cut-off take leaves the transport alone";
    }
}

//==============================================================================
namespace
{
// Files of this process may not grow beyond `bytes` while it lives: writes past it fail, or
// store only their first part, as on a full disk.
struct ScopedFileSizeLimit
{
    explicit ScopedFileSizeLimit (juce::int64 bytes)
    {
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        getrlimit (RLIMIT_FSIZE, &previous);
        rlimit small = previous;
        small.rlim_cur = (rlim_t) bytes;
        applied = setrlimit (RLIMIT_FSIZE, &small) == 0;
    }
    ~ScopedFileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }
    bool applied = false;
    rlimit previous {};
    void (*previousHandler) (int) = nullptr;
};

// After a disk error: the take is over, its files are closed, the transport still plays, and
// export names the partial take.
void expectFailedTakeClosed (TakeFixture& fixture, OrvelProcessor& processor)
{
    EXPECT_TRUE (processor.recorder.diskError.load());
    EXPECT_FALSE (processor.takeRecording.load());
    ASSERT_TRUE (fixture.pumpUntil ([&] { return ! processor.recorder.running; }));
    EXPECT_EQ (processor.rawValue ("playing"), 1.0f);
    const auto folder = processor.recorder.takeFolder;
    EXPECT_EQ (processor.exportTake (folder.getParentDirectory()),
               "The disk could not keep up. The partial take is preserved in " + folder.getFullPathName());
    EXPECT_TRUE (folder.getChildFile ("Mix.wav").existsAsFile());
}
}

TEST_F (Takes, AFullRingEndsTheTakeWithADiskError)
{
    set ("playing", 1.0f);
    ASSERT_EQ (processor.pressRecord(), Result::started);
    processor.recorder.holdWriter (true);
    render ((int) PerformanceRecorder::audioRingFrames + 4800);
    processor.recorder.holdWriter (false);
    EXPECT_EQ (processor.recorder.framesWritten.load(), PerformanceRecorder::audioRingFrames)
        << "frames that do not fit are dropped, never waited for";
    expectFailedTakeClosed (*this, processor);

    // What fitted in the ring is on disk.
    auto reader = openWav (processor.recorder.takeFolder.getChildFile ("01 Grains.wav"));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ ((uint64_t) reader->lengthInSamples, PerformanceRecorder::audioRingFrames);
}

TEST_F (Takes, AFailingWriteEndsTheTakeWithADiskError)
{
    set ("playing", 1.0f);
    ASSERT_EQ (processor.pressRecord(), Result::started);

    bool failed = false;
    {
        const ScopedFileSizeLimit limit (256 * 1024);
        ASSERT_TRUE (limit.applied);
        for (int i = 0; i < 400 && ! processor.recorder.diskError; ++i)
        {
            render (4800);
            testing_support::pumpMessages (1);
        }
        render (480);
        failed = processor.recorder.diskError;
    }

    ASSERT_TRUE (failed);
    expectFailedTakeClosed (*this, processor);
}

TEST_F (Takes, AStemCutShortByAFullDiskAsItClosesIsADiskError)
{
    set ("playing", 1.0f);
    set ("recordTail", 0.0f);
    ASSERT_EQ (processor.pressRecord(), Result::started);
    // Held, the writer leaves all 1920 frames (15,360 bytes a stem) for closing, and the
    // streams keep them in their buffers until then: the one write that closing makes can
    // store only its first 15,000 bytes.
    processor.recorder.holdWriter (true);
    render (1920);
    processor.pressRecord();
    render (480);
    ASSERT_TRUE (processor.takeFinishRequested.load());
    {
        const ScopedFileSizeLimit limit (15000);
        ASSERT_TRUE (limit.applied);
        ASSERT_TRUE (pumpUntil ([this] { return ! processor.recorder.running; }));
    }
    EXPECT_EQ (processor.recorder.takeFolder.getChildFile ("Mix.wav").getSize(), 15000);
    EXPECT_TRUE (processor.recorder.diskError.load());
    EXPECT_EQ (processor.exportTake (home.folder),
               "The disk could not keep up. The partial take is preserved in " + processor.recorder.takeFolder.getFullPathName());
}

TEST_F (Takes, RecordIsUnavailableWithoutAudioOrWhereNoFolderCanBeMade)
{
    {
        OrvelProcessor unprepared;
        EXPECT_EQ (unprepared.pressRecord(), Result::unavailable);
        EXPECT_FALSE (unprepared.takeRecording.load());
    }

    // A file where the music folder should be.
    ASSERT_TRUE (home.folder.getChildFile ("Music").replaceWithText ("not a folder"));
    EXPECT_EQ (processor.pressRecord(), Result::unavailable);
    EXPECT_FALSE (processor.takeRecording.load());
    EXPECT_FALSE (processor.recorder.running.load());
}

TEST_F (Takes, ExportCopiesTheTakeOrSaysWhyNot)
{
    const auto destination = home.folder.getChildFile ("Exports");
    ASSERT_TRUE (destination.createDirectory());

    // Armed, waiting for a transport that never starts: nothing to export.
    set ("recordAlign", 1.0f);
    ASSERT_EQ (processor.pressRecord(), Result::started);
    render (4800);
    EXPECT_EQ (processor.exportTake (destination), "No performance audio captured.");
    EXPECT_FALSE (processor.takeRecording.load());

    set ("recordAlign", 0.0f);
    set ("playing", 1.0f);
    ASSERT_EQ (processor.pressRecord(), Result::started);
    render (4800);
    processor.pressRecord();
    renderToTheTakesEnd();
    const auto take = processor.recorder.takeFolder;

    EXPECT_EQ (processor.exportTake (destination), "");
    EXPECT_EQ (processor.takeFrames.load(), 0u);
    EXPECT_EQ (processor.exportTake (destination), "");
    for (auto* copy : { "Orvel Grains Take", "Orvel Grains Take2" })
    {
        const auto folder = destination.getChildFile (copy);
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 11) << copy;
        EXPECT_EQ (take_files::bytesOf (folder.getChildFile ("Mix.wav")), take_files::bytesOf (take.getChildFile ("Mix.wav")));
    }

    const auto failure = "Could not copy the take. Original preserved in " + take.getFullPathName();
    EXPECT_EQ (processor.exportTake (take), failure) << "a take is never copied into itself";
    const auto file = home.folder.getChildFile ("a file");
    ASSERT_TRUE (file.replaceWithText ("x"));
    EXPECT_EQ (processor.exportTake (file), failure);
}

TEST_F (Takes, AnExportThatCannotCopyEveryByteLeavesNoCopy)
{
    set ("playing", 1.0f);
    set ("recordTail", 0.0f);
    ASSERT_EQ (processor.pressRecord(), Result::started);
    render (48000);
    processor.pressRecord();
    renderToTheTakesEnd();
    const auto take = processor.recorder.takeFolder;
    const auto stemBytes = take.getChildFile ("Mix.wav").getSize(); // 384,000 bytes of audio and the header
    ASSERT_GT (stemBytes, 384000);

    // A copy that fails part-way, and one whose last buffered bytes only partly reach the disk
    // as the file closes.
    for (const auto bytes : { (juce::int64) 256 * 1024, stemBytes - 100 })
    {
        const auto destination = home.folder.getChildFile ("Exports " + juce::String (bytes));
        ASSERT_TRUE (destination.createDirectory());
        juce::String result;
        {
            const ScopedFileSizeLimit limit (bytes);
            ASSERT_TRUE (limit.applied);
            result = processor.exportTake (destination);
        }
        EXPECT_EQ (result, "Could not copy the take. Original preserved in " + take.getFullPathName()) << bytes;
        EXPECT_EQ (destination.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << bytes;
        EXPECT_EQ (processor.takeFrames.load(), 48000u) << "the take can still be exported";
    }
    EXPECT_EQ (take.getChildFile ("Mix.wav").getSize(), stemBytes);
}

TEST_F (Takes, ATakeStartedInTheSameSecondGetsANumberedFolder)
{
    // The next seconds' names are taken already, so the take cannot avoid a clash.
    const auto now = juce::Time::getCurrentTime();
    for (int s = 0; s < 3; ++s)
        ASSERT_TRUE (takesRoot().getChildFile ((now + juce::RelativeTime::seconds (s)).formatted ("Take %Y-%m-%d %H-%M-%S")).createDirectory());
    ASSERT_EQ (processor.pressRecord(), Result::started);
    EXPECT_TRUE (processor.recorder.takeFolder.getFileName().endsWith ("_2")) << processor.recorder.takeFolder.getFileName();
    processor.clearTake();
    EXPECT_TRUE (processor.recorder.takeFolder.getChildFile ("Mix.wav").existsAsFile()) << "clearing keeps the files";
}

TEST_F (Takes, RecordingATakeAndACaptureAllocatesNothingOnTheAudioThread)
{
    set ("playing", 1.0f);
    set ("recordTail", 0.5f);
    ASSERT_EQ (processor.pressRecord(), Result::started);
    ASSERT_TRUE (processor.startResample (true));
    juce::AudioBuffer<float> buffer (2, 480);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    {
        AllocationCounter counter;
        for (int i = 0; i < 100; ++i)
            processor.processBlock (buffer, midi);
        processor.recordCollisionNote (60, 1.0f);
        processor.recordBassSample (1.0f, 40, false);
        processor.recordBassSample (0.0f, 40, false);
        processor.pressRecord();
        for (int i = 0; i < 100 && ! processor.takeFinishRequested; ++i)
            processor.processBlock (buffer, midi);
        EXPECT_EQ (counter.count(), 0u);
    }
    EXPECT_TRUE (processor.takeFinishRequested.load());
    EXPECT_GT (processor.capturePosition.load(), 48000u);
}
