// Scenes A and B: capture, recall, the morph between them and the controls taken out of it.
#include "core/OrvelProcessor.h"

#include "engine/SilenceShortcuts.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace
{
// The six controls the interface shows as heard while the morph plays them.
constexpr const char* morphDisplayIds[6] = { "rotation", "gravity", "bounce", "drift", "bloom", "space" };
constexpr uint32_t allEditBits = (1u << OrvelProcessor::numSceneEditIds) - 1u;
}

void OrvelProcessor::buildControlRoles()
{
    controlRoles.assign ((size_t) parameterTable.size(), {});
    for (int i = 0; i < numSceneControls; ++i)
        if (const int index = parameterTable.indexOf (sceneControls[i]); index >= 0)
            controlRoles[(size_t) index].sceneSlot = (int16_t) i;
    for (int i = 0; i < numSceneEditIds; ++i)
    {
        sceneEditIndices[i] = parameterTable.indexOf (sceneEditIds[i]);
        if (sceneEditIndices[i] >= 0)
            controlRoles[(size_t) sceneEditIndices[i]].editBit = (int8_t) i;
    }
    for (int i = 0; i < numMidiTargets; ++i)
        if (const int index = parameterTable.indexOf (midiTargets[i]); index >= 0)
            controlRoles[(size_t) index].midiTarget = (int8_t) i;
}

bool OrvelProcessor::sceneMorphActive (bool hasA, bool hasB) const
{
    return hasA && hasB && rawValue ("sceneOn") > 0.5f;
}

float OrvelProcessor::morphPosition (const MidiPending& midi) const
{
    return midi.value[0] >= 0 ? midi.plain[0] : rawValue ("sceneMorph");
}

//==============================================================================
void OrvelProcessor::captureScene (int scene)
{
    if (scene != 0 && scene != 1)
        return;

    beginEdit ("Capture scene");
    {
        // The controls' own values: a pending controller value counts, the morph does not.
        const auto midi = midiPending();
        float values[numSceneControls];
        for (int i = 0; i < numSceneControls; ++i)
        {
            const int index = parameterTable.indexOf (sceneControls[i]);
            const auto role = index >= 0 ? controlRoles[(size_t) index] : ControlRole {};
            values[i] = role.midiTarget >= 0 && midi.value[role.midiTarget] >= 0 ? midi.plain[role.midiTarget]
                                                                                  : parameterTable.raw (index)->load();
        }

        const juce::SpinLock::ScopedLockType lock (sceneLock);
        ++sceneVersion;
        std::copy (std::begin (values), std::end (values), scene == 0 ? sceneA : sceneB);
        (scene == 0 ? hasSceneA : hasSceneB) = true;
        sceneOverrideMask = 0;
        sceneTakenMask = 0;
        sceneSnapshotValid = false;
    }
    endEdit();
}

void OrvelProcessor::recallScene (int scene)
{
    beginEdit ("Recall scene");
    float values[numSceneControls];
    bool exists = false;
    if (scene == 0 || scene == 1)
    {
        const juce::SpinLock::ScopedLockType lock (sceneLock);
        exists = (scene == 0 ? hasSceneA : hasSceneB).load();
        if (exists)
        {
            const float* stored = scene == 0 ? sceneA : sceneB;
            std::copy (stored, stored + numSceneControls, values);
            clearMidiPickups();
            sceneOverrideMask = 0;
            sceneTakenMask = 0;
            sceneSnapshotValid = false;
            for (auto& value : midiValues)
                value = -1;
        }
    }

    if (exists)
    {
        setParameterWithGesture ("sceneOn", 0.0f);
        for (int i = 0; i < numSceneControls; ++i)
            setParameterWithGesture (sceneControls[i], values[i]);
    }
    endEdit();
}

void OrvelProcessor::takeSceneControl (const juce::String& parameterId)
{
    if (! sceneMorphActive (hasSceneA.load(), hasSceneB.load()))
        return;
    const int index = parameterTable.indexOf (parameterId.toRawUTF8());
    if (index >= 0 && controlRoles[(size_t) index].editBit >= 0)
        sceneTakenMask.fetch_or (1u << controlRoles[(size_t) index].editBit);
}

