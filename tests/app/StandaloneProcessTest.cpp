// The built application as a user starts it: its window appears with the right title, and a
// termination signal quits it cleanly (exit status 0) well within the renderer's stop limit.
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "X11Display.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace
{
// One run of the application; killed outright if a test leaves it running.
class AppProcess
{
public:
    AppProcess (const std::vector<std::string>& arguments, const juce::File& home, const juce::File& log)
    {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry)
        {
            const std::string text (*entry);
            if (text.rfind ("HOME=", 0) != 0 && text.rfind ("XDG_CONFIG_HOME=", 0) != 0)
                environment.push_back (text);
        }
        environment.push_back ("HOME=" + home.getFullPathName().toStdString());

        std::vector<std::string> argumentStrings { ORVEL_APP_BINARY };
        argumentStrings.insert (argumentStrings.end(), arguments.begin(), arguments.end());

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        const auto logPath = log.getFullPathName().toStdString();
        posix_spawn_file_actions_addopen (&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2 (&actions, 1, 2);

        // The child starts with default dispositions and nothing blocked, whatever this test runner set.
        posix_spawnattr_t attributes;
        posix_spawnattr_init (&attributes);
        sigset_t none, defaults;
        sigemptyset (&none);
        sigemptyset (&defaults);
        sigaddset (&defaults, SIGTERM);
        sigaddset (&defaults, SIGINT);
        posix_spawnattr_setsigmask (&attributes, &none);
        posix_spawnattr_setsigdefault (&attributes, &defaults);
        posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

        const auto argv = pointersTo (argumentStrings);
        const auto envp = pointersTo (environment);
        if (posix_spawn (&pid, ORVEL_APP_BINARY, &actions, &attributes, argv.data(), envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy (&actions);
        posix_spawnattr_destroy (&attributes);
    }

    ~AppProcess()
    {
        if (running())
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
    }

    bool started() const { return pid > 0; }
    int processId() const { return (int) pid; }
    bool running() const { return pid > 0 && ! exited; }
    void signal (int number) const { ::kill (pid, number); }

    // Waits up to `timeoutMs` for the process to end; true once it has.
    bool waitForExit (int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
        while (running())
        {
            if (::waitpid (pid, &status, WNOHANG) == pid)
                exited = true;
            else if (juce::Time::getMillisecondCounterHiRes() > end)
                return false;
            else
                juce::Thread::sleep (10);
        }
        return exited;
    }

    bool exitedCleanly() const { return exited && WIFEXITED (status) && WEXITSTATUS (status) == 0; }
    int rawStatus() const { return status; }

private:
    static std::vector<char*> pointersTo (std::vector<std::string>& strings)
    {
        std::vector<char*> pointers;
        for (auto& s : strings)
            pointers.push_back (s.data());
        pointers.push_back (nullptr);
        return pointers;
    }

    pid_t pid = -1;
    int status = 0;
    bool exited = false;
};

juce::String runTool (const juce::StringArray& command)
{
    juce::ChildProcess tool;
    if (! tool.start (command))
        return {};
    return tool.readAllProcessOutput();
}

juce::String windowTree() { return runTool ({ "xwininfo", "-root", "-tree" }); }

// The top-level window of the given process that carries this title, as xwininfo names it
// ("0x..."); empty when there is none. Other tests may show windows on the same display at the
// same time, hence the process check; the window manager marks a repeated title with " <n>",
// which is not part of the application's title.
juce::String windowTitled (const juce::String& title, int pid)
{
    for (const auto& line : juce::StringArray::fromLines (windowTree()))
    {
        const auto id = line.trim().upToFirstOccurrenceOf (" ", false, false);
        if (! id.startsWith ("0x") || ! line.contains ("\"Orvel Grains"))
            continue;
        const auto properties = runTool ({ "xprop", "-id", id, "_NET_WM_PID", "WM_NAME" });
        if (! properties.contains ("_NET_WM_PID(CARDINAL) = " + juce::String (pid) + "\n"))
            continue;
        auto name = properties.fromFirstOccurrenceOf ("WM_NAME(", false, false)
                        .fromFirstOccurrenceOf ("= \"", false, false)
                        .upToLastOccurrenceOf ("\"", false, false);
        if (name.endsWithChar ('>') && name.contains (" <"))
            name = name.upToLastOccurrenceOf (" <", false, false);
        if (name == title)
            return id;
    }
    return {};
}

juce::String waitForWindowTitled (const juce::String& title, AppProcess& app, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        if (auto id = windowTitled (title, app.processId()); id.isNotEmpty())
            return id;
        if (app.waitForExit (0))
            return {};
        juce::Thread::sleep (100);
    }
    return {};
}
}

// Quitting by a termination signal or by closing the window (the window manager's close request)
// ends the process with status 0, and a session in which the user asked for nothing leaves
// nothing in the home folder.
TEST (StandaloneProcess, StartsAndQuitsCleanlyOnSignalsAndWhenTheWindowCloses)
{
    if (! app_testing::hasDisplay())
        GTEST_SKIP() << "the application needs a display (run under xvfb-run)";
    ASSERT_TRUE (windowTree().isNotEmpty()) << "xwininfo (x11-utils) is needed to find the window";
    app_testing::ScopedWindowTurn turn;

    constexpr int closeWindow = 0;
    struct Case { std::vector<std::string> arguments; const char* title; int settleMs; int signal; };
    const Case cases[] = {
        { { "--offline" }, "Orvel Grains - offline preview", 300, SIGTERM },
        { { "--offline" }, "Orvel Grains - offline preview", 300, SIGINT },
        { { "--offline" }, "Orvel Grains - offline preview", 300, closeWindow },
        // Past the delayed device open; this machine may have no sound card at all.
        { {}, "Orvel Grains", 800, SIGTERM },
        { {}, "Orvel Grains", 800, SIGINT },
    };
    for (const auto& c : cases)
    {
        const auto description = juce::String (c.arguments.empty() ? "(no arguments)" : c.arguments[0])
                                  + (c.signal == SIGTERM ? " SIGTERM" : c.signal == SIGINT ? " SIGINT" : " window closed");
        app_testing::ScopedTemporaryHome home;
        const auto log = home.folder.getSiblingFile (home.folder.getFileName() + ".log");

        AppProcess app (c.arguments, home.folder, log);
        ASSERT_TRUE (app.started()) << ORVEL_APP_BINARY;
        const auto window = waitForWindowTitled (c.title, app, 20000);
        ASSERT_TRUE (window.isNotEmpty())
            << description << (app.running() ? ": no such window" : ": exited with status " + juce::String (app.rawStatus()))
            << "\n" << windowTree() << "\n" << log.loadFileAsString();
        juce::Thread::sleep (c.settleMs);
        ASSERT_TRUE (app.running()) << description << "\n" << log.loadFileAsString();

        if (c.signal == closeWindow)
            EXPECT_TRUE (x11_display::requestClose ((x11_display::WindowId) window.getHexValue64())) << description;
        else
            app.signal (c.signal);
        // The renderer may take up to 3000 ms to stop before it would be killed; a clean quit is far quicker.
        EXPECT_TRUE (app.waitForExit (3000)) << description << ": still running 3 s after the request";
        EXPECT_TRUE (app.exitedCleanly()) << description << ": status " << app.rawStatus() << "\n" << log.loadFileAsString();
        // The desktop's libraries (fonts, settings) keep their caches there; the application
        // itself writes nothing.
        const auto systemCaches = home.folder.getChildFile (".cache");
        for (const auto& left : home.folder.findChildFiles (juce::File::findFiles, true))
            EXPECT_TRUE (left.isAChildOf (systemCaches)) << description << ": left " << left.getFullPathName();
        log.deleteFile();
    }
}
