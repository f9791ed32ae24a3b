// Parameter ids resolved once to the parameter tree's objects and raw values, so the audio
// thread reads values through pointers instead of searching the tree by string.
#pragma once

#include <JuceHeader.h>

#include <atomic>
#include <memory>
#include <vector>

class ParameterTable : private juce::AudioProcessorValueTreeState::Listener
{
public:
    // Built once the tree holds every parameter; the tree must outlive the table.
    explicit ParameterTable (juce::AudioProcessorValueTreeState& tree);
    ~ParameterTable() override;

    int size() const noexcept { return (int) parameters.size(); }

    // Counts the writes that changed a raw value, whoever made them (host automation, the
    // interface, a state restore, a preset, undo, MIDI learn): the tree stores every raw value
    // just before it tells its listeners. Equal counts at two moments mean no parameter moved
    // between them; a reader that finds the count moved reads the values again.
    uint64_t writes() const noexcept { return writeCount.load (std::memory_order_acquire); }

    // Position in the layout order, or -1 for an id no parameter has. One hash of the id and
    // usually one comparison: no allocation, no lock, safe on the audio thread.
    int indexOf (const char* id) const noexcept;

    // The same for an id whose text lives as long as the process and never changes: a string
    // literal, an entry of an id table, a result of an id builder. Such an id is resolved once;
    // later lookups find it by its address and compare no text. Any thread, no allocation,
    // no lock.
    int indexOfLasting (const char* id) const noexcept
    {
        const auto address = (uint64_t) (uintptr_t) id;
        const auto slot = addressSlotOf (address);
        const auto entry = addressSlots[slot].load (std::memory_order_relaxed);
        if ((entry >> 16) == address && id != nullptr)
            return (int) (entry & 0xffff) - 1;
        // The neighbour holds most addresses whose home slot was taken first.
        const auto next = addressSlots[(slot + 1) & (((size_t) 1 << addressSlotBits) - 1)].load (std::memory_order_relaxed);
        if ((next >> 16) == address && id != nullptr)
            return (int) (next & 0xffff) - 1;
        return resolveLasting (id);
    }
    float lastingValue (const char* id) const noexcept { return raw (indexOfLasting (id))->load (std::memory_order_relaxed); }

    // The raw value in the parameter's own units. A missing id (or index) reads a constant 0.
    const std::atomic<float>* raw (const char* id) const noexcept { return raw (indexOf (id)); }
    const std::atomic<float>* raw (int index) const noexcept
    {
        return (unsigned) index < (unsigned) values.size() ? values[(size_t) index] : &missingValue;
    }
    float value (const char* id) const noexcept { return raw (id)->load(); }

    // For writes from code: nullptr for a missing id, so the caller skips it.
    juce::RangedAudioParameter* parameter (const char* id) const noexcept { return parameter (indexOf (id)); }
    juce::RangedAudioParameter* parameter (int index) const noexcept;

private:
    struct Slot
    {
        const char* id = nullptr; // the parameter's own id, which lives as long as the tree
        int index = -1;
    };

    static uint32_t hash (const char* id) noexcept;
    void parameterChanged (const juce::String&, float) override { writeCount.fetch_add (1, std::memory_order_release); }

    juce::AudioProcessorValueTreeState& tree;
    std::atomic<uint64_t> writeCount { 0 };

    // Lasting ids by address: each slot packs the address (upper 48 bits) with index + 1
    // (lower 16), 0 while empty; filled with a compare-and-swap, never emptied.
    static constexpr int addressSlotBits = 13;
    static constexpr int maxAddressProbes = 32;
    std::unique_ptr<std::atomic<uint64_t>[]> addressSlots;

    // Fibonacci hashing of the address: neighbouring literals land in different slots.
    static size_t addressSlotOf (uint64_t address) noexcept
    {
        return (size_t) ((address * 0x9e3779b97f4a7c15ull) >> (64 - addressSlotBits));
    }
    int resolveLasting (const char* id) const noexcept;

    // What a missing id reads: never written, so every reader sees 0.
    static const std::atomic<float> missingValue;

    std::vector<juce::RangedAudioParameter*> parameters;
    std::vector<const std::atomic<float>*> values;
    std::vector<Slot> slots;   // open addressing; a power of two, at most a quarter full

    JUCE_DECLARE_NON_COPYABLE (ParameterTable)
};
