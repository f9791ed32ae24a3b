// Audio-performance panel over a real editor, with the editor's host hooks filled by a fake
// device (as the application fills them) or left empty (as every plug-in host does).
#include "editor/OrvelAudioPerformancePanel.h"
#include "EditorScene.h"
#include "TestSupport.h"

namespace
{
struct FakeDevice
{
    OrvelHostControls::AudioPerformanceInfo report;
    juce::String answer;  // what applying returns
    std::vector<std::pair<int, double>> applied;
    int reports = 0;
};

OrvelHostControls::AudioPerformanceInfo device (std::vector<int> sizes, std::vector<double> rates, int size, double rate)
{
    return { std::move (sizes), std::move (rates), size, rate, 7.5, "Fake Interface" };
}

struct PanelScene : editor_scene::Scene
{
    explicit PanelScene (bool hostReports = true)
    {
        if (hostReports)
        {
            hooks().audioPerformance = [this] { ++fake.reports; return fake.report; };
            hooks().applyAudioSettings = [this] (int size, double rate)
            {
                fake.applied.emplace_back (size, rate);
                if (fake.answer.isEmpty())
                    fake.report.bufferSize = size, fake.report.sampleRate = rate;
                return fake.answer;
            };
        }
    }

    OrvelHostControls& hooks() { return *dynamic_cast<OrvelHostControls*> (editor.get()); }
    OrvelAudioPerformancePanel& open()
    {
        panel = std::make_unique<OrvelAudioPerformancePanel> (*editor, processor, hooks());
        return *panel;
    }

    FakeDevice fake;
    std::unique_ptr<OrvelAudioPerformancePanel> panel;
};

struct Enabled { bool bufferDown, bufferUp, rateDown, rateUp, apply; };

void expectEnabled (const OrvelAudioPerformancePanel& panel, Enabled e)
{
    EXPECT_EQ (panel.bufferDownButton.isEnabled(), e.bufferDown);
    EXPECT_EQ (panel.bufferUpButton.isEnabled(), e.bufferUp);
    EXPECT_EQ (panel.rateDownButton.isEnabled(), e.rateDown);
    EXPECT_EQ (panel.rateUpButton.isEnabled(), e.rateUp);
    EXPECT_EQ (panel.applyButton.isEnabled(), e.apply);
}

const juce::String applyHint ("Applying briefly restarts audio. Settings are saved on this device.");
}

// A size listed twice is offered once; steps stop at the ends (their buttons disabled there),
// and APPLY is offered only for a pair that differs from the device's.
TEST (AudioPerformancePanel, StepsThroughOfferedValuesOnce)
{
    PanelScene scene;
    REQUIRE_WINDOW (scene);
    scene.fake.report = device ({ 256, 128, 256, 512 }, { 48000.0, 44100.0, 48000.0 }, 256, 48000.0);
    auto& panel = scene.open();
    EXPECT_EQ (panel.bufferChoices, (std::vector<int> { 128, 256, 512 }));
    EXPECT_EQ (panel.rateChoices, (std::vector<double> { 44100.0, 48000.0 }));
    EXPECT_EQ (panel.deviceLabel.getText(), "Fake Interface");
    EXPECT_EQ (panel.bufferLabel.getText(), "256 samples  /  5.3 ms");
    EXPECT_EQ (panel.rateLabel.getText(), "48 kHz");
    EXPECT_EQ (panel.statusLabel.getText(), applyHint);
    EXPECT_TRUE (panel.readoutLabel.getText().endsWith ("%   |   Active 256 samples / 48.0 kHz   |   Output 7.5 ms"));
    expectEnabled (panel, { true, true, true, false, false });

    scene.window.click (panel.bufferUpButton);
    EXPECT_EQ (panel.pendingBufferSize, 512);
    EXPECT_EQ (panel.bufferLabel.getText(), "512 samples  /  10.7 ms");
    expectEnabled (panel, { true, false, true, false, true });
    panel.stepBuffer (1);  // past the largest: unchanged
    EXPECT_EQ (panel.pendingBufferSize, 512);

    scene.window.click (panel.rateDownButton);
    scene.window.click (panel.bufferDownButton);
    scene.window.click (panel.bufferDownButton);
    EXPECT_EQ (panel.pendingBufferSize, 128);
    EXPECT_EQ (panel.rateLabel.getText(), "44.1 kHz");
    EXPECT_EQ (panel.bufferLabel.getText(), "128 samples  /  2.9 ms");
    expectEnabled (panel, { false, true, false, true, true });
    EXPECT_EQ (panel.rateHint(), "Higher rates use more CPU. 44.1 / 48 kHz suit everyday use.");

    // Back to what the device has: nothing to apply.
    panel.stepBuffer (1);
    panel.stepRate (1);
    EXPECT_FALSE (panel.applyButton.isEnabled());
    EXPECT_TRUE (scene.fake.applied.empty());
}

