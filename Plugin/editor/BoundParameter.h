// The parameter a control binds to, found by id. The interface names only ids the layout has, so
// a missing one is a programming error: it throws with the id rather than binding to nothing.
#pragma once

#include <JuceHeader.h>

#include <stdexcept>

#include "core/OrvelProcessor.h"

inline juce::RangedAudioParameter& boundParameter (OrvelProcessor& processor, const juce::String& parameterId)
{
    if (auto* parameter = processor.parameterTable.parameter (parameterId.toRawUTF8()))
        return *parameter;
    throw std::invalid_argument ("no parameter \"" + parameterId.toStdString() + "\"");
}
