// Factory presets: the whole sound from a preset index as one undo step, and the patch reset
// that presets and rolled patches start from.
#include "core/OrvelProcessor.h"

// Restores everything a patch carries beside its parameter values, then every parameter to its
// default. The MIDI map, the sample and the preset index stay.
void OrvelProcessor::resetPatch()
{
    {
        const juce::SpinLock::ScopedLockType lock (sceneLock);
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
