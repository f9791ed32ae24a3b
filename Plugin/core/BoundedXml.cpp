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

bool BoundedXml::withoutInstructions (const juce::String& text, juce::String& result)
{
    const char* utf8 = text.toRawUTF8();
    if (std::strstr (utf8, "<?") == nullptr)
    {
        result = text;
        return true;
    }
    std::string kept;
    for (const char* c = utf8;;)
    {
        const char* open = std::strstr (c, "<?");
        if (open == nullptr)
        {
            kept.append (c);
            break;
        }
        kept.append (c, (size_t) (open - c));
        c = skipPast (open + 2, "?>");
        if (c == nullptr)
            return false;
    }
    // Leaving one out must not make another: "<<?a?>?b?>".
    if (kept.find ("<?") != std::string::npos)
        return false;
    result = juce::String::fromUTF8 (kept.data(), (int) kept.size());
    return true;
}

std::unique_ptr<juce::XmlElement> BoundedXml::parse (const juce::String& text)
{
    // The framework steps over a character by the count its first byte announces, so a byte
    // that is not UTF-8 can carry its parser (and every text search) past the end of the text.
    const char* utf8 = text.toRawUTF8();
    if (! juce::CharPointer_UTF8::isValidString (utf8, (int) juce::jmin (std::strlen (utf8), (size_t) std::numeric_limits<int>::max())))
        return {};

    // Processing instructions (the XML declaration among them) carry nothing here, and the
    // framework's parser loops forever on text after one inside an element: wherever one stands,
    // even where the parser would not expect one, it is left out before parsing.
    juce::String kept;
    if (! withoutInstructions (text, kept) || kept.containsIgnoreCase ("<!DOCTYPE") || kept.containsIgnoreCase ("<!ENTITY")
        || ! depthWithinLimit (kept))
        return {};
    return juce::XmlDocument (kept).getDocumentElement();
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
