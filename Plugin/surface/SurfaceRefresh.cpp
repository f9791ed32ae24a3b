// The surface's 30 Hz refresh, which keeps buttons, texts and live views in step with the
// processor, and its keys. Toggle states and selections are set without notification, so the
// refresh never acts on what it shows.
#include "surface/OrvelSurface.h"

#include "core/OrvelProcessor.h"
#include "surface/SurfaceTexts.h"

namespace
{
constexpr auto quiet = juce::dontSendNotification;

// A user gesture on the dial: its knob is held, or its value box is being typed into.
bool beingTouched (const OrvelDialSlider& slider)
{
    if (slider.touching)
        return true;
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->isBeingEdited())
            return true;
    return false;
}
}

void OrvelSurface::timerCallback()
{
    const auto value = [this] (const char* id) { return processor.rawValue (id); };

    // Scenes: capturing is locked while the two scenes morph.
    const bool sceneA = processor.hasSceneA.load(), sceneB = processor.hasSceneB.load();
    const bool both = sceneA && sceneB, sceneOn = value ("sceneOn") > 0.5f, morphing = both && sceneOn;
    captureAButton.setToggleState (sceneA, quiet);
    captureAButton.setEnabled (! morphing);
    editSceneAButton.setEnabled (sceneA);
    captureBButton.setToggleState (sceneB, quiet);
    captureBButton.setEnabled (! morphing);
    editSceneBButton.setEnabled (sceneB);
    morphButton.setEnabled (both);
    morphButton.setToggleState (morphing, quiet);
    morphButton.setButtonText (sceneOn ? "MORPH ON" : "MORPH OFF");
    sceneMorphSlider.setEnabled (both);

    // Takes: a finished take keeps RECORD STEMS disabled until it is exported or cleared.
    const bool taking = processor.takeRecording.load();
    const auto takeFrames = processor.takeFrames.load();
    const double sampleRate = processor.currentSampleRate.load();
    recordStemsButton.setButtonText (SurfaceTexts::recordStemsText (taking, takeFrames, sampleRate));
    recordStemsButton.setEnabled (taking || takeFrames == 0);
    recordStemsButton.setToggleState (taking, quiet);

    textureBlendSlider.setEnabled (value ("textureBOn") > 0.5f);

    if (page == phrase)
    {
        const bool custom = value ("customPhrase") > 0.5f, playing = value ("playing") > 0.5f;
        // The cells compare the raw length, the queue buttons the length rounded half away from zero.
        const float length = value ("phraseLength");
        const float queueable = std::round (length);
        const int current = processor.chordStep.load(), queuedStep = processor.queuedPhraseStep.load();
        for (int s = 0; s < 8; ++s)
        {
            for (size_t field = 0; field < 4; ++field)
                phraseCells[(size_t) s][field].setEnabled (custom && length > (float) s);
            const bool isCurrent = custom && current == s, queued = queuedStep == s;
            auto& queue = queueButtons[(size_t) s];
            queue.setEnabled (custom && queueable > (float) s);
            queue.setToggleState (queued || isCurrent, quiet);
            queue.setButtonText (SurfaceTexts::queueText (s, queued, isCurrent, playing));
        }
    }

    const bool auditioning = processor.previewBase != nullptr;
    keepButton.setEnabled (auditioning);
    revertButton.setEnabled (auditioning);
    const bool takeToKeep = ! taking && takeFrames != 0;
    exportTakeButton.setEnabled (takeToKeep);
    clearTakeButton.setEnabled (takeToKeep);

    // MIDI learn: a learn that ended with a mapping is reported once; a cancelled one leaves the
    // mapping negative and posts nothing.
    const int target = processor.midiLearnTarget.load();
    midiLearnButton.setToggleState (target >= 0, quiet);
    midiLearnButton.setButtonText (target >= 0 ? "CANCEL LEARN" : "MIDI LEARN");
    if (target < 0 && lastMidiLearnTarget >= 0 && lastMidiLearnTarget < OrvelProcessor::numMidiTargets)
        if (const int code = processor.midiMappings[lastMidiLearnTarget].load(); code >= 0)
            postStatus (SurfaceTexts::midiLearnMessage (OrvelProcessor::midiTargetNames[lastMidiLearnTarget], code));
    lastMidiLearnTarget = target;

    if (statusFlash > 0)
        --statusFlash;

    // Resampling: a capture that filled its 60 seconds stopped on the audio thread; finish it here.
    const bool capturing = processor.resampling.load();
    if (resampleStarted && ! capturing)
    {
        auto message = processor.finishRecording();
        if (message.isEmpty())
        {
            waveformReplaced();
            message = "60-second recording complete. Use Save WAV to keep it.";
        }
        postStatus (message);
        resampleStarted = false;
        resampleButton.setButtonText ("RESAMPLE");
    }
    else
    {
        resampleStarted = capturing;
        resampleButton.setButtonText (SurfaceTexts::resampleText (capturing, processor.capturePosition.load(), sampleRate));
    }
    resampleButton.setToggleState (capturing, quiet);
    recordSourceButton.setEnabled (OrvelProcessor::isApplicationBuild && ! capturing);

    const int preset = processor.preset.load();
    presetNameButton.setButtonText (SurfaceTexts::presetLine (userPresetName, preset,
                                                              userPresetName.isEmpty() && preset < 0 ? processor.sampleName() : juce::String(),
                                                              processor.modified));

    if (auto found = choices.find ("progression"); found != choices.end())
        found->second->setVisible (value ("customPhrase") < 0.5f);
    // A rate dial counts only while its LFO runs free of the clock.
    for (int n = 0; n < 6; ++n)
        if (auto found = dials.find (OrvelProcessor::lfoIds[n][0]); found != dials.end())
            found->second->setEnabled (value (OrvelProcessor::indexedId ("lfoClock", n, 0)) == 0.0f);

    for (size_t p = 0; p < presetTiles.size(); ++p)
        presetTiles[p]->setToggleState ((int) p == preset, quiet);
    const int source = processor.factorySource.load();
    for (size_t s = 0; s < sourceTiles.size(); ++s)
        sourceTiles[s]->setToggleState ((int) s == source, quiet);

    for (auto& strip : channelStrips)
        if (strip->isVisible())
        {
            strip->peak = processor.channelPeakHolds[strip->index].load();
            strip->rms = processor.channelRms[strip->index].load();
            strip->repaint();
        }

    // The dials a scene morph or a MIDI controller moves follow it, unless the user holds them.
    for (const char* id : { "rotation", "gravity", "bounce" })
        if (auto found = dials.find (id); found != dials.end())
            if (auto& slider = found->second->slider; ! beingTouched (slider))
                slider.setValue (processor.sceneValueForUI (id), quiet);

    if (page == asterism && value ("reducedMotion") < 0.5f)
        asterismCanvas.update();
    if (page == drums)
    {
        const int playhead = processor.drumStep.load();
        for (auto& lane : drumStepSwitches)
            for (size_t step = 0; step < lane.size(); ++step)
                lane[step]->getProperties().set ("playhead", playhead == (int) step);
        if (auto found = dials.find ("drumDensity"); found != dials.end())
            found->second->setEnabled (value ("drumSequencer") < 0.5f);
    }
    if (page == tape)
        tapeDeck.update();

    if (waveformBrowserOpen)
        waveformBrowser.syncPreview();
    else if (page == sound)
        sampleCanvas.repaint();

    repaint();
}

bool OrvelSurface::keyPressed (const juce::KeyPress& key)
{
    // Space starts and stops the transport whatever modifiers are held; one undo step.
    if (key.getKeyCode() != juce::KeyPress::spaceKey)
        return false;
    if (auto* playing = processor.parameterTable.parameter ("playing"))
    {
        playing->beginChangeGesture();
        playing->setValueNotifyingHost (playing->convertTo0to1 (processor.rawValue ("playing") <= 0.5f ? 1.0f : 0.0f));
        playing->endChangeGesture();
    }
    return true;
}
