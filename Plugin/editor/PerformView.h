// The PERFORM page: a second collision field, key, scale and phrase plan with tempo, scenes A and
// B with their morph, eight level rows, the plan's part switches, the record and audition
// settings, the part locks and the audition of a rolled patch (PREVIEW PATCH, KEEP, REVERT).
// PerformView.cpp builds and lays it out; PerformViewPainting.cpp paints its cards and read-outs.
#pragma once

#include <JuceHeader.h>

#include <array>
#include <functional>
#include <memory>

#include "editor/Choice.h"
#include "editor/Dial.h"
#include "editor/Switch.h"
#include "surface/AsterismCanvas.h"

class OrvelProcessor;

class PerformView : public juce::Component,
                    private juce::Timer
{
public:
    explicit PerformView (OrvelProcessor&);
    ~PerformView() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Scene buttons, the morph dial and the hint in step with the processor's scenes.
    void refreshSceneControls();

    // One level row: its name, parameters, the mixer channel its meter reads and the page its
    // name opens. `generatorId` is null for rows without a generator switch.
    struct Row
    {
        const char* name;
        const char* levelId;
        const char* muteId;
        const char* generatorId;
        int meterChannel;
        int page;
    };
    static const std::array<Row, 8> rows;

    // The read-outs the painting draws, from the processor's published state and parameters.
    juce::String planLine() const;
    juce::String chordLine() const;
    juce::String rowStatus (int row) const;
    juce::String evolveClock (int lane) const;
    // A scale degree of key `root` in `scale` as a note name with sharps (floor octaves below 0).
    static juce::String chordName (int degree, int root, int scale);

    //==============================================================================
    OrvelProcessor& processor;
    std::function<void (int)> onOpenPage;
    std::function<void()> onPatchPreview;
    AsterismCanvas asterismCanvas;
    Choice keyChoice, scaleChoice, phrasePlanChoice, themeRepeatsChoice;
    Dial influenceDial, tailDial, auditionDial, tempoDial, rotationDial, gravityDial, morphDial;
    Switch barAlignSwitch, reducedMotionSwitch;
    std::array<juce::TextButton, 8> rowButtons;
    std::array<juce::Slider, 8> levelSliders;
    std::array<std::unique_ptr<Switch>, 8> muteSwitches;
    std::array<std::unique_ptr<Switch>, 6> planSwitches;
    std::array<std::unique_ptr<Switch>, 4> lockSwitches;
    std::array<std::unique_ptr<juce::SliderParameterAttachment>, 8> levelAttachments;
    std::array<juce::Rectangle<int>, 8> rowCards;
    juce::Rectangle<int> harmonyCard, sceneCard, planCard, chordCard, motionCard;
    juce::Label sceneStatus;
    juce::TextButton captureAButton { "CAPTURE A" }, captureBButton { "CAPTURE B" }, editAButton { "EDIT A" },
                     editBButton { "EDIT B" }, morphButton { "MORPH OFF" }, previewButton { "PREVIEW PATCH" },
                     keepButton { "KEEP" }, revertButton { "REVERT" };

private:
    void timerCallback() override;

    void buildRows();
    void buildSceneButtons();
    void buildAuditionButtons();
    void setParameter (const char* id, float value);
    float raw (const char* id) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PerformView)
};
