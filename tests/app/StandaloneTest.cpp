// The application object in this process: window sizes, the offline renderer, the host hooks and
// menu entries, and the delayed device start-up against a fake device.
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "OrvelStandalone.h"
#include "TestSupport.h"

#include <atomic>

namespace
{
// Counts what the renderer does to it and dirties every block, so clearing can be checked.
class CountingProcessor : public juce::AudioProcessor
{
public:
    // Declares one stereo output and no input, so a correctly sized buffer has the two channels
    // that processBlock checks for.
    CountingProcessor() : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)) {}

    void prepareToPlay (double rate, int size) override
    {
        preparedRate = rate;
        preparedSize = size;
        // Reads the rate back from the base class rather than from the argument. A caller that
        // passes a rate to prepareToPlay without first setting the processor's own play details
        // leaves this at 0, which the test tells apart from preparedRate.
        detailsRate = getSampleRate();
        ++prepares;
    }
    void releaseResources() override { ++releases; }
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        // A block of the wrong shape and a dirty block are counted separately, so one call can add
        // two. The test compares the total with zero, so the exact count does not matter.
        if (buffer.getNumChannels() != 2 || buffer.getNumSamples() != 512 || ! midi.isEmpty())
            ++badBlocks;
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int n = 0; n < buffer.getNumSamples(); ++n)
                if (buffer.getSample (ch, n) != 0.0f)
                {
                    ++badBlocks;
                    // The break leaves just the inner loop. Moving ch to the channel count ends
                    // the outer loop as well, so a dirty buffer adds one to the count here however
                    // many samples are non-zero.
                    ch = buffer.getNumChannels();
                    break;
                }
        // Leaves a non-zero sample behind in each channel. If the caller reuses its buffer without
        // clearing it, the scan above finds the 0.5 at index 7 on the next call.
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.setSample (ch, 7, 0.5f);
        // Counted last, so a thread that sees blocks reach 10 knows that the checks of those ten
        // blocks are already in badBlocks.
        ++blocks;
    }

    const juce::String getName() const override { return "Counting"; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    // Atomic because the renderer's thread writes these while the test's thread polls and reads
    // them.
    std::atomic<int> prepares { 0 }, releases { 0 }, blocks { 0 }, badBlocks { 0 }, preparedSize { 0 };
    std::atomic<double> preparedRate { 0.0 }, detailsRate { 0.0 };
};

// Runs the message loop in 10 ms slices until the condition holds. The condition is tested before
// the clock, so one that is already true returns without pumping, and one that comes true during
// the last slice still counts as success.
template <typename Condition>
bool pumpUntil (Condition condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        testing_support::pumpMessages (10);
    }
    return true;
}

// Looks through the modal components from the front and returns the first alert box, passing over
// other modal windows such as the device dialog. The result is null when no alert is up, which
// tests use to show that no warning appeared.
juce::AlertWindow* currentAlert()
{
    auto* modal = juce::ModalComponentManager::getInstance();
    for (int i = 0; i < modal->getNumModalComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (modal->getModalComponent (i)))
            return alert;
    return nullptr;
}

void dismissAlerts()
{
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    // Cancelling ends the modal state, but the framework finishes the closing from the message
    // loop. Without this pump a later currentAlert or shutdown could still meet the old box.
    testing_support::pumpMessages (50);
}

// Needs a window, so call it between initialise and shutdown: the window pointer is null after
// shutdown.
OrvelStandalone::Content& contentOf (OrvelStandalone& app)
{
    return *dynamic_cast<OrvelStandalone::Content*> (app.window->getContentComponent());
}

// The editor itself carries the host hooks. Calling them here takes the same route as a choice
// made in the editor's menu, with no clicking needed.
OrvelHostControls& hooksOf (OrvelStandalone& app)
{
    return *dynamic_cast<OrvelHostControls*> (contentOf (app).editor.get());
}
}

TEST (StandaloneWindowSize, EditorGetsTheTableSizeAndTheFrameKeepsItsHeight)
{
    // The width comes from the size entry alone. The height is the entry's height plus whatever
    // the window has beyond its editor: for index 2, 652 - 630 leaves 22 for the frame, and 800 +
    // 22 gives 822.
    struct Case { int index, windowHeight, editorHeight, width, height; };
    const Case cases[] = {
        { 0, 800, 800, 882, 630 },
        { 0, 830, 800, 882, 660 },
        { 1, 800, 800, 1071, 765 },
        { 2, 652, 630, 1260, 822 },
        { 3, 1000, 1000, 1575, 1000 },
        { 4, 828, 800, 1890, 1228 },
    };
    for (const auto& c : cases)
    {
        const auto size = OrvelStandalone::Content::windowSizeFor (c.index, c.windowHeight, c.editorHeight);
        EXPECT_EQ (size, juce::Point<int> (c.width, c.height)) << "index " << c.index;
    }
}

