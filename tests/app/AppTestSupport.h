// Helpers for the application's tests: a scriptable fake audio device and a fresh HOME folder.
#pragma once

#include <JuceHeader.h>

#include "TestSupport.h"

#include <cstdlib>
#include <dlfcn.h>
#include <memory>

namespace app_testing
{
// What the fake device offers and how it answers; shared with every device the type creates.
struct FakeDeviceBehaviour
{
    juce::String name = "Fake Output";
    juce::Array<int> bufferSizes { 128, 256, 512 };
    juce::Array<double> sampleRates { 44100.0, 48000.0 };
    int defaultBufferSize = 256;
    int outputLatency = 480;
    bool refuseEveryOpen = false;
    int refusedBufferSize = -1;       // opening with this size fails
    int reportedBufferSize = 0;       // when above 0, reported after any open instead of the request
    int devicesCreated = 0;
};

class FakeDevice : public juce::AudioIODevice
{
public:
    explicit FakeDevice (std::shared_ptr<FakeDeviceBehaviour> b)
        : juce::AudioIODevice (b->name, "Fake"), behaviour (std::move (b)) {}
    ~FakeDevice() override { stop(); }

    juce::StringArray getOutputChannelNames() override { return { "Left", "Right" }; }
    juce::StringArray getInputChannelNames() override { return { "In 1", "In 2" }; }
    juce::Array<double> getAvailableSampleRates() override { return behaviour->sampleRates; }
    juce::Array<int> getAvailableBufferSizes() override { return behaviour->bufferSizes; }
    int getDefaultBufferSize() override { return behaviour->defaultBufferSize; }

    juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double rate, int size) override
    {
        if (behaviour->refuseEveryOpen || size == behaviour->refusedBufferSize)
            return "Fake device refused " + juce::String (size) + " samples.";
        opened = true;
        currentRate = rate;
        currentSize = behaviour->reportedBufferSize > 0 ? behaviour->reportedBufferSize : size;
        activeInputs = inputs;
        activeOutputs = outputs;
        return {};
    }

    void close() override { stop(); opened = false; }
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        if (newCallback != nullptr)
            newCallback->audioDeviceAboutToStart (this);
        callback = newCallback;
    }
    void stop() override
    {
        if (auto* previous = std::exchange (callback, nullptr))
            previous->audioDeviceStopped();
    }
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return currentSize; }
    double getCurrentSampleRate() override { return currentRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return behaviour->outputLatency; }
    int getInputLatencyInSamples() override { return 0; }

private:
    std::shared_ptr<FakeDeviceBehaviour> behaviour;
    juce::AudioIODeviceCallback* callback = nullptr;
    bool opened = false;
    double currentRate = 0.0;
    int currentSize = 0;
    juce::BigInteger activeInputs, activeOutputs;
};

class FakeDeviceType : public juce::AudioIODeviceType
{
public:
    explicit FakeDeviceType (std::shared_ptr<FakeDeviceBehaviour> b)
        : juce::AudioIODeviceType ("Fake"), behaviour (std::move (b)) {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return juce::StringArray (behaviour->name); }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override { return device != nullptr ? 0 : -1; }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String&) override
    {
        if (outputName != behaviour->name)
            return nullptr;
        ++behaviour->devicesCreated;
        return new FakeDevice (behaviour);
    }

private:
    std::shared_ptr<FakeDeviceBehaviour> behaviour;
};

// Makes the fake the manager's only device type; call before the manager is initialised.
inline std::shared_ptr<FakeDeviceBehaviour> installFakeDevice (juce::AudioDeviceManager& manager)
{
    auto behaviour = std::make_shared<FakeDeviceBehaviour>();
    manager.addAudioDeviceType (std::make_unique<FakeDeviceType> (behaviour));
    return behaviour;
}

using testing_support::ScopedTemporaryHome;

// Tests that put windows on the display take turns, across test processes: a new window takes
// the keyboard focus, and a test whose window loses it midway fails for nothing.
class ScopedWindowTurn
{
public:
    ScopedWindowTurn() { lock.enter(); }
    ~ScopedWindowTurn() { lock.exit(); }

private:
    juce::InterProcessLock lock { "OrvelGrainsTestWindows"
                                  + juce::File::createLegalFileName (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {})) };
};

inline bool hasDisplay()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}

// A framework application ignores X errors; this test runner is not one, so Xlib's default
// handler would end the process whenever a window vanishes between two of the framework's
// queries (windows of tests running beside this one come and go on the same display).
inline void tolerateXErrors()
{
    juce::Desktop::getInstance().getDisplays(); // connects to the X server, loading Xlib
    if (void* xlib = dlopen ("libX11.so.6", RTLD_NOW | RTLD_NOLOAD))
    {
        using ErrorHandler = int (*) (void*, void*);
        using SetErrorHandler = ErrorHandler (*) (ErrorHandler);
        if (auto setHandler = reinterpret_cast<SetErrorHandler> (dlsym (xlib, "XSetErrorHandler")))
            setHandler ([] (void*, void*) { return 0; });
        dlclose (xlib);
    }
}
}
