// The three ways the audio callback reads a parameter: raw, effective and modulated.
#include "core/OrvelProcessor.h"

float OrvelProcessor::rawValue (const char* id) const
{
    // Resolved once at construction; a missing id reads 0.
    return parameterTable.value (id);
}

// Scene morph and learned MIDI move this once they exist; until then it is the raw value.
float OrvelProcessor::effectiveValue (const char* id) const
{
    return rawValue (id);
}

// Modulation offsets move this once the LFOs and routes exist.
float OrvelProcessor::modulatedValue (const char* id) const
{
    return effectiveValue (id);
}
