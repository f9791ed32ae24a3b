// Hooks through which a program showing the editor adds menu entries and reports and sets its
// audio device. The editor only tests and calls them; a VST3 host leaves them all empty.
#pragma once

#include <JuceHeader.h>

#include <functional>
#include <vector>

class OrvelHostControls
{
public:
    // A device report; default-constructed means no device is open.
    struct AudioPerformanceInfo
    {
        std::vector<int> bufferSizes;     // samples, each above 0, in the device's order
        std::vector<double> sampleRates;  // Hz, each above 0, in the device's order
        int bufferSize = 0;               // samples; 0 without a device
        double sampleRate = 0.0;          // Hz; 0 without a device
        double outputLatencyMs = 0.0;
        juce::String deviceName;
    };

    // Polymorphic only so that the editor can be reached as this base by a cross-cast.
    virtual ~OrvelHostControls() = default;

    // Every entry id the host adds is 1000 or above; the editor passes such ids back unchanged.
    std::function<void (juce::PopupMenu&)> addMenuItems;
    std::function<void (int)> menuItemChosen;
    std::function<juce::String()> hostStatus;
    std::function<AudioPerformanceInfo()> audioPerformance;
    // Returns an empty text on success, else a message for the user.
    std::function<juce::String (int bufferSize, double sampleRate)> applyAudioSettings;
};