TEST (StandaloneWindowSize, LimitedToAndCentredInTheUserArea)
{
    using R = juce::Rectangle<int>;
    // Half of the spare room goes to each side: (1920 - 1260) / 2 = 330 and (1200 - 800) / 2 =
    // 200.
    EXPECT_EQ (OrvelStandalone::Content::centredWithin (R (0, 0, 1920, 1200), 1260, 800), R (330, 200, 1260, 800));
    // The height is cut from 1228 to the area's 1200 before centring, so y becomes 0 and not
    // negative, while x still gets (1920 - 1890) / 2 = 15.
    EXPECT_EQ (OrvelStandalone::Content::centredWithin (R (0, 0, 1920, 1200), 1890, 1228), R (15, 0, 1890, 1200));
    EXPECT_EQ (OrvelStandalone::Content::centredWithin (R (0, 0, 1024, 700), 1575, 1000), R (0, 0, 1024, 700));
    // An area that does not start at the origin, as on a second display, must have its own offset
    // added: 1920 + (1280 - 882) / 2 = 2119 and 40 + (984 - 630) / 2 = 217.
    EXPECT_EQ (OrvelStandalone::Content::centredWithin (R (1920, 40, 1280, 984), 882, 630), R (2119, 217, 882, 630));
}

TEST (StandaloneWindowSize, MenuEntriesAndIds)
{
    juce::PopupMenu menu;
    OrvelStandalone::Content::addHostMenuItems (menu);

    // The iterator starts before the first entry, so next() has to succeed before getItem() may be
    // read. That is why these calls are ASSERTs and not EXPECTs.
    juce::PopupMenu::MenuItemIterator items (menu);
    ASSERT_TRUE (items.next());
    EXPECT_EQ (items.getItem().itemID, 1000);
    EXPECT_EQ (items.getItem().text, juce::String ("Audio / MIDI settings..."));
    EXPECT_TRUE (items.getItem().isEnabled);
    EXPECT_FALSE (items.getItem().isTicked);
    ASSERT_TRUE (items.next());
    EXPECT_EQ (items.getItem().text, juce::String ("Window size"));
    // The submenu still belongs to its entry in menu, so this pointer is good for as long as menu
    // is left alone.
    const auto* sizeMenu = items.getItem().subMenu.get();
    ASSERT_NE (sizeMenu, nullptr);
    EXPECT_FALSE (items.next());

    const char* const texts[] = { "Compact (882 x 630)", "Small (1071 x 765)", "Default (1260 x 800)", "Large", "Extra large" };
    juce::PopupMenu::MenuItemIterator sizes (*sizeMenu);
    for (int i = 0; i < 5; ++i)
    {
        ASSERT_TRUE (sizes.next());
        // The ids follow the order of the size entries: 1010 is index 0 with 882 x 630, and 1014
        // is index 4, the 1890 wide one. Reordering the entries without the ids would make a
        // choice resize to the wrong size.
        EXPECT_EQ (sizes.getItem().itemID, 1010 + i);
        EXPECT_EQ (sizes.getItem().text, juce::String (texts[i]));
    }
    EXPECT_FALSE (sizes.next());
}

