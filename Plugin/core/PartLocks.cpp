// Part locks and kept preferences: what a patch change must give back from the snapshot before it.
#include "core/OrvelProcessor.h"

namespace
{
// The custom-phrase fields end in their column: 0..2 are chord fields, 3..5 bass fields.
// Any other last character counts as 0, so "phrasePlan" reads as a chord field.
int lastDigit (const juce::String& id)
{
    const auto last = id.getLastCharacter();
    return juce::CharacterFunctions::isDigit (last) ? (int) (last - '0') : 0;
}

bool equalsAny (const juce::String& id, std::initializer_list<const char*> names)
{
    for (auto* name : names)
        if (id == name)
            return true;
    return false;
}

bool startsWithAny (const juce::String& id, std::initializer_list<const char*> prefixes)
{
    for (auto* prefix : prefixes)
        if (id.startsWith (prefix))
            return true;
    return false;
}

bool endsWithAny (const juce::String& id, std::initializer_list<const char*> suffixes)
{
    for (auto* suffix : suffixes)
        if (id.endsWith (suffix))
            return true;
    return false;
}

constexpr const char* lockSwitchIds[4] = { "lockSound", "lockHarmony", "lockMix", "lockRhythm" };
}

// Exact, case-sensitive matches. The groups overlap: the drum channel's mixer ids are both
// mix and rhythm.
bool OrvelProcessor::lockApplies (const juce::String& id, int group) const
{
    switch (group)
    {
        case 0:
            return equalsAny (id, { "source", "sampleNote", "instrument", "grainSynthOn", "padType", "bassRegister", "bassVoice" })
                || startsWithAny (id, { "trim", "design", "textureType" });
        case 1:
            return equalsAny (id, { "root", "scale", "tempo", "hostSync", "bars", "progression", "customPhrase", "phraseLength" })
                || startsWithAny (id, { "range", "harmony", "follow" })
                || (id.startsWith ("phrase") && lastDigit (id) < 3);
        case 2:
            return endsWithAny (id, { "Volume", "Level", "Pan", "Send", "Mute", "Solo", "InputTrim", "HP", "LP" })
                || id.contains ("Filter")
                || equalsAny (id, { "gain", "mix", "outputTrim", "orbReverb", "textureTrimA", "textureTrimB" });
        default:
            return startsWithAny (id, { "drum", "euclid" })
                || equalsAny (id, { "rhythm", "bassPattern" })
                || (id.startsWith ("phrase") && lastDigit (id) > 2);
    }
}

void OrvelProcessor::restoreSnapshotValue (const EditState& snapshot, const char* id)
{
    if (auto* parameter = parameters.getParameter (id))
    {
        const int index = parameter->getParameterIndex();
        if (juce::isPositiveAndBelow (index, (int) snapshot.parameterValues.size()))
            parameter->setValueNotifyingHost (snapshot.parameterValues[(size_t) index]);
    }
}

// Runs after the patch change, inside the caller's open edit, so a lock never switches. The
// copy of a locked sample is made before anything changes, so a failure restores nothing.
void OrvelProcessor::restoreLocked (const EditState& previous)
{
    const auto wasLocked = [&] (int group)
    {
        auto* lockSwitch = parameters.getParameter (lockSwitchIds[group]);
        if (lockSwitch == nullptr)
            return false;
        const int switchIndex = lockSwitch->getParameterIndex();
        return juce::isPositiveAndBelow (switchIndex, (int) previous.parameterValues.size())
            && previous.parameterValues[(size_t) switchIndex] > 0.5f;
    };

    auto sample = wasLocked (0) ? snapshotSampleToInstall (previous) : std::nullopt;

    const auto& all = getParameters();
    for (int group = 0; group < 4; ++group)
    {
        if (! wasLocked (group))
            continue;

        for (int i = 0; i < all.size() && i < (int) previous.parameterValues.size(); ++i)
            if (auto* parameter = dynamic_cast<juce::AudioProcessorParameterWithID*> (all[i]))
                if (lockApplies (parameter->paramID, group))
                    parameter->setValueNotifyingHost (previous.parameterValues[(size_t) i]);

        if (group == 0 && sample)
        {
            installPrepared (std::move (*sample));
            factorySource = previous.factorySource;
        }
    }

    for (auto* id : lockSwitchIds)
        restoreSnapshotValue (previous, id);
    for (auto* id : { "auditionLevel", "recordAlign", "recordTail", "reducedMotion" })
        restoreSnapshotValue (previous, id);
}

// Preferences belong to the player, not the patch.
void OrvelProcessor::retainPatchPreferences (const EditState& previous, bool keepPlaying)
{
    for (auto* id : { "hostSync", "bassMode", "bassChannel", "bassOctave", "auditionLevel", "recordAlign", "recordTail", "reducedMotion" })
        restoreSnapshotValue (previous, id);
    if (keepPlaying)
        restoreSnapshotValue (previous, "playing");
}
