// Parameter ids resolved to the tree's objects and raw values once, at construction.
#include "core/ParameterTable.h"

#include <algorithm>
#include <cstring>

const std::atomic<float> ParameterTable::missingValue { 0.0f };

ParameterTable::ParameterTable (juce::AudioProcessorValueTreeState& treeToWatch) : tree (treeToWatch)
{
    const auto& all = tree.processor.getParameters();
    parameters.reserve ((size_t) all.size());
    values.reserve ((size_t) all.size());
    size_t capacity = 16;
    while (capacity < (size_t) all.size() * 4)
        capacity *= 2;
    slots.resize (capacity);
    addressSlots = std::make_unique<std::atomic<uint64_t>[]> ((size_t) 1 << addressSlotBits);
    for (size_t i = 0; i < ((size_t) 1 << addressSlotBits); ++i)
        addressSlots[i].store (0, std::memory_order_relaxed);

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
        tree.addParameterListener (ranged->paramID, this);
    }
}

ParameterTable::~ParameterTable()
{
    for (auto* p : parameters)
        tree.removeParameterListener (p->paramID, this);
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

// The slow path of indexOfLasting: the address is not in its home slot.
int ParameterTable::resolveLasting (const char* id) const noexcept
{
    const auto address = (uint64_t) (uintptr_t) id;
    if (id == nullptr || (address >> 48) != 0)
        return indexOf (id);

    const auto mask = ((size_t) 1 << addressSlotBits) - 1;
    auto slot = addressSlotOf (address);
    for (int probe = 0; probe < maxAddressProbes; ++probe, slot = (slot + 1) & mask)
    {
        auto entry = addressSlots[slot].load (std::memory_order_relaxed);
        if (entry == 0)
        {
            // First lookup of this address: resolve the text and publish it. A racing thread
            // that took the slot first may have published this very address.
            const int index = indexOf (id);
            const auto packed = (address << 16) | (uint64_t) (uint16_t) (index + 1);
            if (addressSlots[slot].compare_exchange_strong (entry, packed, std::memory_order_relaxed))
                return index;
        }
        if ((entry >> 16) == address)
            return (int) (entry & 0xffff) - 1;
    }
    return indexOf (id);  // a crowded neighbourhood: still correct, only slower
}

juce::RangedAudioParameter* ParameterTable::parameter (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, size()) ? parameters[(size_t) index] : nullptr;
}
