// The application object, its window and content, and the offline renderer.
#include "OrvelStandalone.h"

#include "editor/OrvelHostControls.h"

#if JUCE_LINUX
 #include <csignal>
 #include <fcntl.h>
 #include <unistd.h>
#endif

const OrvelStandalone::WindowSize OrvelStandalone::windowSizes[numWindowSizes] = {
    { 1010, "Compact (882 x 630)", 882, 630 },
    { 1011, "Small (1071 x 765)", 1071, 765 },
    { 1012, "Default (1260 x 800)", 1260, 800 },
    { 1013, "Large", 1575, 1000 },
    { 1014, "Extra large", 1890, 1200 },
};

//==============================================================================
// Termination signals become an ordinary quit on the message thread, so a running take is
// finished and the renderer is stopped instead of the process dying mid-write. The handler only
// writes one byte into a pipe that the message loop watches.
#if JUCE_LINUX
namespace
{
int quitPipe[2] = { -1, -1 };
struct sigaction previousTerm {}, previousInt {};

void quitSignalHandler (int)
{
    const char byte = 0;
    [[maybe_unused]] const auto written = ::write (quitPipe[1], &byte, 1);
}
}
#endif

void OrvelStandalone::watchQuitSignals()
{
   #if JUCE_LINUX
    if (quitPipe[0] < 0 && ::pipe2 (quitPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    juce::LinuxEventLoop::registerFdCallback (quitPipe[0], [this] (int fd)
    {
        char drain[16];
        while (::read (fd, drain, sizeof (drain)) > 0) {}
        systemRequestedQuit();
    });

    struct sigaction action {};
    action.sa_handler = quitSignalHandler;
    sigemptyset (&action.sa_mask);
    ::sigaction (SIGTERM, &action, &previousTerm);
    ::sigaction (SIGINT, &action, &previousInt);
   #endif
}

void OrvelStandalone::stopWatchingQuitSignals()
{
   #if JUCE_LINUX
    if (quitPipe[0] < 0)
        return;
    ::sigaction (SIGTERM, &previousTerm, nullptr);
    ::sigaction (SIGINT, &previousInt, nullptr);
    juce::LinuxEventLoop::unregisterFdCallback (quitPipe[0]);
   #endif
}

//==============================================================================
OrvelStandalone::OrvelStandalone() = default;
OrvelStandalone::~OrvelStandalone() = default;

void OrvelStandalone::initialise (const juce::String& commandLine)
{
    // The processor reports the standalone wrapper type; the shared code tests it.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    processor.reset (createPluginFilter());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    window = std::make_unique<Window> (*this);
    watchQuitSignals();

    // A plain substring test: "--offline" anywhere selects the offline preview.
    if (commandLine.contains ("--offline"))
    {
        offlineRenderer = std::make_unique<OfflineRenderer> (*processor);
        offlineRenderer->startThread();
        window->setName ("Orvel Grains - offline preview");
        return;
    }

    player.setProcessor (processor.get());

    // Quitting before the delay leaves the device unopened.
    juce::Timer::callAfterDelay (deviceOpenDelayMs, [this, target = juce::Component::SafePointer<Window> (window.get())]
    {
        if (target != nullptr)
            openAudioDevice();
    });
}

void OrvelStandalone::openAudioDevice()
{
    auto error = deviceManager.initialise (0, 2, nullptr, true, {}, nullptr);
    if (error.isEmpty())
        error = devicePreferences.restore (deviceManager, 0);

    if (error.isNotEmpty())
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Audio device", error);

    // Registered even after a failure, so audio starts once a working device is chosen.
    deviceManager.addAudioCallback (&player);
    deviceManager.addMidiInputDeviceCallback ({}, &player);
}

void OrvelStandalone::shutdown()
{
    if (offlineRenderer != nullptr)
    {
        offlineRenderer->stopThread (rendererStopTimeoutMs);
        offlineRenderer.reset();
    }

    deviceManager.removeMidiInputDeviceCallback ({}, &player);
    deviceManager.removeAudioCallback (&player);
    player.setProcessor (nullptr);
    deviceManager.closeAudioDevice();

    window.reset();
    processor.reset();

    stopWatchingQuitSignals();
}

void OrvelStandalone::systemRequestedQuit()
{
    quit();
}

//==============================================================================
OrvelStandalone::Window::Window (OrvelStandalone& application)
    : juce::DocumentWindow ("Orvel Grains", juce::Colour (0xff0a1018), juce::DocumentWindow::allButtons, true)
{
    setUsingNativeTitleBar (true);
    setContentOwned (new Content (application), true);
    setResizable (true, true);
    setResizeLimits (760, 628, 2400, 1770);

    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        setBounds (Content::centredWithin (display->userArea, getWidth(), getHeight()));
    setVisible (true);
}

void OrvelStandalone::Window::closeButtonPressed()
{
    if (auto* running = juce::JUCEApplicationBase::getInstance())
        running->systemRequestedQuit();
}

//==============================================================================
OrvelStandalone::Content::Content (OrvelStandalone& owner)
    : application (owner)
{
    editor.reset (application.processor->createEditorIfNeeded());
    addAndMakeVisible (*editor);

    if (auto* hooks = dynamic_cast<OrvelHostControls*> (editor.get()))
    {
        // The content owns the editor, so these two outlive every call the editor can make.
        hooks->audioPerformance = [this] { return OrvelAudioDevicePreferences::read (application.deviceManager); };
        hooks->applyAudioSettings = [this] (int bufferSize, double sampleRate)
        {
            return application.devicePreferences.apply (application.deviceManager, bufferSize, sampleRate);
        };
        hooks->addMenuItems = [] (juce::PopupMenu& menu) { addHostMenuItems (menu); };
        hooks->menuItemChosen = [safeThis = juce::Component::SafePointer<Content> (this)] (int id)
        {
            if (safeThis != nullptr)
                safeThis->handleMenuResult (id);
        };
    }

    setSize (editor->getWidth(), editor->getHeight());
}

OrvelStandalone::Content::~Content()
{
    editor.reset();
}

void OrvelStandalone::Content::resized()
{
    if (editor != nullptr)
        editor->setBounds (getLocalBounds());
}

void OrvelStandalone::Content::addHostMenuItems (juce::PopupMenu& menu)
{
    menu.addItem (settingsMenuId, "Audio / MIDI settings...");
    juce::PopupMenu sizes;
    for (const auto& size : windowSizes)
        sizes.addItem (size.menuId, size.text);
    menu.addSubMenu ("Window size", sizes);
}

void OrvelStandalone::Content::handleMenuResult (int id)
{
    if (id == settingsMenuId)
        showSettings();
    else if (id >= windowSizes[0].menuId && id < windowSizes[0].menuId + numWindowSizes)
        resizeWindow (id - windowSizes[0].menuId);
}

void OrvelStandalone::Content::showSettings()
{
    if (application.offlineRenderer != nullptr)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "Offline preview",
                                                "Relaunch without --offline for audio device access.");
        return;
    }

    auto* panel = new SettingsPanel (application.deviceManager);
    const auto fitted = panel->getLocalBounds();
    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (panel);
    options.dialogTitle = "Audio / MIDI Settings";
    options.dialogBackgroundColour = juce::Colour (0xff101b27);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;

    // Taking the native title bar keeps the window's size, so the content is left with the room of
    // the framework's bar and border; the dialog fits the rows again before it shows.
    auto* dialog = options.create();
    dialog->setContentComponentSize (fitted.getWidth(), fitted.getHeight());
    dialog->centreWithSize (dialog->getWidth(), dialog->getHeight());
    dialog->enterModalState (true, nullptr, true);
}

