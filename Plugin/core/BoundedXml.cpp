// Bounded XML reading for files and states.
#include "core/BoundedXml.h"

#include <cstring>

namespace
{
// Position just past `terminator` at or after `from`, or nullptr when it never comes.
const char* skipPast (const char* from, const char* terminator)
{
    const char* found = std::strstr (from, terminator);
    return found != nullptr ? found + std::strlen (terminator) : nullptr;
}

bool startsWith (const char* text, const char* prefix)
{
    return std::strncmp (text, prefix, std::strlen (prefix)) == 0;
}
}

bool BoundedXml::depthWithinLimit (const juce::String& text)
{
    int depth = 0;
    const char* c = text.toRawUTF8();
    while ((c = std::strchr (c, '<')) != nullptr)
    {
        if (startsWith (c, "<!--"))
            c = skipPast (c + 4, "-->");
        else if (startsWith (c, "<![CDATA["))
            c = skipPast (c + 9, "]]>");
        else if (startsWith (c, "<?"))
            c = skipPast (c + 2, "?>");
        else if (startsWith (c, "</"))
        {
            --depth;
            c = skipPast (c + 2, ">");
        }
        else
        {
            // An opening tag; '>' inside a quoted attribute value does not end it.
            char quote = 0;
            const char* end = c + 1;
            for (; *end != 0; ++end)
            {
                if (quote != 0)
                    quote = *end == quote ? 0 : quote;
                else if (*end == '"' || *end == '\'')
                    quote = *end;
                else if (*end == '>')
                    break;
            }
            if (*end == 0)
                return false;
            if (end[-1] != '/' && ++depth > maxDepth)
                return false;
            c = end + 1;
        }
        if (c == nullptr)
            return false;
    }
    return true;
}

std::unique_ptr<juce::XmlElement> BoundedXml::parse (const juce::String& text)
{
    if (text.containsIgnoreCase ("<!DOCTYPE") || text.containsIgnoreCase ("<!ENTITY") || ! depthWithinLimit (text))
        return {};
    juce::XmlDocument document (text);
    return document.getDocumentElement();
}

std::unique_ptr<juce::XmlElement> BoundedXml::parse (const void* data, size_t size, size_t maxBytes)
{
    if (data == nullptr || size > maxBytes || size > (size_t) std::numeric_limits<int>::max())
        return {};
    // UTF-8, or UTF-16 when the bytes open with its byte-order mark.
    return parse (juce::String::createStringFromData (data, (int) size));
}

std::unique_ptr<juce::XmlElement> BoundedXml::readFile (const juce::File& file, juce::int64 maxBytes)
{
    juce::FileInputStream in (file);
    if (! in.openedOk() || maxBytes < 0 || in.getTotalLength() > maxBytes)
        return {};

    // The length is checked again on what was read: the file may have grown meanwhile.
    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock (bytes, (juce::pointer_sized_int) maxBytes + 1);
    return parse (bytes.getData(), bytes.getSize(), (size_t) maxBytes);
}