float OrvelProcessor::sceneValueForUI (const juce::String& parameterId) const
{
    if (sceneMorphActive (hasSceneA.load(), hasSceneB.load()))
        for (int k = 0; k < 6; ++k)
            if (parameterId == morphDisplayIds[k])
                return morphDisplay[k].load();

    const int index = parameterTable.indexOf (parameterId.toRawUTF8());
    const auto role = index >= 0 ? controlRoles[(size_t) index] : ControlRole {};
    if (role.midiTarget >= 0)
    {
        const auto midi = midiPending();
        if (midi.value[role.midiTarget] >= 0)
            return midi.plain[role.midiTarget];
    }
    return parameterTable.raw (index)->load();
}

//==============================================================================
// The overrides that stand before this block's grabs are merged; the state writer asks the
// same question on the message thread with the values of that moment.
uint32_t OrvelProcessor::heldSceneOverrides (bool active, float morph, const MidiPending& midi) const
{
    if (! active)
        return 0;
    const bool snapshotValid = sceneSnapshotValid.load();
    // A moving morph, or one that has just become active, releases every control. NaN moves.
    if (snapshotValid && (! lastSceneOn.load() || ! (morph == lastMorph.load())))
        return 0;

    uint32_t bits = sceneOverrideMask.load() | sceneTakenMask.load();
    if (snapshotValid)
    {
        // A change from anywhere (a host's automation too) takes the control over.
        for (int i = 0; i < numSceneEditIds; ++i)
        {
            const int target = sceneEditIndices[i] >= 0 ? controlRoles[(size_t) sceneEditIndices[i]].midiTarget : -1;
            if (target >= 0 && midi.value[target] >= 0)
                continue;
            if (parameterTable.raw (sceneEditIndices[i])->load() != sceneEditSnapshot[i].load())
                bits |= 1u << i;
        }
    }
    return bits & allEditBits;
}

void OrvelProcessor::updateSceneEditOverrides (bool active, float morph)
{
    const auto& midi = sceneBlock.midi;
    // Taken again only when something it reads moved: a parameter, a pending controller value,
    // a control taken, the morph or its switch, or a writer that dropped the snapshot. Else the
    // mask comes out as it stands (inactive it is then 0) and the snapshot as it is.
    auto& cache = callbackCache;
    const auto sameBits = [] (float a, float b) { return std::memcmp (&a, &b, sizeof (a)) == 0; };
    if (SilenceShortcuts::enabled && cache.sceneEditWrites == blockWrites && sceneSnapshotValid.load() && sceneTakenMask.load() == 0
        && active == lastSceneOn.load() && sameBits (morph, lastMorph.load()) && (active || sceneOverrideMask.load() == 0)
        && std::equal (std::begin (midi.value), std::end (midi.value), std::begin (cache.sceneEditMidi)))
        return;
    cache.sceneEditWrites = blockWrites;
    std::copy (std::begin (midi.value), std::end (midi.value), std::begin (cache.sceneEditMidi));

    const uint32_t bits = heldSceneOverrides (active, morph, midi);
    sceneOverrideMask = (sceneTakenMask.exchange (0) | bits) & allEditBits;

    for (int i = 0; i < numSceneEditIds; ++i)
    {
        const int target = sceneEditIndices[i] >= 0 ? controlRoles[(size_t) sceneEditIndices[i]].midiTarget : -1;
        sceneEditSnapshot[i] = target >= 0 && midi.value[target] >= 0 ? midi.plain[target]
                                                                      : parameterTable.raw (sceneEditIndices[i])->load();
    }
    sceneSnapshotValid = true;
}

// Block stage 4: runs after the block's controller messages were taken by MIDI learn.
void OrvelProcessor::sceneMorphStage()
{
    sceneBlock.midi = midiPending();
    const bool active = sceneBlock.active;
    const float morph = morphPosition (sceneBlock.midi);

    updateSceneEditOverrides (active, morph);
    sceneBlock.morph = morph;
    sceneBlock.overrides = sceneOverrideMask.load();
    lastMorph = morph;
    lastSceneOn = active;

    if (active)
        for (int k = 0; k < 6; ++k)
            morphDisplay[k] = effectiveValue (morphDisplayIds[k]);
}
