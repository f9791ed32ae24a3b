// Device preferences: reading and limiting the settings file, the device report, applying with
// roll-back, restoring at start-up, and writes that never leave a half-written file.
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "OrvelAudioDevicePreferences.h"
#include "core/BoundedXml.h"

using app_testing::FakeDeviceBehaviour;

namespace
{
// Exercises the audio device preferences against a fake device and a temporary home folder, so no
// real sound card or user file is touched. The fixture supplies the settings path, the device
// manager and a behaviour object that can be changed while the device is open. Tests either write
// a settings file and load it, or open the fake device and then apply or restore values, checking
// the returned text, the device state and the file on disk. An empty returned string means
// success. Code that reads the current size or rate needs an open device first.
const juce::String notAvailable = "That setting is no longer available on this audio device.";

class AudioDevicePreferencesTest : public ::testing::Test
{
protected:
    juce::File settings() const { return home.folder.getChildFile ("prefs/Audio Settings.xml"); }

    // Writes the text as the settings file and returns preferences read from it. Each call
    // overwrites the previous contents, so one test can run many cases in turn.
    OrvelAudioDevicePreferences loadFrom (const juce::String& contents) const
    {
        settings().getParentDirectory().createDirectory();
        settings().replaceWithText (contents);
        return OrvelAudioDevicePreferences (settings());
    }

    // Opens the fake device at its defaults (256 samples); the manager sees no real device.
    void openFakeDevice()
    {
        // The fake has to be installed before initialise, which is when the manager looks for a
        // device to open. An ASSERT failing in this helper ends only the helper, not the test that
        // called it.
        device = app_testing::installFakeDevice (manager);
        ASSERT_EQ (manager.initialise (0, 2, nullptr, false), juce::String());
        ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);
    }

    // Dereferences the current device without a null check, so call it only once a device is known
    // to be open. Tests that provoke a refused open assert a non-null device first.
    int currentSize() { return manager.getCurrentAudioDevice()->getCurrentBufferSizeSamples(); }
    double currentRate() { return manager.getCurrentAudioDevice()->getCurrentSampleRate(); }

    // Members are destroyed in reverse order, so the manager goes before the temporary home folder
    // does.
    app_testing::ScopedTemporaryHome home;
    juce::AudioDeviceManager manager;
    std::shared_ptr<FakeDeviceBehaviour> device;
};
}

TEST_F (AudioDevicePreferencesTest, DefaultFileIsInTheApplicationDataFolder)
{
    EXPECT_EQ (OrvelAudioDevicePreferences::defaultFile(), home.settingsFile());
    OrvelAudioDevicePreferences preferences;
    EXPECT_EQ (preferences.file(), home.settingsFile());
    EXPECT_FALSE (home.settingsFile().getParentDirectory().exists()) << "loading must create nothing";
}

