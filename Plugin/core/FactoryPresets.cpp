// Factory presets: the whole sound from a preset index as one undo step, and the patch reset
// that presets and rolled patches start from.
#include "core/OrvelProcessor.h"

#include "content/SoundLibrary.h"

#include <utility>

// Restores everything a patch carries beside its parameter values, then every parameter to its
// default. The MIDI map, the sample and the preset index stay.
void OrvelProcessor::resetPatch()
{
    {
        const juce::SpinLock::ScopedLockType lock (sceneLock);
        ++sceneVersion;
        customOutline = AsterismEngine::Outline();
        hasSceneB = false;
        hasSceneA = false;
        for (auto& pickup : midiPickup)
            pickup = false;
        sceneOverrideMask = 0;
        sceneTakenMask = 0;
        sceneSnapshotValid = false;
        for (auto& value : midiValues)
            value = -1;
    }

    // Without gestures: the caller's edit records the reset with the rest.
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            ranged->setValueNotifyingHost (ranged->getDefaultValue());
}

// The surface opens its own "Load preset" edit around this and keeps the transport switch; the
// inner edit here makes a direct call one step too. The recipe follows from the index alone, so
// loading a preset twice gives the same values, though the new sample still records a step.
void OrvelProcessor::applyPreset (int presetIndex)
{
    const ScopedEdit edit (*this, "Load preset");
    const auto before = editState();

    // The comparisons with the bank edges use the index as given: only exactly 56 is the init
    // preset, and anything above 104 is the last west preset.
    const int p = presetIndex;
    const int d = juce::jlimit (0, SoundLibrary::numPresets - 1, p);
    const int row = p < SoundLibrary::initPreset ? d : d - SoundLibrary::initPreset;
    const bool init = p == SoundLibrary::initPreset;

    if (init)
        loadFactorySample (0);
    else if (rawValue ("lockSound") < 0.5f)
        loadFactorySample (AmbientPatches::identities[row].source);
    const int note = SoundLibrary::sampleNote (factorySource.load());

    resetPatch();
    setParameterWithGesture ("sampleNote", (float) note);

    if (! init)
    {
        applyAmbientRecipe (AmbientPatches::factoryRecipe (row), row);
        const int designerPatch = p < 57 ? -1 : (p < 81 ? (d - 1) % 8 : 8 + (d - 1) % 8);
        applyDarkSynthPatch (d, designerPatch);
        setParameterWithGesture ("playing", 1.0f);
        restoreLocked (before);
        retainPatchPreferences (before, false);
        makeAmbientScenes();
    }
    else
    {
        // A sparse starting point: a minor pad and felt grains, nothing moving, no locks, no scenes.
        static constexpr std::pair<const char*, float> values[] = {
            { "tempo", 60.0f }, { "grainVolume", 0.34f }, { "size", 800.0f }, { "density", 5.0f }, { "pitchScatter", 0.0f },
            { "padVolume", 0.32f }, { "padBrightness", 0.25f }, { "padDetune", 0.1f }, { "padHP", 100.0f },
            { "grainHP", 120.0f }, { "lowpass", 4200.0f }, { "orbOn", 0.0f }, { "orbVolume", 0.3f }, { "brightness", 0.28f },
            { "textureOn", 0.0f }, { "drumsOn", 0.0f }, { "tapeOn", 0.0f }, { "shimmer", 0.0f }, { "delay", 0.0f },
            { "reverb", 0.22f }, { "outputTrim", 5.0f }, { "evolveOn", 0.0f }, { "harmonic", 1.0f }, { "playing", 1.0f }
        };
        for (auto [id, value] : values)
            setParameterWithGesture (id, value);
        applyDesignerVoice (0, 0, 0);
        applyDesignerVoice (2, 4, 0);
        setParameterWithGesture ("grainSynthOn", 1.0f);
        // Only oscillator 1 of the two designer layers sounds.
        for (auto* id : { "designGrain2Level", "designPad2Level", "designGrain3Level", "designPad3Level",
                          "designGrain4Level", "designPad4Level" })
            setParameterWithGesture (id, 0.0f);
        retainPatchPreferences (before, false);
    }

    // After the locks have been put back, so a lock never keeps a glide.
    setParameterWithGesture ("bassGlide", 0.0f);
    setParameterWithGesture ("harmonyGlide", 0.0f);
    preset = d;
    replayCounter.fetch_add (1);
}