//==============================================================================
OrvelStandalone::SettingsPanel::SettingsPanel (juce::AudioDeviceManager& deviceManager)
    : selector (deviceManager,
                0, 2,   // inputs
                2, 2,   // outputs
                true,   // MIDI inputs
                true,   // MIDI output selector
                true,   // stereo pairs
                false)  // advanced options shown
{
    selector.setSize (550, 480); // lays the rows out; the selector then keeps their height
    rowsHeight = selector.getHeight();
    setSize (selector.getWidth(), rowsHeight);
    addAndMakeVisible (selector);
}

void OrvelStandalone::SettingsPanel::resized()
{
    selector.setBounds (0, 0, getWidth(), selector.getHeight());
}

void OrvelStandalone::SettingsPanel::childBoundsChanged (juce::Component* child)
{
    // Only new rows (another device's channels) ask the dialog for a size; a new width alone
    // leaves the rows' height as it was, so the size the window was given stands.
    if (child == &selector && selector.getHeight() != rowsHeight)
    {
        rowsHeight = selector.getHeight();
        setSize (getWidth(), rowsHeight);
    }
}

juce::Point<int> OrvelStandalone::Content::windowSizeFor (int index, int windowHeight, int editorHeight)
{
    const auto& size = windowSizes[juce::jlimit (0, numWindowSizes - 1, index)];
    return { size.editorWidth, windowHeight + size.editorHeight - editorHeight };
}

juce::Rectangle<int> OrvelStandalone::Content::centredWithin (juce::Rectangle<int> userArea, int width, int height)
{
    return userArea.withSizeKeepingCentre (juce::jmin (width, userArea.getWidth()),
                                           juce::jmin (height, userArea.getHeight()));
}

void OrvelStandalone::Content::resizeWindow (int index)
{
    auto* window = dynamic_cast<juce::DocumentWindow*> (getTopLevelComponent());
    if (window == nullptr || editor == nullptr || ! juce::isPositiveAndBelow (index, numWindowSizes))
        return;

    const auto size = windowSizeFor (index, window->getHeight(), editor->getHeight());
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window->getScreenBounds());
    const auto bounds = display != nullptr ? centredWithin (display->userArea, size.x, size.y)
                                           : window->getBounds().withSize (size.x, size.y);
    window->setBoundsConstrained (bounds);
}

//==============================================================================
OrvelStandalone::OfflineRenderer::OfflineRenderer (juce::AudioProcessor& processorToRun)
    : juce::Thread ("Offline DSP preview"), processor (processorToRun)
{
}

OrvelStandalone::OfflineRenderer::~OfflineRenderer()
{
    stopThread (rendererStopTimeoutMs);
}

void OrvelStandalone::OfflineRenderer::run()
{
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    buffer.clear();

    // A stop request wakes the wait, so it is noticed within one block.
    while (! threadShouldExit())
    {
        if (! buffer.hasBeenCleared())
            buffer.clear();
        processor.processBlock (buffer, midi);
        wait (blockWaitMs);
    }

    processor.releaseResources();
}

//==============================================================================
START_JUCE_APPLICATION (OrvelStandalone)