TEST (StandaloneOfflineRenderer, RendersClearedBlocksAtRealTimeAndStopsWithinABlock)
{
    CountingProcessor processor;
    OrvelStandalone::OfflineRenderer renderer (processor);
    EXPECT_EQ (renderer.getThreadName(), juce::String ("Offline DSP preview"));

    // The clock is read before the thread starts, so the elapsed time covers every wait the
    // renderer has made and the limit below cannot come out too low through a slow start.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (renderer.startThread());
    while (processor.blocks < 10)
        juce::Thread::sleep (5);
    const double elapsed = juce::Time::getMillisecondCounterHiRes() - started;

    // Each block is followed by an 11 ms wait, so it never runs ahead of real time.
    EXPECT_LE (processor.blocks.load(), (int) (elapsed / OrvelStandalone::OfflineRenderer::blockWaitMs) + 2);

    const auto stopStarted = juce::Time::getMillisecondCounterHiRes();
    // stopThread returns false when the thread outlasts the timeout and has to be killed. The
    // separate one second limit below checks that the renderer reacts promptly, whatever the
    // timeout is set to.
    EXPECT_TRUE (renderer.stopThread (OrvelStandalone::rendererStopTimeoutMs)) << "the thread had to be killed";
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - stopStarted, 1000.0);

    // The thread has ended by now, so these counts are final. The single release shows that the
    // renderer pairs its prepare with a release before stopThread returns.
    EXPECT_EQ (processor.prepares.load(), 1);
    EXPECT_EQ (processor.preparedRate.load(), 48000.0);
    EXPECT_EQ (processor.detailsRate.load(), 48000.0);
    EXPECT_EQ (processor.preparedSize.load(), 512);
    EXPECT_EQ (processor.releases.load(), 1);
    EXPECT_EQ (processor.badBlocks.load(), 0) << "every block starts cleared, 2 x 512, without MIDI";
}

TEST (StandaloneSettingsPanel, KeepsTheSizeTheWindowIsGivenAndAsksAgainOnlyForNewRows)
{
    juce::AudioDeviceManager manager;
    app_testing::installFakeDevice (manager);
    // No inputs, two outputs and no saved state. The manager reports errors as text, so an empty
    // string means that the device opened.
    ASSERT_EQ (manager.initialise (0, 2, nullptr, true), juce::String());

    // A plain new, because setContentOwned below hands the panel to the window, which deletes it.
    // The selector reference is therefore valid until the window goes out of scope.
    auto* panel = new OrvelStandalone::SettingsPanel (manager);
    auto& selector = panel->selector;
    // The height of the rows depends on the framework's layout, so it is measured here and used as
    // the baseline instead of a fixed number.
    const int rows = selector.getHeight();
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (550, rows));

    // Off the desktop nothing but the window's own answers moves it; its native title bar leaves
    // the content the whole window.
    juce::DialogWindow window ("Audio / MIDI Settings", juce::Colours::black, true, false);
    window.setUsingNativeTitleBar (true);
    window.setContentOwned (panel, true);
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (550, rows));

    // A window manager that keeps every window full-screen: the size stands, the rows keep their
    // height. Were the window to ask for the rows' height again, the manager would answer with
    // the full screen again, for ever.
    window.setSize (1920, 1200);
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (1920, 1200));
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (1920, 1200));
    EXPECT_EQ (selector.getBounds(), juce::Rectangle<int> (1920, rows));

    // Taller rows ask for their height once.
    selector.setItemHeight (40);
    const int tallerRows = selector.getHeight();
    EXPECT_GT (tallerRows, rows);
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (1920, tallerRows));
    // The request for the taller rows is spent. The window may again be given a height that
    // differs from the rows, and the panel has to accept it without asking a second time.
    window.setSize (800, 1200);
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (800, 1200));
    EXPECT_EQ (selector.getBounds(), juce::Rectangle<int> (800, tallerRows));
}

//==============================================================================
// The application object itself; its window needs a display with a window manager.
class StandaloneApp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping returns before createApp, so app stays null. TearDown still runs after a skip,
        // which is why it checks the pointer.
        if (! app_testing::hasDisplay())
            GTEST_SKIP() << "the application window needs a display (run under xvfb-run)";
        app_testing::tolerateXErrors();
        createApp();
    }

    // The preferences are read when the application object is made.
    void createApp()
    {
        // The old object goes first. Assigning the new one directly would build it while the old
        // one still exists, and the framework expects a single application object per process.
        app.reset();
        app = std::make_unique<OrvelStandalone>();
        // Installed before initialise, so the delayed opening finds the fake device. Each
        // createApp also replaces device, so a test that calls it again must change the fake's
        // behaviour afterwards, not before.
        device = app_testing::installFakeDevice (app->deviceManager);
    }

    void TearDown() override
    {
        dismissAlerts();
        // A window that is still there means the test initialised the application without shutting
        // it down, for example because an ASSERT ended it early. Tests that called shutdown
        // themselves are not shut down twice.
        if (app != nullptr && app->window != nullptr)
            app->shutdown();
        app.reset();
        testing_support::pumpMessages (50);
    }

    app_testing::ScopedWindowTurn turn;
    // Declared before app, so the temporary home is in place before an application object reads
    // its preferences, and it is removed after that object has been destroyed.
    app_testing::ScopedTemporaryHome home;
    std::unique_ptr<OrvelStandalone> app;
    // Shared with the installed fake, so a test can change the offered sizes or make opening fail
    // while the application is running.
    std::shared_ptr<app_testing::FakeDeviceBehaviour> device;
};

