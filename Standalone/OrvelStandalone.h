// The application "Orvel Grains": owns the processor, shows its editor in one window, opens the
// audio device shortly after start-up, or renders offline ("--offline") without any device.
#pragma once

#include <JuceHeader.h>

#include <memory>

#include "OrvelAudioDevicePreferences.h"

class OrvelStandalone : public juce::JUCEApplication
{
public:
    class Window;
    class Content;
    class SettingsPanel;
    class OfflineRenderer;

    struct WindowSize
    {
        int menuId;
        const char* text;
        int editorWidth, editorHeight;
    };
    static constexpr int numWindowSizes = 5;
    static const WindowSize windowSizes[numWindowSizes];
    static constexpr int settingsMenuId = 1000;
    static constexpr int deviceOpenDelayMs = 200;
    static constexpr int rendererStopTimeoutMs = 3000;

    OrvelStandalone();
    ~OrvelStandalone() override;

    const juce::String getApplicationName() override { return "Orvel Grains"; }
    const juce::String getApplicationVersion() override { return "0.8.16"; }
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

    std::unique_ptr<juce::AudioProcessor> processor;
    juce::AudioDeviceManager deviceManager;
    OrvelAudioDevicePreferences devicePreferences;
    juce::AudioProcessorPlayer player { false };
    std::unique_ptr<Window> window;
    std::unique_ptr<OfflineRenderer> offlineRenderer;

private:
    void openAudioDevice();
    void watchQuitSignals();
    void stopWatchingQuitSignals();

    JUCE_DECLARE_NON_COPYABLE (OrvelStandalone)
};

//==============================================================================
class OrvelStandalone::Window : public juce::DocumentWindow
{
public:
    explicit Window (OrvelStandalone&);
    void closeButtonPressed() override;

    JUCE_DECLARE_NON_COPYABLE (Window)
};

//==============================================================================
// Holds the editor and fills its host hooks.
class OrvelStandalone::Content : public juce::Component
{
public:
    explicit Content (OrvelStandalone&);
    ~Content() override;

    void resized() override;
    void showSettings();
    void resizeWindow (int index);
    void handleMenuResult (int id);
    static void addHostMenuItems (juce::PopupMenu&);

    // Window size for entry `index` (0..4): the editor, not the window frame, gets the table's
    // height, so the frame height (window height - editor height) is kept.
    static juce::Point<int> windowSizeFor (int index, int windowHeight, int editorHeight);
    // A window of the given size, limited to and centred in `userArea`.
    static juce::Rectangle<int> centredWithin (juce::Rectangle<int> userArea, int width, int height);

    OrvelStandalone& application;
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    JUCE_DECLARE_NON_COPYABLE (Content)
};

//==============================================================================
// The content of the "Audio / MIDI Settings" dialog: the framework's device selector, which sets
// its own height to its rows whenever it is laid out. As the dialog's content itself it would ask
// the dialog for that height in answer to every size the window manager gives, and a manager that
// keeps its own size (tiling, full-screen) answers each request with that size again, for ever:
// an endless resize storm on the message thread. Here the selector takes the panel's width and
// keeps its rows' height, and the panel asks for a new size only when the rows themselves change.
class OrvelStandalone::SettingsPanel : public juce::Component
{
public:
    explicit SettingsPanel (juce::AudioDeviceManager&);

    void resized() override;
    void childBoundsChanged (juce::Component*) override;

    juce::AudioDeviceSelectorComponent selector;

private:
    int rowsHeight = 0;

    JUCE_DECLARE_NON_COPYABLE (SettingsPanel)
};

//==============================================================================
// Runs the processor without a device, discarding its output, never faster than real time.
class OrvelStandalone::OfflineRenderer : public juce::Thread
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;
    static constexpr int blockWaitMs = 11; // a 512-sample block lasts ~10.7 ms at 48 kHz

    explicit OfflineRenderer (juce::AudioProcessor&);
    ~OfflineRenderer() override;
    void run() override;

    juce::AudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE (OfflineRenderer)
};