TEST (AudioPerformancePanel, SingleRateShowsTheFixedRateHint)
{
    PanelScene scene;
    scene.fake.report = device ({ 64, 128 }, { 44100.0 }, 128, 44100.0);
    auto& panel = scene.open();
    EXPECT_EQ (panel.rateHint(), "Sample rate is fixed by this audio route. Other devices may offer more.");
    expectEnabled (panel, { true, false, false, false, false });
}

// APPLY hands the pair to the host; a refusal keeps the host's words until the next step, and
// the pending values return to what the device reports.
TEST (AudioPerformancePanel, ApplyShowsTheHostsAnswer)
{
    PanelScene scene;
    REQUIRE_WINDOW (scene);
    scene.fake.report = device ({ 128, 256, 512 }, { 44100.0, 48000.0 }, 256, 48000.0);
    auto& panel = scene.open();

    scene.fake.answer = "That setting is no longer available on this audio device.";
    scene.window.click (panel.bufferUpButton);
    scene.window.click (panel.applyButton);
    ASSERT_EQ (scene.fake.applied.size(), 1u);
    EXPECT_EQ (scene.fake.applied[0], (std::pair<int, double> (512, 48000.0)));
    EXPECT_EQ (panel.statusLabel.getText(), scene.fake.answer);
    EXPECT_EQ (panel.pendingBufferSize, 256);
    testing_support::pumpMessages (600);  // polls that find the device unchanged keep the words
    EXPECT_EQ (panel.statusLabel.getText(), scene.fake.answer);

    scene.fake.answer.clear();
    scene.window.click (panel.rateDownButton);
    EXPECT_EQ (panel.statusLabel.getText(), applyHint);  // a step clears the message
    scene.window.click (panel.applyButton);
    EXPECT_EQ (scene.fake.applied.back(), (std::pair<int, double> (256, 44100.0)));
    EXPECT_EQ (panel.statusLabel.getText(), "Applied and saved. Active values show what the device accepted.");
    EXPECT_EQ (panel.rateLabel.getText(), "44.1 kHz");
    EXPECT_FALSE (panel.applyButton.isEnabled());
}

// A device changed behind the panel's back (the device dialog) is picked up by the poll, which
// drops the pending choice and says so.
TEST (AudioPerformancePanel, PollNoticesADeviceChange)
{
    PanelScene scene;
    scene.fake.report = device ({ 128, 256, 512 }, { 44100.0, 48000.0 }, 256, 48000.0);
    auto& panel = scene.open();
    panel.stepBuffer (1);

    scene.fake.report = device ({ 64, 1024 }, { 96000.0 }, 1024, 96000.0);
    scene.fake.report.deviceName = "Other Interface";
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return panel.deviceLabel.getText() == "Other Interface"; }));
    EXPECT_EQ (panel.statusLabel.getText(), "Audio device changed. Showing its current settings.");
    EXPECT_EQ (panel.pendingBufferSize, 1024);
    EXPECT_EQ (panel.rateLabel.getText(), "96 kHz");
    expectEnabled (panel, { true, false, false, false, false });
}

// While a take or a resample capture runs, APPLY is off and nothing reaches the device.
TEST (AudioPerformancePanel, RecordingDisablesApply)
{
    for (auto flag : { &OrvelProcessor::takeRecording, &OrvelProcessor::resampling })
    {
        PanelScene scene;
        scene.fake.report = device ({ 128, 256 }, { 48000.0 }, 128, 48000.0);
        auto& panel = scene.open();
        panel.stepBuffer (1);
        ASSERT_TRUE (panel.applyButton.isEnabled());

        (scene.processor.*flag) = true;
        panel.refresh();
        EXPECT_FALSE (panel.applyButton.isEnabled());
        EXPECT_EQ (panel.statusLabel.getText(), "Finish recording before applying audio settings.");
        panel.applySettings();
        EXPECT_TRUE (scene.fake.applied.empty());

        (scene.processor.*flag) = false;
        ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return panel.applyButton.isEnabled(); }));
        EXPECT_EQ (panel.statusLabel.getText(), applyHint);
    }
}