TEST_F (StandaloneApp, NamesAndVersion)
{
    EXPECT_EQ (app->getApplicationName(), juce::String ("Orvel Grains"));
    EXPECT_EQ (app->getApplicationVersion(), juce::String ("0.8.16"));
}

TEST_F (StandaloneApp, OfflinePreviewRendersWithoutADevice)
{
    app->initialise ("--offline");
    ASSERT_NE (app->window, nullptr);
    EXPECT_EQ (app->window->getName(), juce::String ("Orvel Grains - offline preview"));
    EXPECT_TRUE (app->window->isVisible());
    EXPECT_TRUE (app->window->isUsingNativeTitleBar());
    ASSERT_NE (app->offlineRenderer, nullptr);
    EXPECT_TRUE (app->offlineRenderer->isThreadRunning());
    EXPECT_EQ (app->processor->wrapperType, juce::AudioProcessor::wrapperType_Standalone);

    auto& processor = dynamic_cast<OrvelProcessor&> (*app->processor);
    // The renderer prepares the processor on its own thread, some time after initialise returns,
    // so readiness has to be waited for.
    EXPECT_TRUE (pumpUntil ([&] { return processor.audioReady.load(); }, 2000));
    EXPECT_EQ (processor.currentBlockSize.load(), 512);

    // Twice the opening delay, so that a timer started by mistake would have fired before the
    // device count is checked.
    testing_support::pumpMessages (OrvelStandalone::deviceOpenDelayMs * 2);
    EXPECT_EQ (device->devicesCreated, 0) << "offline mode opens no device";
    EXPECT_EQ (app->player.getCurrentProcessor(), nullptr);

    // The editor's report names no device and the applier has nothing to apply to.
    auto& hooks = hooksOf (*app);
    ASSERT_TRUE (hooks.audioPerformance && hooks.applyAudioSettings && hooks.addMenuItems && hooks.menuItemChosen);
    EXPECT_FALSE (hooks.hostStatus);
    const auto info = hooks.audioPerformance();
    EXPECT_TRUE (info.deviceName.isEmpty());
    EXPECT_EQ (info.bufferSize, 0);
    // The applier reports through its return value: a text is the reason for refusing, and an
    // empty string means the setting was applied.
    EXPECT_EQ (hooks.applyAudioSettings (512, 48000.0), juce::String ("That setting is no longer available on this audio device."));

    // The device dialog is replaced by an information box.
    hooks.menuItemChosen (1000);
    testing_support::pumpMessages (50);
    auto* alert = currentAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), juce::String ("Offline preview"));
    EXPECT_EQ (alert->getDescription(), juce::String ("Offline preview. Relaunch without --offline for audio device access."));
    dismissAlerts();

    app->shutdown();
    EXPECT_EQ (app->offlineRenderer, nullptr);
    EXPECT_EQ (app->window, nullptr);
    EXPECT_EQ (app->processor, nullptr);
}

TEST_F (StandaloneApp, OfflineIsAPlainSubstringOfTheCommandLine)
{
    struct Case { const char* commandLine; bool offline; };
    const Case cases[] = { { "--offline", true }, { "--offline-preview", true }, { "x --offlinex", true },
                           { "", false }, { "--Offline", false }, { "-offline", false } };
    // One application object goes through all the cases, so shutdown must leave it fit for another
    // initialise. The match is case-sensitive and needs both dashes, but text before or after it
    // makes no difference.
    for (const auto& c : cases)
    {
        app->initialise (c.commandLine);
        EXPECT_EQ (app->offlineRenderer != nullptr, c.offline) << c.commandLine;
        EXPECT_EQ (app->window->getName().endsWith (" - offline preview"), c.offline) << c.commandLine;
        // The player gets the processor within initialise itself. No messages are pumped here, so
        // the delayed device opening has not run yet.
        EXPECT_EQ (app->player.getCurrentProcessor() != nullptr, ! c.offline) << c.commandLine;
        app->shutdown();
    }
}

