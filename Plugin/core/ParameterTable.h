// Parameter ids resolved once to the parameter tree's objects and raw values, so the audio
// thread reads values through pointers instead of searching the tree by string.
#pragma once

#include <JuceHeader.h>

#include <atomic>
#include <vector>

class ParameterTable
{
public:
    // Built once the tree holds every parameter; the tree must outlive the table.
    explicit ParameterTable (juce::AudioProcessorValueTreeState& tree);

    int size() const noexcept { return (int) parameters.size(); }

    // Position in the layout order, or -1 for an id no parameter has. One hash of the id and
    // usually one comparison: no allocation, no lock, safe on the audio thread.
    int indexOf (const char* id) const noexcept;

    // The raw value in the parameter's own units. A missing id (or index) reads a constant 0.
    const std::atomic<float>* raw (const char* id) const noexcept { return raw (indexOf (id)); }
    const std::atomic<float>* raw (int index) const noexcept;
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

    std::vector<juce::RangedAudioParameter*> parameters;
    std::vector<const std::atomic<float>*> values;
    std::vector<Slot> slots;   // open addressing; a power of two, at most a quarter full

    JUCE_DECLARE_NON_COPYABLE (ParameterTable)
};
