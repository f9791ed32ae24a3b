// Audio device preferences: "Audio Settings.xml", the device report and apply/restore.
#include "OrvelAudioDevicePreferences.h"

#include "core/BoundedXml.h"

#include <algorithm>
#include <cmath>

namespace
{
const char* const notAvailableText = "That setting is no longer available on this audio device.";

// Non-finite text (NaN, infinities) counts as absent or as the nearest limit, never as a value.
double limitedNumber (const juce::String& text, double maximum)
{
    const double value = text.getDoubleValue();
    if (std::isnan (value))
        return 0.0;
    return juce::jlimit (0.0, maximum, value);
}

template <typename T>
bool offers (const std::vector<T>& values, T value)
{
    // Exact comparison on purpose: a saved 44099.99 must not select 44100.
    return std::find (values.begin(), values.end(), value) != values.end();
}
}

OrvelAudioDevicePreferences::OrvelAudioDevicePreferences()
    : OrvelAudioDevicePreferences (defaultFile())
{
}

OrvelAudioDevicePreferences::OrvelAudioDevicePreferences (const juce::File& fileToUse)
    : settingsFile (fileToUse)
{
    load();
}

juce::File OrvelAudioDevicePreferences::defaultFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("OrvelGrain")
        .getChildFile ("Audio Settings.xml");
}

void OrvelAudioDevicePreferences::load()
{
    bufferSize = 0;
    sampleRate = 0.0;

    // The root element's name is not checked: only the two attributes matter.
    // The settings file is outside input: size-capped, no document type or entities.
    const auto element = BoundedXml::readFile (settingsFile, maxFileBytes);
    if (element == nullptr)
        return;

    bufferSize = (int) limitedNumber (element->getStringAttribute ("buffer"), (double) maxBufferSize);
    sampleRate = limitedNumber (element->getStringAttribute ("rate"), maxSampleRate);
}

bool OrvelAudioDevicePreferences::save() const
{
    juce::XmlElement element ("AudioPerformance");
    element.setAttribute ("buffer", bufferSize);
    element.setAttribute ("rate", sampleRate);

    settingsFile.getParentDirectory().createDirectory(); // a failure shows up as the write failing

    // The target is only ever replaced by a complete file.
    juce::TemporaryFile temporary (settingsFile);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk())
            return false;
        element.writeTo (out);
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}

OrvelHostControls::AudioPerformanceInfo OrvelAudioDevicePreferences::read (juce::AudioDeviceManager& deviceManager)
{
    OrvelHostControls::AudioPerformanceInfo info;
    auto* device = deviceManager.getCurrentAudioDevice();
    if (device == nullptr)
        return info;

    for (const int size : device->getAvailableBufferSizes())
        if (size > 0)
            info.bufferSizes.push_back (size);
    for (const double rate : device->getAvailableSampleRates())
        if (rate > 0.0)
            info.sampleRates.push_back (rate);

    info.bufferSize = device->getCurrentBufferSizeSamples();
    info.sampleRate = device->getCurrentSampleRate();
    info.outputLatencyMs = info.sampleRate > 0.0 ? device->getOutputLatencyInSamples() * 1000.0 / info.sampleRate : 0.0;
    info.deviceName = device->getName();
    return info;
}

juce::String OrvelAudioDevicePreferences::apply (juce::AudioDeviceManager& deviceManager, int newBufferSize, double newSampleRate)
{
    const auto info = read (deviceManager);
    if (! offers (info.bufferSizes, newBufferSize) || ! offers (info.sampleRates, newSampleRate))
        return notAvailableText;

    const auto oldSetup = deviceManager.getAudioDeviceSetup();
    auto newSetup = oldSetup;
    newSetup.bufferSize = newBufferSize;
    newSetup.sampleRate = newSampleRate;

    auto error = deviceManager.setAudioDeviceSetup (newSetup, true);
    if (error.isNotEmpty())
    {
        const auto rollBackError = deviceManager.setAudioDeviceSetup (oldSetup, true);
        if (rollBackError.isNotEmpty())
            error << " Previous audio settings could not be restored: " << rollBackError;
        return error;
    }

    // Remember what the device accepted, which may differ from the request.
    const auto accepted = read (deviceManager);
    bufferSize = juce::jlimit (0, maxBufferSize, accepted.bufferSize);
    sampleRate = juce::jlimit (0.0, maxSampleRate, accepted.sampleRate);

    if (! save())
        return "Audio changed, but these settings could not be saved.";
    return {};
}

juce::String OrvelAudioDevicePreferences::restore (juce::AudioDeviceManager& deviceManager, int fallbackBufferSize)
{
    const auto info = read (deviceManager);
    const auto oldSetup = deviceManager.getAudioDeviceSetup();
    auto newSetup = oldSetup;

    // Each saved value the device no longer offers is skipped silently, on its own.
    const int wantedSize = bufferSize > 0 ? bufferSize : fallbackBufferSize;
    if (offers (info.bufferSizes, wantedSize))
        newSetup.bufferSize = wantedSize;
    if (offers (info.sampleRates, sampleRate))
        newSetup.sampleRate = sampleRate;

    const auto error = deviceManager.setAudioDeviceSetup (newSetup, true);
    if (error.isNotEmpty())
        deviceManager.setAudioDeviceSetup (oldSetup, true);
    return error;
}
