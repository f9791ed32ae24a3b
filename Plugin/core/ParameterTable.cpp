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
    size_t capacity = 16;
    while (capacity < (size_t) all.size() * 4)
        capacity *= 2;
    slots.resize (capacity);

    for (auto* p : all)
    {
        // Every parameter of the tree is ranged; anything else is a layout fault.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        jassert (ranged != nullptr);
        if (ranged == nullptr)
            continue;

        const auto* value = tree.getRawParameterValue (ranged->paramID);
        const char* id = ranged->paramID.toRawUTF8();
        for (auto i = (size_t) hash (id);; ++i)
        {
            auto& slot = slots[i & (slots.size() - 1)];
            if (slot.id == nullptr)
            {
                slot = { id, (int) parameters.size() };
                break;
            }
        }
        parameters.push_back (ranged);
        values.push_back (value != nullptr ? value : &missingValue);
    }
}

uint32_t ParameterTable::hash (const char* id) noexcept
{
    uint32_t h = 2166136261u; // FNV-1a
    for (; *id != 0; ++id)
        h = (h ^ (uint8_t) *id) * 16777619u;
    return h;
}

int ParameterTable::indexOf (const char* id) const noexcept
{
    if (id == nullptr)
        return -1;
    for (auto i = (size_t) hash (id);; ++i)
    {
        const auto& slot = slots[i & (slots.size() - 1)];
        if (slot.id == nullptr)
            return -1;
        if (std::strcmp (slot.id, id) == 0)
            return slot.index;
    }
}

const std::atomic<float>* ParameterTable::raw (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, size()) ? values[(size_t) index] : &missingValue;
}

juce::RangedAudioParameter* ParameterTable::parameter (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, size()) ? parameters[(size_t) index] : nullptr;
}