TEST (AudioPerformancePanel, NoDeviceOffersNothing)
{
    PanelScene scene;  // the report stays default-constructed
    auto& panel = scene.open();
    EXPECT_EQ (panel.deviceLabel.getText(), "Audio device unavailable");
    EXPECT_EQ (panel.bufferLabel.getText(), "0 samples  /  0.0 ms");
    EXPECT_EQ (panel.rateLabel.getText(), "0 kHz");
    expectEnabled (panel, { false, false, false, false, false });
}

// Without both hooks (every plug-in host, or a host that reports but cannot apply) the panel
// shows the processor's block size and rate, offers nothing and follows the host's changes.
TEST (AudioPerformancePanel, ReadOnlyWithoutBothHooks)
{
    for (bool reportOnly : { false, true })
    {
        SCOPED_TRACE (reportOnly ? "report only" : "no hooks");
        PanelScene scene (false);
        if (reportOnly)
            scene.hooks().audioPerformance = [&] { ++scene.fake.reports; return device ({ 64 }, { 48000.0 }, 64, 48000.0); };
        scene.processor.currentBlockSize = 512;
        scene.processor.currentSampleRate = 44100.0;
        auto& panel = scene.open();
        EXPECT_FALSE (panel.editable);
        EXPECT_EQ (panel.deviceLabel.getText(), "Controlled by your DAW");
        EXPECT_EQ (panel.bufferLabel.getText(), "512 samples  /  11.6 ms");
        EXPECT_EQ (panel.rateLabel.getText(), "44.1 kHz");
        EXPECT_EQ (panel.statusLabel.getText(), "Change buffer and sample rate in your DAW's audio settings.");
        EXPECT_FALSE (panel.readoutLabel.getText().contains ("Output"));
        expectEnabled (panel, { false, false, false, false, false });

        scene.processor.currentBlockSize = 1024;
        scene.processor.currentSampleRate = 48000.0;
        ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return panel.rateLabel.getText() == "48 kHz"; }));
        EXPECT_EQ (panel.bufferLabel.getText(), "1024 samples  /  21.3 ms");
        EXPECT_TRUE (panel.readoutLabel.getText().contains ("Active 1024 samples / 48.0 kHz"));
        EXPECT_EQ (scene.fake.reports, 0);
    }
}

// Card min(W, 604) - 24 by min(H, 464) - 24, centred; content less 18 px. At 1260 x 800: card
// (340, 180, 580, 440), content (358, 198, 544, 404).
TEST (AudioPerformancePanel, LayoutAtBothEditorSizes)
{
    PanelScene scene;
    auto& panel = scene.open();
    for (auto [width, height, x, y] : { std::tuple (1260, 800, 358, 198), std::tuple (760, 600, 108, 98) })
    {
        SCOPED_TRACE (width);
        scene.editor->setSize (width, height);
        EXPECT_EQ (panel.cardBounds, juce::Rectangle<int> (x - 18, y - 18, 580, 440));
        EXPECT_EQ (panel.closeButton.getBounds(), juce::Rectangle<int> (x + 468, y, 76, 44));
        EXPECT_EQ (panel.titleLabel.getBounds(), juce::Rectangle<int> (x, y, 468, 44));
        EXPECT_EQ (panel.deviceLabel.getBounds(), juce::Rectangle<int> (x, y + 44, 544, 30));
        EXPECT_EQ (panel.bufferUpButton.getBounds(), juce::Rectangle<int> (x + 486, y + 96, 58, 48));
        EXPECT_EQ (panel.bufferDownButton.getBounds(), juce::Rectangle<int> (x + 422, y + 96, 58, 48));
        EXPECT_EQ (panel.bufferLabel.getBounds(), juce::Rectangle<int> (x, y + 96, 422, 48));
        EXPECT_EQ (panel.rateLabel.getBounds(), juce::Rectangle<int> (x, y + 188, 422, 48));
        EXPECT_EQ (panel.readoutLabel.getBounds(), juce::Rectangle<int> (x, y + 270, 544, 28));
        EXPECT_EQ (panel.applyButton.getBounds(), juce::Rectangle<int> (x + 432, y + 360, 112, 44));
        EXPECT_EQ (panel.statusLabel.getBounds(), juce::Rectangle<int> (x, y + 298, 544, 62));
    }
}