TEST_F (StandaloneApp, WindowSizeEntriesResizeTheEditor)
{
    app->initialise ("--offline");
    auto& window = *app->window;
    auto& content = contentOf (*app);
    EXPECT_EQ (content.getWidth(), content.editor->getWidth());
    EXPECT_EQ (content.getHeight(), content.editor->getHeight());

    // What the window adds around the editor varies with the desktop, so it is measured before
    // resizing and then expected unchanged at the new size.
    const int frame = window.getHeight() - content.editor->getHeight();
    hooksOf (*app).menuItemChosen (1010);
    EXPECT_EQ (content.editor->getWidth(), 882);
    EXPECT_EQ (content.editor->getHeight(), 630);
    EXPECT_EQ (window.getWidth(), 882);
    EXPECT_EQ (window.getHeight(), 630 + frame);

    const auto userArea = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window.getScreenBounds())->userArea;
    hooksOf (*app).menuItemChosen (1014);
    EXPECT_LE (window.getWidth(), userArea.getWidth());
    EXPECT_LE (window.getHeight(), userArea.getHeight());
    // The largest entry may not fit the test's display. On a user area 1280 wide, for instance,
    // the editor ends at 1280 rather than 1890.
    EXPECT_EQ (content.editor->getWidth(), juce::jmin (1890, userArea.getWidth()));

    // Ids outside the host's range do nothing.
    const auto before = window.getBounds();
    // 999 and 1001 lie on either side of the settings entry, 1009 and 1015 just outside the five
    // sizes 1010 to 1014.
    for (int id : { 999, 1001, 1009, 1015, 2000 })
        hooksOf (*app).menuItemChosen (id);
    EXPECT_EQ (window.getBounds(), before);
    EXPECT_EQ (currentAlert(), nullptr);
}

