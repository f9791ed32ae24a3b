// Reading XML that comes from outside (files, host states): bounded in size and nesting, and
// without document types, so no entity can expand and no document can exhaust the stack.
#pragma once

#include <JuceHeader.h>

#include <memory>

class BoundedXml
{
public:
    // The framework's parser recurses once per level; real documents here nest three deep.
    static constexpr int maxDepth = 64;

    // The document element of `text`, or nothing when the text is not UTF-8, declares a document
    // type or an entity, nests deeper than maxDepth, or is not well-formed XML. Processing instructions
    // are left out, wherever they stand.
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

    // The same for bytes (UTF-8, or UTF-16 after a byte-order mark); more than maxBytes of them
    // are refused without being decoded.
    static std::unique_ptr<juce::XmlElement> parse (const void* data, size_t size, size_t maxBytes);

    // The same for a file; a file longer than maxBytes is refused without being read.
    static std::unique_ptr<juce::XmlElement> readFile (const juce::File& file, juce::int64 maxBytes);

    // True when the markup nests no deeper than maxDepth and every tag, comment, section and
    // processing instruction is closed; the framework's parser checks everything else.
    static bool depthWithinLimit (const juce::String& text);

private:
    // `text` without its processing instructions; false when one is not closed.
    static bool withoutInstructions (const juce::String& text, juce::String& result);
};
