/*
 * Shows the active buffer size and sample rate and, where the host offers both callbacks, lets the
 * user choose and apply others. `info` holds what is active and the pending values what is chosen;
 * the step buttons move the pending values and applySettings sends them to the host. New reports
 * go through install, which resets the pending values to the active ones and calls refresh, where
 * the value, status and readout texts and the enabled states are worked out. tick follows changes
 * made elsewhere.
 */
#include "editor/OrvelAudioPerformancePanel.h"

#include "core/OrvelProcessor.h"
#include "editor/Theme.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr OrvelPopoverPanel::Frame audioPerformanceFrame { 604, 464, 18, 4, 0.4f };

const juce::String appliedText ("Applied and saved. Active values show what the device accepted.");
const juce::String deviceChangedText ("Audio device changed. Showing its current settings.");

// Sorting has to come first, because std::unique drops equal neighbours alone: { 512, 128, 512 }
// becomes { 128, 512 }. The binary searches in stepped rely on the ascending order.
template <typename T>
std::vector<T> ascendingOnce (std::vector<T> values)
{
    std::sort (values.begin(), values.end());
    values.erase (std::unique (values.begin(), values.end()), values.end());
    return values;
}

// The next offered value past `current` in `direction`, or `current` when there is none.
template <typename T>
T stepped (const std::vector<T>& choices, T current, int direction)
{
    // `current` need not be in the list. With { 128, 256, 512 }, 300 steps down to 256 and up to
    // 512, while 256 steps down to 128. At either end, or with an empty list, the value stays as
    // it is.
    if (direction < 0)
    {
        auto below = std::lower_bound (choices.begin(), choices.end(), current);
        return below == choices.begin() ? current : *std::prev (below);
    }
    auto above = std::upper_bound (choices.begin(), choices.end(), current);
    return above == choices.end() ? current : *above;
}
}

// `editable` is settled here for the panel's whole life and needs both host callbacks. The
// processor and the controls are kept as references and read again by tick, so both must outlive
// the panel.
OrvelAudioPerformancePanel::OrvelAudioPerformancePanel (juce::Component& editor, OrvelProcessor& p, OrvelHostControls& controls)
    : OrvelPopoverPanel (editor, "Audio performance panel", audioPerformanceFrame),
      processor (p),
      hostControls (controls),
      editable (controls.audioPerformance && controls.applyAudioSettings)
{
    const std::pair<juce::Label*, const char*> labels[] {
        { &titleLabel, "Audio performance title" }, { &deviceLabel, "Audio device" }, { &bufferLabel, "Audio buffer value" },
        { &rateLabel, "Audio sample rate value" },  { &readoutLabel, "Audio performance readouts" }, { &statusLabel, "Audio settings status" }
    };
    for (auto [label, name] : labels)
    {
        label->setName (name);
        label->setFont (Theme::font (14.0f, false));
        label->setColour (juce::Label::textColourId, Theme::text);
        addAndMakeVisible (*label);
    }
    statusLabel.setFont (Theme::font (12.0f, false));
    statusLabel.setJustificationType (juce::Justification::topLeft);
    titleLabel.setText ("AUDIO PERFORMANCE", juce::dontSendNotification);

    const std::pair<juce::TextButton*, const char*> buttons[] {
        { &bufferDownButton, "Decrease audio buffer" }, { &bufferUpButton, "Increase audio buffer" },
        { &rateDownButton, "Decrease sample rate" },    { &rateUpButton, "Increase sample rate" },
        { &applyButton, "Apply audio settings" },       { &closeButton, "Close audio settings" }
    };
    for (auto [button, name] : buttons)
    {
        button->setName (name);
        // The title is what assistive technology such as a screen reader announces for the button.
        button->setTitle (name);
        Theme::buttonAccent (*button, Theme::mint, false);
        addAndMakeVisible (*button);
    }
    bufferDownButton.onClick = [this] { stepBuffer (-1); };
    bufferUpButton.onClick = [this] { stepBuffer (1); };
    rateDownButton.onClick = [this] { stepRate (-1); };
    rateUpButton.onClick = [this] { stepRate (1); };
    applyButton.onClick = [this] { applySettings(); };
    closeButton.onClick = [this] { close(); };

    // Comes before openOverHost, so that the labels and choices are filled in before anything
    // there needs them.
    reload();
    openOverHost();
}

OrvelAudioPerformancePanel::~OrvelAudioPerformancePanel() = default;

juce::Colour OrvelAudioPerformancePanel::accent() const { return Theme::mint; }

