// The editor's bottom bar: DRIFT, BLOOM, SPACE and MASTER, the DESIGN and OUTPUT buttons, the
// stereo output meter with the DSP load, and a button over the meter for the audio settings.
#pragma once

#include <JuceHeader.h>

#include <functional>
#include <memory>

#include "editor/Dial.h"
#include "editor/OrvelOutputPanel.h"

class OrvelProcessor;

class OrvelMasterStrip : public juce::Component
{
public:
    explicit OrvelMasterStrip (OrvelProcessor&);
    ~OrvelMasterStrip() override;

    // Called by the editor before each repaint (15 Hz): DRIFT, BLOOM and SPACE show the value
    // they are heard at (the morph, a learned controller) unless the user holds or types into
    // them. MASTER follows its parameter through its attachment.
    void refreshSceneControls();

    void paint (juce::Graphics&) override;
    void resized() override;

    // Paints only an outline, so the meter shows through.
    class AudioButton : public juce::TextButton
    {
    public:
        using juce::TextButton::TextButton;
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    };

    // Set by the editor; empty until then, and DESIGN and the meter button do nothing.
    std::function<void()> onAudioPerformance, onSoundDesigner;
    AudioButton audioButton { "Audio performance" };
    OrvelProcessor& processor;
    std::unique_ptr<Dial> driftDial, bloomDial, spaceDial, masterDial;
    juce::TextButton outputButton { "OUTPUT" }, designButton { "DESIGN" };
    // Both replaced by each OUTPUT click; a dismissed call-out keeps its panel until then.
    std::unique_ptr<OrvelOutputPanel> outputPanel;
    std::unique_ptr<juce::CallOutBox> outputCallOut;
    juce::Rectangle<int> meterArea;

private:
    void showOutputPanel();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvelMasterStrip)
};
