// Parameter ids resolved to the tree's objects and raw values once, at construction.
#include "core/ParameterTable.h"

#include <algorithm>
#include <cstring>

namespace
{
// What a missing id reads: never written, so every reader sees 0.
const std::atomic<float> missingValue { 0.0f };
}

ParameterTable::ParameterTable (juce::AudioProcessorValueTreeState& tree)
{
    const auto& all = tree.processor.getParameters();
    parameters.reserve ((size_t) all.size());
    values.reserve ((size_t) all.size());
    sorted.reserve ((size_t) all.size());

    for (auto* p : all)
    {
        // Every parameter of the tree is ranged; anything else is a layout fault.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        jassert (ranged != nullptr);
        if (ranged == nullptr)
            continue;

        const auto* value = tree.getRawParameterValue (ranged->paramID);
        sorted.push_back ({ ranged->paramID.toRawUTF8(), (int) parameters.size() });
        parameters.push_back (ranged);
        values.push_back (value != nullptr ? value : &missingValue);
    }

    std::sort (sorted.begin(), sorted.end(),
               [] (const SortedId& a, const SortedId& b) { return std::strcmp (a.id, b.id) < 0; });
}

int ParameterTable::indexOf (const char* id) const noexcept
{
    if (id == nullptr)
        return -1;
    const auto it = std::lower_bound (sorted.begin(), sorted.end(), id,
                                      [] (const SortedId& entry, const char* key) { return std::strcmp (entry.id, key) < 0; });
    if (it == sorted.end() || std::strcmp (it->id, id) != 0)
        return -1;
    return it->index;
}

const std::atomic<float>* ParameterTable::raw (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, size()) ? values[(size_t) index] : &missingValue;
}

juce::RangedAudioParameter* ParameterTable::parameter (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, size()) ? parameters[(size_t) index] : nullptr;
}