// Resampling counts as recording: either one blocks applying.
bool OrvelAudioPerformancePanel::recording() const { return processor.takeRecording.load() || processor.resampling.load(); }

void OrvelAudioPerformancePanel::reload()
{
    if (editable)
    {
        install (hostControls.audioPerformance());
        return;
    }
    // Works on a copy, because install replaces `info` as a whole; the fields not set here keep
    // their values.
    auto own = info;
    own.bufferSize = processor.currentBlockSize.load();
    own.sampleRate = processor.currentSampleRate.load();
    own.deviceName = "Controlled by your DAW";
    install (std::move (own));
}

void OrvelAudioPerformancePanel::install (OrvelHostControls::AudioPerformanceInfo report)
{
    info = std::move (report);
    if (editable)
    {
        bufferChoices = ascendingOnce (info.bufferSizes);
        rateChoices = ascendingOnce (info.sampleRates);
    }
    // An unapplied choice is dropped here, so the step buttons start again from what is active.
    pendingBufferSize = info.bufferSize;
    pendingSampleRate = info.sampleRate;
    deviceLabel.setText (info.deviceName.isEmpty() ? juce::String ("Audio device unavailable") : info.deviceName,
                         juce::dontSendNotification);
    refresh();
    repaint();  // the rate hint depends on the offered rates
}

juce::String OrvelAudioPerformancePanel::rateText (double sampleRate)
{
    const double kHz = sampleRate / 1000.0;
    // Whole kilohertz lose their decimal: 48000 gives "48 kHz", while 44100 leaves a remainder of
    // 100 and gives "44.1 kHz".
    const bool whole = std::fmod (sampleRate, 1000.0) == 0.0;
    return (whole ? juce::String ((juce::int64) kHz) : juce::String (kHz, 1)) + " kHz";
}

juce::String OrvelAudioPerformancePanel::rateHint() const
{
    return editable && rateChoices.size() == 1 ? "Sample rate is fixed by this audio route. Other devices may offer more."
                                               : "Higher rates use more CPU. 44.1 / 48 kHz suit everyday use.";
}

void OrvelAudioPerformancePanel::refresh()
{
    // The time one buffer lasts: 256 samples at 48000 Hz make 256 * 1000 / 48000 = 5.3 ms. Without
    // a known rate it shows 0 instead of dividing by zero.
    const double duration = pendingSampleRate > 0.0 ? pendingBufferSize * 1000.0 / pendingSampleRate : 0.0;
    bufferLabel.setText (juce::String (pendingBufferSize) + " samples  /  " + juce::String (duration, 1) + " ms", juce::dontSendNotification);
    rateLabel.setText (rateText (pendingSampleRate), juce::dontSendNotification);

    // Compares with the ends of the list instead of looking the value up, so a pending size that
    // isn't offered can still step towards one that is.
    bufferDownButton.setEnabled (editable && ! bufferChoices.empty() && bufferChoices.front() < pendingBufferSize);
    bufferUpButton.setEnabled (editable && ! bufferChoices.empty() && pendingBufferSize < bufferChoices.back());
    rateDownButton.setEnabled (editable && ! rateChoices.empty() && rateChoices.front() < pendingSampleRate);
    rateUpButton.setEnabled (editable && ! rateChoices.empty() && pendingSampleRate < rateChoices.back());

    juce::String status;
    // Recording outranks `message`, which is kept and shows again once the recording is over.
    if (recording())
    {
        applyButton.setEnabled (false);
        status = editable ? "Finish recording before applying audio settings." : "Change buffer and sample rate in your DAW's audio settings.";
    }
    else if (editable)
    {
        // Enabled while at least one pending value differs from the active one, so audio isn't
        // restarted for nothing.
        applyButton.setEnabled (pendingBufferSize > 0 && pendingSampleRate > 0.0
                                && (pendingBufferSize != info.bufferSize || pendingSampleRate != info.sampleRate));
        status = message.isNotEmpty() ? message : juce::String ("Applying briefly restarts audio. Settings are saved on this device.");
    }
    else
    {
        applyButton.setEnabled (false);
        status = message.isNotEmpty() ? message : juce::String ("Change buffer and sample rate in your DAW's audio settings.");
    }
    statusLabel.setText (status, juce::dontSendNotification);

    auto readout = "DSP " + juce::String (processor.cpuLoad.load(), 1) + "%   |   Active " + juce::String (info.bufferSize) + " samples / "
                   + juce::String (info.sampleRate / 1000.0, 1) + " kHz";
    if (editable)
        readout << "   |   Output " << juce::String (info.outputLatencyMs, 1) << " ms";
    readoutLabel.setText (readout, juce::dontSendNotification);
}

