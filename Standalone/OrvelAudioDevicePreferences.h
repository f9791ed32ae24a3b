// The application's remembered audio settings (buffer size and sample rate only), the device
// report for the editor, and applying new settings with roll-back.
#pragma once

#include <JuceHeader.h>

#include "editor/OrvelHostControls.h"

class OrvelAudioDevicePreferences
{
public:
    static constexpr int maxBufferSize = 16384;
    static constexpr double maxSampleRate = 384000.0;
    // The file holds two attributes; anything larger is not ours and is treated as unreadable.
    static constexpr juce::int64 maxFileBytes = 16 * 1024;

    // Loads "Audio Settings.xml" from the user's application-data folder.
    OrvelAudioDevicePreferences();
    // Loads from (and later saves to) the given file instead.
    explicit OrvelAudioDevicePreferences (const juce::File& settingsFile);

    static juce::File defaultFile();
    const juce::File& file() const { return settingsFile; }

    static OrvelHostControls::AudioPerformanceInfo read (juce::AudioDeviceManager&);

    // Message thread. Empty on success, else a message for the user.
    juce::String apply (juce::AudioDeviceManager&, int newBufferSize, double newSampleRate);
    // Re-applies the saved pair where the current device offers it. Empty, or the device's error.
    juce::String restore (juce::AudioDeviceManager&, int fallbackBufferSize);

    int bufferSize = 0;       // samples, 0..maxBufferSize; 0 = nothing saved
    double sampleRate = 0.0;  // Hz, 0..maxSampleRate; 0 = nothing saved

private:
    void load();
    bool save() const;

    juce::File settingsFile;
};
