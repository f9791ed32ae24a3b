// Reading XML from outside: text that is not UTF-8 never reaches the framework's parser, which
// steps over a character by the count its first byte announces and so can run past the end.
#include <gtest/gtest.h>

#include "core/BoundedXml.h"

TEST (BoundedXml, TextThatIsNotUtf8IsRefused)
{
    struct Case { const char* name; const char* bytes; };
    const Case refused[] = {
        { "a four-byte lead before text", "<a>\xf0xyz</a>" },
        { "a three-byte lead before markup", "<a><b/>\xe0</a>" },
        { "a continuation byte alone", "<a b=\"1.\xb5\"/>" },
        { "a lead byte closing the text", "<a/>\xf0" },
        { "a five-byte lead", "<a>\xf8\x80\x80\x80\x80</a>" },
    };
    for (const auto& c : refused)
        EXPECT_TRUE (BoundedXml::parse (juce::String::fromUTF8 (c.bytes, (int) std::strlen (c.bytes))) == nullptr) << c.name;

    // Characters beyond ASCII that are UTF-8 read as they are.
    const char* accented = "<a name=\"Caf\xc3\xa9 \xe2\x80\x93 \xf0\x9f\x8e\xb9\">\xc3\xa9</a>";
    auto element = BoundedXml::parse (juce::String::fromUTF8 (accented, (int) std::strlen (accented)));
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getStringAttribute ("name"), juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xe2\x80\x93 \xf0\x9f\x8e\xb9")));
    EXPECT_EQ (element->getAllSubText(), juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")));

    // Bytes from a file that are not UTF-8 are decoded as the Windows code page instead.
    const char* latin = "<a>\xf0xyz</a>";
    element = BoundedXml::parse (latin, std::strlen (latin), 1000);
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getAllSubText(), juce::String (juce::CharPointer_UTF8 ("\xc3\xb0xyz")));
}