void OrvelAudioPerformancePanel::stepBuffer (int direction)
{
    pendingBufferSize = stepped (bufferChoices, pendingBufferSize, direction);
    // An earlier result no longer fits the new choice, so the status goes back to its standing
    // advice.
    message.clear();
    refresh();
}

void OrvelAudioPerformancePanel::stepRate (int direction)
{
    pendingSampleRate = stepped (rateChoices, pendingSampleRate, direction);
    message.clear();
    refresh();
}

void OrvelAudioPerformancePanel::applySettings()
{
    // Checked again because a recording may have begun since refresh last enabled the button.
    if (! editable || recording())
        return;
    const auto result = hostControls.applyAudioSettings (pendingBufferSize, pendingSampleRate);
    // An empty result means success; any other text is shown as it is. The message is set before
    // reload, whose refresh displays it. After a refusal too, the pending values return to what
    // the host reports.
    message = result.isEmpty() ? appliedText : result;
    reload();
}

void OrvelAudioPerformancePanel::tick()
{
    if (editable)
    {
        auto report = hostControls.audioPerformance();
        // A change applied from this panel doesn't count as one here, since applySettings has
        // already stored the new report through reload.
        if (report.deviceName != info.deviceName || report.bufferSize != info.bufferSize || report.sampleRate != info.sampleRate)
        {
            message = deviceChangedText;
            install (std::move (report));  // the user's pending choice gives way to the new device
        }
    }
    else
    {
        // Without host controls there is nothing to choose, so the pending values, which refresh
        // displays, follow the processor's.
        info.bufferSize = pendingBufferSize = processor.currentBlockSize.load();
        info.sampleRate = pendingSampleRate = processor.currentSampleRate.load();
    }
    // Runs even when no setting changed, as the load readout and the recording state can move at
    // any time.
    refresh();
}

// The gaps of 22, 44 and 34 px hold the headings and hints that paintContent draws at fixed
// offsets from the card's top, so a row height or gap changed here needs those offsets changed as
// well.
void OrvelAudioPerformancePanel::layoutContent (juce::Rectangle<int> content)
{
    auto area = content;
    auto titleRow = area.removeFromTop (44);
    closeButton.setBounds (titleRow.removeFromRight (76));
    titleLabel.setBounds (titleRow);
    deviceLabel.setBounds (area.removeFromTop (30));
    area.removeFromTop (22);
    const auto stepRow = [] (juce::Rectangle<int> row, juce::Label& value, juce::Button& down, juce::Button& up)
    {
        // Taken from the right: increase at the edge, a gap of 6 px, then decrease, with the value
        // label getting what is left.
        up.setBounds (row.removeFromRight (58));
        row.removeFromRight (6);
        down.setBounds (row.removeFromRight (58));
        value.setBounds (row);
    };
    stepRow (area.removeFromTop (48), bufferLabel, bufferDownButton, bufferUpButton);
    area.removeFromTop (44);
    stepRow (area.removeFromTop (48), rateLabel, rateDownButton, rateUpButton);
    area.removeFromTop (34);
    readoutLabel.setBounds (area.removeFromTop (28));

    auto bottomRow = content.withTop (juce::jmax (content.getY(), content.getBottom() - 44));
    applyButton.setBounds (bottomRow.removeFromRight (112));
    // The status fills the space between the readout and the button row, over the full width and
    // at least 36 px high.
    statusLabel.setBounds (content.getX(), area.getY(), content.getWidth(), juce::jmax (36, bottomRow.getY() - area.getY()));
}

void OrvelAudioPerformancePanel::paintContent (juce::Graphics& g)
{
    // Offsets count from the card itself, not from the content area layoutContent works in.
    const auto card = cardBounds;
    const auto text = [&] (const juce::String& words, juce::Colour colour, int dy, int height)
    {
        g.setColour (colour);
        g.drawText (words, juce::Rectangle<int> (card.getX() + 22, card.getY() + dy, juce::jmax (0, card.getWidth() - 44), height),
                    juce::Justification::centredLeft, true);
    };
    g.setFont (Theme::font (12.0f, false));
    text ("BUFFER / LATENCY", Theme::mint, 92, 20);
    text ("Smaller: quicker response. Larger: more scheduling room.", Theme::muted, 164, 22);
    text ("SAMPLE RATE / QUALITY", Theme::mint, 184, 20);
    text (rateHint(), Theme::muted, 256, 22);
}
