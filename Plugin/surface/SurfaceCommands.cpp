// The surface's commands that belong to no file, preset or take action: view tabs, the drum grid,
// the phrase queue, variation and phrase dice, scenes and morph, MIDI learn, the resample source,
// the sample view's zoom, the seed and help. Each reports what it did in the status line.
#include "surface/OrvelSurface.h"

#include "core/OrvelProcessor.h"
#include "editor/OrvelMenuPanel.h"

namespace
{
// One change gesture: one undo step named after the parameter.
void setInGesture (OrvelProcessor& processor, const char* id, float value)
{
    // An id missing from the parameter table is skipped silently, so a misspelled id makes the
    // command do nothing.
    if (auto* parameter = processor.parameterTable.parameter (id))
    {
        parameter->beginChangeGesture();
        // Callers pass the parameter's own units, such as 1 to 9999 for the seed. The host setter
        // takes 0 to 1, hence the conversion.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        parameter->endChangeGesture();
    }
}
}

// Connects the handlers once the controls exist. The grid loop dereferences every entry of
// drumStepSwitches, so buildDrumStepGrid must have run first.
void OrvelSurface::buildCommands()
{
    auto view = [this] (juce::Button& button, std::function<void()> choose)
    {
        // The handler keeps its own copy of choose, because the function passed in is gone by the
        // time of a click. The choice runs before layout, which reads the new view state.
        button.onClick = [this, choose]
        {
            choose();
            layout();
            repaint();
        };
    };
    for (int v = 0; v < (int) soundTabs.size(); ++v)
        view (*soundTabs[(size_t) v], [this, v] { soundView = v; });
    for (int v = 0; v < (int) asterismTabs.size(); ++v)
        view (asterismTabs[(size_t) v], [this, v] { asterismView = v; });
    for (int v = 0; v < (int) modTabs.size(); ++v)
        view (modTabs[(size_t) v], [this, v] { modView = v; });
    for (int v = 0; v < (int) evolveTabs.size(); ++v)
        view (evolveTabs[(size_t) v], [this, v] { evolveView = v; });
    view (drumSoundTab, [this] { drumsView = 0; });
    view (drumStepsTab, [this] { drumsView = 1; });
    view (atmosphereEditA, [this] { atmosphereEditLayer = 0; });
    view (atmosphereEditB, [this] { atmosphereEditLayer = 1; });
    view (ambienceTab, [this] { spaceSendsView = spaceToneView = false; });
    view (toneTab, [this] { spaceSendsView = false; spaceToneView = true; });
    // Leaves spaceToneView as it was, so the choice between the Ambience and Tone tabs outlasts a
    // visit to this view.
    view (returnFxTab, [this] { spaceReturnView = true; spaceSendsView = false; });
    view (layerSendsTab, [this] { spaceReturnView = false; spaceSendsView = true; });
    view (openMixerButton, [this] { page = mixer; });
    layerChoice.onChange = [this] { layout(); };

    // Editing a step selects the step mode; a step a preset, an undo or a host sets does not.
    for (auto& lane : drumStepSwitches)
        for (auto& cell : lane)
            cell->onClick = [this, &step = *cell]
            {
                // The handler also runs when the switch is catching up with its parameter. Without
                // this test, loading a preset that has steps would turn the step sequencer on.
                if (! step.isFollowingParameter())
                    setInGesture (processor, "drumSequencer", 1.0f);
            };
    clearGridButton.onClick = [this] { clearDrumGrid(); };
    // The stored step counts from zero: the button reading "Queue 3" writes 2.
    for (int s = 0; s < (int) queueButtons.size(); ++s)
        queueButtons[(size_t) s].onClick = [this, s] { processor.queuedPhraseStep = s; };

    variationButton.onClick = [this]
    {
        processor.makeVariation();
        postStatus ("New variation. Source, key, tempo, mixer levels and mute/solo settings are preserved.");
    };
    phraseDiceButton.onClick = [this]
    {
        const auto style = processor.rollPerformance();
        postStatus ("Rolled " + style
                           + (processor.rawValue ("bassMode") > 0.5f ? " / In-key phrase, slow motion. MIDI bass stays as set."
                                                                      : " / In-key phrase, sparse bass and slow motion."));
    };
    // Index 0 is scene A and 1 is scene B, for the buttons and for the processor calls alike.
    for (int k = 0; k < 2; ++k)
    {
        (k == 0 ? captureAButton : captureBButton).onClick = [this, k]
        {
            processor.captureScene (k);
            postStatus ("Scene captured from the editable controls.");
        };
        (k == 0 ? editSceneAButton : editSceneBButton).onClick = [this, k]
        {
            processor.recallScene (k);
            postStatus ("Scene recalled for editing. Capture it again to save your changes.");
        };
    }
    morphButton.onClick = [this] { setInGesture (processor, "sceneOn", processor.rawValue ("sceneOn") > 0.5f ? 0.0f : 1.0f); };
    midiLearnButton.onClick = [this] { midiLearnPressed(); };
    recordSourceButton.onClick = [this]
    {
        resampleFromOutput = ! resampleFromOutput;
        recordSourceButton.setButtonText (resampleFromOutput ? "REC: OUTPUT" : "REC: INPUT");
    };

    zoomInButton.onClick = [this] { zoomSample (0.5f); };
    zoomOutButton.onClick = [this] { zoomSample (2.0f); };
    replaySeedButton.onClick = [this]
    {
        // A counter instead of a flag: a second press still leaves a value different from the one
        // before.
        ++processor.replayCounter;
        postStatus ("Seed replayed. The musical clock and particle motion restart together.");
    };
    newSeedButton.onClick = [this]
    {
        // nextInt (9999) gives 0 to 9998, so adding 1 yields 1 to 9999, the same range commitSeed
        // allows.
        setInGesture (processor, "seed", (float) (juce::Random::getSystemRandom().nextInt (9999) + 1));
    };
    // Pressing return and then leaving the field commits twice. The second commit carries the same
    // value, and the attachment starts no gesture for an unchanged one.
    seedEditor.onReturnKey = [this] { commitSeed(); };
    seedEditor.onFocusLost = [this] { commitSeed(); };
    helpButton.onClick = [this]
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "Audio + MIDI", helpText());
    };
}

