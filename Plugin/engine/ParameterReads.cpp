// The three ways the audio callback reads a parameter: raw, effective and modulated.
#include "core/OrvelProcessor.h"

float OrvelProcessor::rawValue (const char* id) const
{
    // Resolved once at construction; a missing id reads 0.
    return parameterTable.value (id);
}

float OrvelProcessor::effectiveValue (const char* id) const
{
    return effectiveValue (parameterTable.indexOf (id));
}

// What the listener hears before modulation: the scene morph where it governs the control,
// else a controller value the timer has not forwarded yet, else the parameter itself. Uses the
// morph and MIDI state that the block's scene stages decided.
float OrvelProcessor::effectiveValue (int parameterIndex) const
{
    if (! juce::isPositiveAndBelow (parameterIndex, (int) controlRoles.size()))
        return parameterTable.raw (parameterIndex)->load();

    const auto role = controlRoles[(size_t) parameterIndex];
    const auto& s = sceneBlock;
    if (s.active && role.sceneSlot >= 0)
    {
        const bool pickedUp = role.midiTarget >= 0 && s.midi.pickup[role.midiTarget];
        const bool overridden = role.editBit >= 0 && (s.overrides >> role.editBit & 1u) != 0;
        if (! pickedUp && ! overridden)
        {
            const float a = audioSceneA[role.sceneSlot], b = audioSceneB[role.sceneSlot];
            return a + (b - a) * s.morph;
        }
    }
    if (role.midiTarget >= 0 && s.midi.value[role.midiTarget] >= 0)
        return s.midi.plain[role.midiTarget];
    return parameterTable.raw (parameterIndex)->load();
}

// Modulation offsets move this once the LFOs and routes exist.
float OrvelProcessor::modulatedValue (const char* id) const
{
    return effectiveValue (id);
}