TEST_F (AudioDevicePreferencesTest, LoadingLimitsValuesAndRejectsUnsafeOrBrokenFiles)
{
    struct Case { const char* name; juce::String contents; int buffer; double rate; };
    // Out-of-range numbers are clamped, while unusable files give 0 for both values. For example,
    // buffer 99999 becomes 16384, rate -5 becomes 0, and a 20-digit buffer also ends at 16384
    // instead of wrapping round. In the size cap case the comment's filler alone is as long as the
    // cap, so the file exceeds it although its element is valid.
    const Case cases[] = {
        { "plain", "<?xml version=\"1.0\"?>\n<AudioPerformance buffer=\"512\" rate=\"44100\"/>", 512, 44100.0 },
        { "fractional rate kept", "<AudioPerformance buffer=\"256\" rate=\"44100.5\"/>", 256, 44100.5 },
        { "out of range", "<AudioPerformance buffer=\"99999\" rate=\"-5\"/>", 16384, 0.0 },
        { "rate above limit", "<AudioPerformance buffer=\"-1\" rate=\"999999\"/>", 0, 384000.0 },
        { "huge integer", "<AudioPerformance buffer=\"99999999999999999999\" rate=\"48000\"/>", 16384, 48000.0 },
        { "root name ignored", "<Something buffer=\"128\" rate=\"48000\"/>", 128, 48000.0 },
        { "attributes absent", "<AudioPerformance/>", 0, 0.0 },
        { "not numbers", "<AudioPerformance buffer=\"many\" rate=\"fast\"/>", 0, 0.0 },
        { "cut inside a value", "<AudioPerformance buffer=\"512\" rate=\"44", 0, 0.0 },
        { "root never closed", "<AudioPerformance buffer=\"512\" rate=\"44100\"><a/>", 0, 0.0 },
        { "not xml", "buffer=512 rate=44100", 0, 0.0 },
        { "empty", "", 0, 0.0 },
        { "document type", "<!DOCTYPE a [<!ENTITY n \"512\">]><AudioPerformance buffer=\"512\" rate=\"48000\"/>", 0, 0.0 },
        { "entity only", "<AudioPerformance buffer=\"512\" rate=\"48000\"><!ENTITY x \"y\"></AudioPerformance>", 0, 0.0 },
        { "over the size cap", "<AudioPerformance buffer=\"512\" rate=\"48000\"/><!--"
                                   + juce::String::repeatedString ("x", (int) OrvelAudioDevicePreferences::maxFileBytes) + "-->", 0, 0.0 },
    };
    for (const auto& c : cases)
    {
        const auto preferences = loadFrom (c.contents);
        EXPECT_EQ (preferences.bufferSize, c.buffer) << c.name;
        EXPECT_EQ (preferences.sampleRate, c.rate) << c.name;
    }

    // A file that does not exist must give the same zeros as a broken one.
    settings().deleteFile();
    const OrvelAudioDevicePreferences missing (settings());
    EXPECT_EQ (missing.bufferSize, 0);
    EXPECT_EQ (missing.sampleRate, 0.0);
}

// The settings file goes through the same bounded reader as every outside file: nesting deeper
// than it allows is refused (the defaults stay) instead of recursing once per level.
TEST_F (AudioDevicePreferencesTest, DeeplyNestedFileWithinTheCapIsRefusedWithoutHarm)
{
    const auto nested = [this] (int depth)
    {
        return loadFrom ("<AudioPerformance buffer=\"64\" rate=\"48000\">" + juce::String::repeatedString ("<a>", depth)
                         + juce::String::repeatedString ("</a>", depth) + "</AudioPerformance>");
    };
    // The root element counts as one level, so maxDepth - 1 nested elements reach exactly the
    // deepest nesting that is still accepted.
    EXPECT_EQ (nested (BoundedXml::maxDepth - 1).bufferSize, 64);
    // Each level costs 7 bytes, 3 for the opening tag and 4 for the closing one. Dividing the cap
    // by 8 therefore fills about seven eighths of it and leaves room for the root, so the refusal
    // comes from depth and not from size.
    const auto deep = nested ((int) OrvelAudioDevicePreferences::maxFileBytes / 8);
    EXPECT_EQ (deep.bufferSize, 0);
    EXPECT_EQ (deep.sampleRate, 0.0);
}

TEST_F (AudioDevicePreferencesTest, ReportDescribesTheCurrentDevice)
{
    EXPECT_TRUE (OrvelAudioDevicePreferences::read (manager).bufferSizes.empty()) << "no device yet";

    openFakeDevice();
    // The lists are changed after opening, so the report has to query the device again. Zero and
    // negative entries must be dropped while the rest keep the device's order.
    device->bufferSizes = { 0, 128, -4, 256, 512 };
    device->sampleRates = { 48000.0, 0.0, 44100.0 };
    const auto info = OrvelAudioDevicePreferences::read (manager);
    EXPECT_EQ (info.bufferSizes, (std::vector<int> { 128, 256, 512 }));
    EXPECT_EQ (info.sampleRates, (std::vector<double> { 48000.0, 44100.0 }));
    EXPECT_EQ (info.bufferSize, 256);
    EXPECT_EQ (info.sampleRate, currentRate());
    // The fake's latency is 480 samples, which is 10 ms at 48000 Hz. The rate is taken from the
    // device because the test does not fix which one is opened by default.
    EXPECT_NEAR (info.outputLatencyMs, 480.0 * 1000.0 / currentRate(), 1e-9);
    EXPECT_EQ (info.deviceName, juce::String ("Fake Output"));
}

