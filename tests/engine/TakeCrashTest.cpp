// A process killed in the middle of a take leaves stems that a WAV reader opens: the writer
// thread rewrites the headers as it goes. The child is this test binary running one test.
#include <gtest/gtest.h>

#include "TakeTestSupport.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

// The parent test starts its own binary again, filtered to the other test, and an environment
// variable tells that test it is the child. The child records, publishes the take's folder and
// frame count in a small file, then idles with the take open. The parent polls for that file, then
// for headers that announce every frame, kills the child and reads the stems. Both work in one
// temporary home folder, which also holds the child's log.
extern char** environ;

namespace
{
const char* const childVariable = "ORVEL_TAKE_CHILD_FOLDER";
// Three seconds at 48 kHz: 144000 frames, exactly 300 blocks of 480, so the parent can demand
// equality.
constexpr int childFrames = 3 * 48000;
}

// Runs only as the child: records a take into HOME and reports how far it got, then waits to be killed.
TEST (TakeCrash, ChildRecordsUntilKilled)
{
    // An ordinary run of the whole binary lacks the variable and must skip, or it would hang in
    // the endless loop below.
    const char* report = std::getenv (childVariable);
    if (report == nullptr)
        GTEST_SKIP() << "runs as the child of AKilledTakeLeavesStemsThatReadersOpen";

    OrvelProcessor processor;
    processor.prepareToPlay (48000.0, 480);
    testing_support::setPlain (processor, "playing", 1.0f);
    ASSERT_EQ (processor.pressRecord(), OrvelProcessor::RecordResult::started);
    testing_support::renderBlocks (processor, 480, childFrames / 480);
    // Written whole under a temporary name, so the parent never reads half of it.
    const juce::File folder (report);
    folder.getChildFile ("take.tmp").replaceWithText (processor.recorder.takeFolder.getFullPathName() + "\n"
                                                      + juce::String ((juce::int64) processor.recorder.framesWritten.load()));
    folder.getChildFile ("take.tmp").moveFileTo (folder.getChildFile ("take"));
    // Never returning keeps the processor's destructor from running, so nothing closes the take in
    // the normal way.
    for (;;)
        juce::Thread::sleep (1000);
}

TEST (TakeCrash, AKilledTakeLeavesStemsThatReadersOpen)
{
    testing_support::ScopedTemporaryHome home;
    const auto report = home.folder.getChildFile ("take");

    std::vector<std::string> environment;
    // The inherited HOME is dropped, not just followed by a second one, because a lookup may
    // return the first match.
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (std::string (*entry).rfind ("HOME=", 0) != 0)
            environment.push_back (*entry);
    environment.push_back ("HOME=" + home.folder.getFullPathName().toStdString());
    environment.push_back (std::string (childVariable) + "=" + home.folder.getFullPathName().toStdString());
    std::vector<std::string> arguments { "/proc/self/exe", "--gtest_filter=TakeCrash.ChildRecordsUntilKilled" };

    // The pointers borrow the strings' buffers, so both vectors must stay unchanged until the
    // spawn. The null ends the list.
    const auto pointers = [] (std::vector<std::string>& strings)
    {
        std::vector<char*> list;
        for (auto& s : strings)
            list.push_back (s.data());
        list.push_back (nullptr);
        return list;
    };
    auto argv = pointers (arguments);
    auto envp = pointers (environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    const auto log = home.folder.getChildFile ("child.log").getFullPathName().toStdString();
    posix_spawn_file_actions_addopen (&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Must follow the open: stderr joins whatever descriptor 1 is at that moment, here the log.
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);
    pid_t child = -1;
    const int spawned = posix_spawn (&child, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy (&actions);
    ASSERT_EQ (spawned, 0);

    // A failed ASSERT returns early, and this still ends the child. Declared after the home
    // folder, it is destroyed first.
    struct Reaper
    {
        pid_t pid;
        ~Reaper()
        {
            if (pid > 0)
            {
                ::kill (pid, SIGKILL);
                ::waitpid (pid, nullptr, 0);
            }
        }
    } reaper { child };

    const auto exited = [child]
    {
        int status = 0;
        return ::waitpid (child, &status, WNOHANG) == child;
    };
    // Waits up to two minutes, but a child that dies early fails the test at once with its log.
    for (int i = 0; i < 1200 && ! report.existsAsFile(); ++i)
    {
        ASSERT_FALSE (exited()) << juce::File (log).loadFileAsString();
        juce::Thread::sleep (100);
    }
    ASSERT_TRUE (report.existsAsFile()) << juce::File (log).loadFileAsString();
    const auto lines = juce::StringArray::fromLines (report.loadFileAsString());
    const juce::File take (lines[0]);
    const auto frames = lines[1].getLargeIntValue();
    ASSERT_EQ (frames, childFrames);

    // The take is still open in the child: wait for its headers to announce every frame.
    const auto announced = [&]
    {
        for (auto* name : PerformanceRecorder::names)
        {
            auto reader = take_files::openWav (take.getChildFile (name));
            if (reader == nullptr || reader->lengthInSamples != frames)
                return false;
        }
        return true;
    };
    for (int i = 0; i < 600 && ! announced(); ++i)
        juce::Thread::sleep (100);

    ::kill (child, SIGKILL);
    ::waitpid (child, nullptr, 0);
    // The child is already reaped and its pid may be reused, so the destructor must not signal it.
    reaper.pid = -1;

    // Checked again because the loop above also ends on timeout.
    ASSERT_TRUE (announced()) << "the stems still announce no audio";
    for (auto* name : PerformanceRecorder::names)
    {
        auto reader = take_files::openWav (take.getChildFile (name));
        ASSERT_NE (reader, nullptr) << name;
        const auto audio = take_files::readAll (*reader);
        EXPECT_TRUE (testing_support::allFinite (audio)) << name;
        if (juce::String (name) == "Mix.wav")
        {
            // Correct lengths alone would let a silent take pass.
            EXPECT_GT (audio.getMagnitude (0, audio.getNumSamples()), 0.01f);
        }
    }
}