// Writes 64 parameters, each in its own gesture, inside one named edit. beginEdit and endEdit must
// stay paired, so an early return between them would leave the edit open.
void OrvelSurface::clearDrumGrid()
{
    processor.beginEdit ("Clear drum steps");
    for (int lane = 0; lane < 4; ++lane)
        for (int step = 0; step < 16; ++step)
            setInGesture (processor, OrvelProcessor::drumStepId (lane, step), 0.0f);
    processor.endEdit();
}

// Scales the visible span, a fraction of the whole sample, and recentres it on the playhead. A
// factor below 1 zooms in.
void OrvelSurface::zoomSample (float factor)
{
    const float span = (sampleCanvas.viewEnd - sampleCanvas.viewStart) * factor;
    // Keeps the span between 2% and the whole sample. Zooming in from 0.03 gives 0.015, which
    // becomes 0.02.
    const float visible = span < 0.02f ? 0.02f : juce::jmin (span, 1.0f);
    // Centres on the playhead, then pushes the window back inside 0 to 1. With the playhead at 0.9
    // and a span of 0.5, the start would be 0.65 but becomes 0.5, showing 0.5 to 1.
    const float start = juce::jmax (0.0f, juce::jmin (processor.playhead.load() - visible / 2.0f, 1.0f - visible));
    sampleCanvas.viewStart = start;
    sampleCanvas.viewEnd = start + visible;
    sampleCanvas.repaint();
}

void OrvelSurface::commitSeed()
{
    // Empty text reads as 0 and is raised to 1.
    const int value = juce::jlimit (1, 9999, seedEditor.getText().getIntValue());
    if (seedAttachment != nullptr)
        seedAttachment->setValueAsCompleteGesture ((float) value);
    // Shows the clamped number. The attachment's callback leaves the field alone while it has
    // focus, so the text has to be written here.
    seedEditor.setText (juce::String (value), juce::dontSendNotification);
}

juce::String OrvelSurface::helpText() const
{
    // The application sets the standalone wrapper type on the processor it creates; the plug-in's
    // host never does.
    if (processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
        return "Open Audio / MIDI Settings above the instrument to choose your interface. Enable input channels to "
               "record a microphone or process live input. Enable your MIDI device there too. Use headphones with "
               "microphone input.";
    return "Use an instrument track for Orvel Grains Instrument or an audio track for Orvel Grains. Route MIDI to the "
           "plugin, disable Drone to gate sample grains with notes. Host Sync follows the DAW tempo and transport when "
           "the plugin's Play is enabled.";
}

// The same button cancels a pending learn or, when none is pending, opens the menu of targets.
void OrvelSurface::midiLearnPressed()
{
    // Reads and clears the target in one atomic step, so a target that another thread changes at
    // that moment is not lost between a test and a write. -1 means no learn is pending.
    if (processor.midiLearnTarget.exchange (-1) >= 0)
    {
        // Keeps the refresh tick from announcing a mapping for the cancelled learn.
        lastMidiLearnTarget = -1;
        postStatus ("MIDI learn canceled.");
        return;
    }

    juce::PopupMenu menu, clear;
    for (int i = 0; i < OrvelProcessor::numMidiTargets; ++i)
    {
        // A mapping packs channel and controller as channel * 128 + CC, with the channel from
        // zero; a negative code means unmapped. Code 203 shows as CC 75 / Ch 2.
        const int code = processor.midiMappings[i].load();
        juce::String text (OrvelProcessor::midiTargetNames[i]);
        if (code >= 0)
        {
            text << "   CC " << (code % 128) << " / Ch " << (code / 128 + 1);
            clear.addItem (100 + i, OrvelProcessor::midiTargetNames[i]);
        }
        // Learn items use i + 1 because JUCE menus reserve id 0. Clear items start at 100, and
        // midiLearnChosen tells the two apart by range.
        menu.addItem (i + 1, text);
    }
    menu.addSeparator();
    menu.addSubMenu ("Clear mapping", clear, clear.getNumItems() > 0);

    // The choice arrives later through a callback, and the surface may have been closed by then.
    // The safe pointer turns null in that case.
    juce::Component::SafePointer<OrvelSurface> surface (this);
    OrvelMenuPanel::show (menu, juce::PopupMenu::Options().withTargetComponent (&midiLearnButton),
                          [surface] (int id)
                          {
                              if (surface != nullptr)
                                  surface->midiLearnChosen (id);
                          },
                          {});
}

void OrvelSurface::midiLearnChosen (int id)
{
    // An id outside both ranges does nothing. The ranges stay apart only while there are fewer
    // than 100 targets.
    if (id >= 1 && id <= OrvelProcessor::numMidiTargets)
    {
        processor.midiLearnTarget = id - 1;
        postStatus ("Move a MIDI control to assign " + juce::String (OrvelProcessor::midiTargetNames[id - 1]) + ".");
    }
    else if (id >= 100 && id < 100 + OrvelProcessor::numMidiTargets)
    {
        const int i = id - 100;
        // Clears the mapping together with its last value and pickup state, so a later mapping of
        // this target starts without leftovers.
        processor.midiMappings[i] = -1;
        processor.midiValues[i] = -1;
        processor.midiPickup[i] = false;
        postStatus ("MIDI mapping cleared.");
    }
}
