#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// XML from outside the program (a host's saved state, the settings file on disk) is checked before
// the framework's parser sees it. That parser recurses once per nesting level and once per entity
// expansion, so a deeply nested document, or a self-referencing entity, overflows the stack; the
// check itself never recurses.

// At most this many elements nested in one another. A saved state is two levels deep, the settings
// file one; the framework's parser needs a few hundred bytes of stack per level.
inline constexpr int maxUntrustedXmlDepth = 256;

// True when the text is well-formed XML up to the end of its root element, nests no deeper than
// maxUntrustedXmlDepth and has no document type declaration (so no entity is declared and
// nothing outside the text is referred to). What follows the root element is not looked at, as
// the framework's parser does not read it. The text is taken as UTF-8 whatever its declaration
// says, as the framework's parser takes it. Any thread.
bool isSafeToParse (const juce::String& text);

// The document element of the text, or null when the text is not safe to parse or does not parse.
std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text);