TEST_F (AudioDevicePreferencesTest, ApplySetsTheDeviceAndSavesWhatItAccepted)
{
    openFakeDevice();
    OrvelAudioDevicePreferences preferences (settings());
    EXPECT_EQ (preferences.apply (manager, 512, 44100.0), juce::String());
    EXPECT_EQ (currentSize(), 512);
    EXPECT_EQ (currentRate(), 44100.0);
    EXPECT_EQ (preferences.bufferSize, 512);
    EXPECT_EQ (preferences.sampleRate, 44100.0);

    // Written with the framework's writer: the declaration, then the one element.
    const auto xml = juce::parseXML (settings());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("AudioPerformance"));
    EXPECT_EQ (xml->getNumChildElements(), 0);
    EXPECT_EQ (xml->getStringAttribute ("buffer"), juce::String ("512"));
    EXPECT_EQ (xml->getDoubleAttribute ("rate"), 44100.0);
    EXPECT_TRUE (settings().loadFileAsString().startsWith ("<?xml"));

    const OrvelAudioDevicePreferences reloaded (settings());
    EXPECT_EQ (reloaded.bufferSize, 512);
    EXPECT_EQ (reloaded.sampleRate, 44100.0);

    // The device accepts but reports another size: the reported value is what is remembered.
    device->reportedBufferSize = 300;
    EXPECT_EQ (preferences.apply (manager, 128, 48000.0), juce::String());
    EXPECT_EQ (preferences.bufferSize, 300);
    EXPECT_EQ (OrvelAudioDevicePreferences (settings()).bufferSize, 300);
    EXPECT_EQ (settings().getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1) << "no temporary file left";
}

TEST_F (AudioDevicePreferencesTest, ApplyRefusesWhatTheDeviceDoesNotOffer)
{
    // Applied before any device is opened, so there is nothing that could offer the requested
    // values.
    OrvelAudioDevicePreferences preferences (settings());
    EXPECT_EQ (preferences.apply (manager, 256, 48000.0), notAvailable) << "no device open";

    openFakeDevice();
    struct Case { int size; double rate; };
    // Rates must match an offered one closely: 0.01 Hz either side of 44100 is already refused.
    // Zero stands for "nothing saved" when loading, but it is not a valid request here.
    const Case cases[] = { { 1024, 48000.0 }, { 256, 44099.99 }, { 256, 44100.01 }, { 0, 48000.0 }, { 256, 0.0 } };
    for (const auto& c : cases)
        EXPECT_EQ (preferences.apply (manager, c.size, c.rate), notAvailable) << c.size << " " << c.rate;
    EXPECT_EQ (currentSize(), 256);
    EXPECT_FALSE (settings().exists());
    EXPECT_EQ (preferences.bufferSize, 0);
}

TEST_F (AudioDevicePreferencesTest, RefusedSetupRollsBackAndSavesNothing)
{
    openFakeDevice();
    const double rateBefore = currentRate();
    OrvelAudioDevicePreferences preferences (settings());

    // Only 512 is refused, so going back to 256 can succeed. The preferences stay at 0 because
    // values are remembered only after the device has accepted them.
    device->refusedBufferSize = 512;
    EXPECT_EQ (preferences.apply (manager, 512, 44100.0), juce::String ("Fake device refused 512 samples."));
    ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (currentSize(), 256);
    EXPECT_EQ (currentRate(), rateBefore);
    EXPECT_FALSE (settings().exists());
    EXPECT_EQ (preferences.bufferSize, 0);

    // Now the return to 256 fails as well, so the message must carry both errors, the refused
    // request first. The current device is not read after this point.
    device->refuseEveryOpen = true;
    EXPECT_EQ (preferences.apply (manager, 128, 44100.0),
               juce::String ("Fake device refused 128 samples. Previous audio settings could not be restored: "
                             "Fake device refused 256 samples."));
    EXPECT_FALSE (settings().exists());
}