TEST_F (StandaloneApp, DeviceOpensAfterTheDelayWithOutputsOnlyAndTheSavedSettings)
{
    ASSERT_TRUE (home.settingsFile().create().wasOk());
    ASSERT_TRUE (home.settingsFile().replaceWithText ("<AudioPerformance buffer=\"512\" rate=\"44100\"/>"));
    // SetUp has already made an application object, which read its preferences before this file
    // existed. A new one is needed to pick up the 512 and 44100.
    createApp();

    app->initialise ({});
    // The opening waits for the message loop, and nothing has pumped it since initialise, so this
    // check does not depend on how fast the machine is.
    EXPECT_EQ (app->deviceManager.getCurrentAudioDevice(), nullptr) << "not before the delay";
    ASSERT_TRUE (pumpUntil ([&] { return app->deviceManager.getCurrentAudioDevice() != nullptr; }, 3000));

    auto* open = app->deviceManager.getCurrentAudioDevice();
    EXPECT_EQ (open->getCurrentBufferSizeSamples(), 512);
    EXPECT_EQ (open->getCurrentSampleRate(), 44100.0);
    EXPECT_EQ (open->getActiveInputChannels().countNumberOfSetBits(), 0);
    EXPECT_EQ (open->getActiveOutputChannels().countNumberOfSetBits(), 2);
    EXPECT_EQ (currentAlert(), nullptr);

    // The player drives the processor at the device's settings.
    auto& processor = dynamic_cast<OrvelProcessor&> (*app->processor);
    EXPECT_TRUE (processor.audioReady.load());
    EXPECT_EQ (processor.currentSampleRate.load(), 44100.0);

    const auto info = hooksOf (*app).audioPerformance();
    EXPECT_EQ (info.deviceName, juce::String ("Fake Output"));
    EXPECT_EQ (info.bufferSize, 512);
    EXPECT_EQ (hooksOf (*app).applyAudioSettings (128, 48000.0), juce::String());
    // A newly made preferences object reads the stored settings, so the 128 here shows that
    // applying also saved the choice and did not just change the open device.
    EXPECT_EQ (OrvelAudioDevicePreferences().bufferSize, 128);

    // "Audio / MIDI settings..." opens the device dialog on the application's device manager.
    hooksOf (*app).menuItemChosen (1000);
    juce::DialogWindow* dialog = nullptr;
    // The application keeps no pointer for the test to use, so the dialog is found among the
    // top-level windows by type and title.
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* candidate = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            if (candidate->getName() == "Audio / MIDI Settings")
                dialog = candidate;
    ASSERT_NE (dialog, nullptr);
    EXPECT_TRUE (dialog->isUsingNativeTitleBar());
    EXPECT_FALSE (dialog->isResizable());
    EXPECT_EQ (dialog->getBackgroundColour(), juce::Colour (0xff101b27));
    EXPECT_TRUE (dialog->isVisible());
    EXPECT_TRUE (dialog->isCurrentlyModal());

    // The selector sizes itself to its rows, so its height is the framework's; the dialog fits it
    // (checked before the window manager has had its say).
    auto* panel = dynamic_cast<OrvelStandalone::SettingsPanel*> (dialog->getContentComponent());
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (dialog->getBounds().getWidth(), 550);
    EXPECT_EQ (dialog->getBounds().getHeight(), panel->selector.getHeight());
    EXPECT_EQ (panel->selector.getBounds(), juce::Rectangle<int> (550, panel->selector.getHeight()));
    testing_support::pumpMessages (50);
    dismissAlerts();

    app->shutdown();
    EXPECT_EQ (app->deviceManager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (app->player.getCurrentProcessor(), nullptr);
}

TEST_F (StandaloneApp, SavedSizeTheDeviceLacksIsSkippedWithoutWarning)
{
    ASSERT_TRUE (home.settingsFile().create().wasOk());
    ASSERT_TRUE (home.settingsFile().replaceWithText ("<AudioPerformance buffer=\"99999\" rate=\"44100\"/>"));
    createApp();
    device->bufferSizes.add (16384);
    // The 99999 in the file has become 16384. The preferences were read in createApp, before this
    // size joined the fake's list, so the limit comes from reading the file and not from the
    // device.
    EXPECT_EQ (app->devicePreferences.bufferSize, 16384);

    device->bufferSizes.removeLast(); // no longer offered by the time the device opens
    app->initialise ({});
    ASSERT_TRUE (pumpUntil ([&] { return app->deviceManager.getCurrentAudioDevice() != nullptr; }, 3000));
    // Gives a warning time to appear. Without the pump, the check for no alert below could pass
    // simply because the box had not been shown yet.
    testing_support::pumpMessages (50);
    // The two saved values are handled separately: the size that is missing falls back to the
    // fake's 256, while the saved rate of 44100 is still used.
    EXPECT_EQ (app->deviceManager.getCurrentAudioDevice()->getCurrentBufferSizeSamples(), 256);
    EXPECT_EQ (app->deviceManager.getCurrentAudioDevice()->getCurrentSampleRate(), 44100.0);
    EXPECT_EQ (currentAlert(), nullptr);
}

TEST_F (StandaloneApp, FailedDeviceShowsAWarningAndAudioStartsOnceADeviceWorks)
{
    // Set before initialise, so that the opening after the delay is the one that fails.
    device->refuseEveryOpen = true;
    app->initialise ({});
    ASSERT_TRUE (pumpUntil ([&] { return currentAlert() != nullptr; }, 3000));
    EXPECT_EQ (currentAlert()->getName(), juce::String ("Audio device"));
    EXPECT_EQ (currentAlert()->getDescription(), juce::String ("Audio device. Fake device refused 256 samples."));
    EXPECT_EQ (app->deviceManager.getCurrentAudioDevice(), nullptr);
    dismissAlerts();

    // The callbacks stayed registered: choosing a working device starts the processor.
    auto& processor = dynamic_cast<OrvelProcessor&> (*app->processor);
    EXPECT_FALSE (processor.audioReady.load());
    device->refuseEveryOpen = false;
    auto setup = app->deviceManager.getAudioDeviceSetup();
    // No device is open after the failure, so the setup has to name the fake explicitly before it
    // is applied, as a choice in the device dialog would.
    setup.outputDeviceName = device->name;
    EXPECT_EQ (app->deviceManager.setAudioDeviceSetup (setup, true), juce::String());
    // Read without pumping any messages: the processor is prepared as part of opening the device,
    // before setAudioDeviceSetup returns.
    EXPECT_TRUE (processor.audioReady.load());
}

TEST_F (StandaloneApp, QuittingBeforeTheDelayLeavesTheDeviceUnopened)
{
    app->initialise ({});
    app->shutdown();
    // The application object is still alive, so a delayed opening that survived shutdown would run
    // during this pump and show up in devicesCreated.
    testing_support::pumpMessages (OrvelStandalone::deviceOpenDelayMs * 2);
    EXPECT_EQ (device->devicesCreated, 0);
    EXPECT_EQ (app->deviceManager.getCurrentAudioDevice(), nullptr);
}