TEST_F (AudioDevicePreferencesTest, FailedWriteKeepsTheOldFileAndTheNewDeviceSettings)
{
    openFakeDevice();
    // A name so long that no temporary sibling can be created beside it.
    const auto target = home.folder.getChildFile (juce::String::repeatedString ("s", 240) + ".xml");
    const juce::String oldContents = "<AudioPerformance buffer=\"128\" rate=\"48000\"/>";
    {
        // Written through a direct stream because replaceWithText would itself go through a
        // temporary sibling. The enclosing braces close the stream, so the contents are on disk
        // before the preferences load them.
        juce::FileOutputStream out (target);
        ASSERT_TRUE (out.openedOk() && out.writeText (oldContents, false, false, nullptr));
    }

    OrvelAudioDevicePreferences preferences (target);
    // A non-empty result does not always mean the device was left unchanged: here the switch to
    // 512 worked and only the save failed.
    EXPECT_EQ (preferences.apply (manager, 512, 44100.0), juce::String ("Audio changed, but these settings could not be saved."));
    EXPECT_EQ (currentSize(), 512) << "the device keeps the new settings";
    EXPECT_EQ (target.loadFileAsString(), oldContents);
}

TEST_F (AudioDevicePreferencesTest, ApplyCreatesTheMissingFolder)
{
    openFakeDevice();
    // Uses the default path, whose folder does not exist yet, so the first save has to create it.
    OrvelAudioDevicePreferences preferences;
    EXPECT_EQ (preferences.apply (manager, 128, 48000.0), juce::String());
    EXPECT_EQ (OrvelAudioDevicePreferences().bufferSize, 128);
    EXPECT_TRUE (home.settingsFile().existsAsFile());
}

TEST_F (AudioDevicePreferencesTest, RestoreUsesEachSavedValueOnlyWhereTheDeviceOffersIt)
{
    openFakeDevice();
    const double defaultRate = currentRate();
    // Picks whichever of the two rates is not the default, so that a restored rate can be told
    // apart from an untouched one.
    const double otherRate = defaultRate == 48000.0 ? 44100.0 : 48000.0;

    struct Case { const char* name; int savedSize; double savedRate; int fallback; int size; double rate; };
    // Size and rate are judged separately: an unavailable 16384 leaves the size at 256 while the
    // saved rate is still applied. In the last case nothing is saved, so the fallback of 512 is
    // used.
    const Case cases[] = {
        { "nothing saved", 0, 0.0, 0, 256, defaultRate },
        { "both offered", 512, otherRate, 0, 512, otherRate },
        { "size not offered", 16384, otherRate, 0, 256, otherRate },
        { "rate a hundredth off", 128, otherRate - 0.01, 0, 128, defaultRate },
        { "fallback size", 0, 0.0, 512, 512, defaultRate },
    };
    for (const auto& c : cases)
    {
        // The device is shared by all cases, so each starts by returning it to 256 samples and the
        // default rate. Editing a copy of the current setup keeps its other fields, such as the
        // device name.
        ASSERT_EQ (manager.setAudioDeviceSetup ([&] { auto s = manager.getAudioDeviceSetup(); s.bufferSize = 256; s.sampleRate = defaultRate; return s; }(), true),
                   juce::String());
        OrvelAudioDevicePreferences preferences (settings());
        preferences.bufferSize = c.savedSize;
        preferences.sampleRate = c.savedRate;
        EXPECT_EQ (preferences.restore (manager, c.fallback), juce::String()) << c.name;
        EXPECT_EQ (currentSize(), c.size) << c.name;
        EXPECT_EQ (currentRate(), c.rate) << c.name;
    }
    EXPECT_FALSE (settings().exists()) << "restoring never writes";
}

TEST_F (AudioDevicePreferencesTest, RestoreReportsTheDevicesErrorAndPutsTheOldSetupBack)
{
    openFakeDevice();
    OrvelAudioDevicePreferences preferences (settings());
    // Set in memory only, with the rate left at 0. The fake lists 512 as available but refuses to
    // open with it, so the error comes from the device and not from the check of offered sizes.
    preferences.bufferSize = 512;
    device->refusedBufferSize = 512;
    EXPECT_EQ (preferences.restore (manager, 0), juce::String ("Fake device refused 512 samples."));
    ASSERT_NE (manager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (currentSize(), 256);
}
