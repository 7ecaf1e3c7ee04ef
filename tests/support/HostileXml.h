#pragma once

#include <string>
#include <utility>
#include <vector>

// XML documents that crash a parser which recurses per nesting level or per entity expansion,
// built in the test (never kept as files). Each opens the given root element.
namespace hostileXml
{
// The root, then the given number of elements nested in one another.
inline std::string deepNesting (const std::string& root, int levels)
{
    std::string text = "<" + root + ">";
    text.reserve (text.size() + 3 * (size_t) levels);
    for (int i = 0; i < levels; ++i)
        text += "<b>";
    return text;
}

// A stray quote in a tag: a scan that skips quoted attribute values sees one level here, while a
// parser that stops at the quote goes on into the 300 000 levels after it.
inline std::string nestingBehindStrayQuote (const std::string& root)
{
    return "<" + root + "><a\">" + deepNesting ("b", 300000);
}

// An entity that refers to itself: its expansion never ends.
inline std::string selfReferencingEntity (const std::string& root)
{
    return "<!DOCTYPE r [<!ENTITY e \"x&e;\">]><" + root + " a=\"&e;\"/>";
}

// Every hostile document above, named, for tables of cases.
inline std::vector<std::pair<std::string, std::string>> all (const std::string& root, int nestedLevels)
{
    return { { "deep nesting", deepNesting (root, nestedLevels) },
             { "nesting behind a stray quote", nestingBehindStrayQuote (root) },
             { "self-referencing entity", selfReferencingEntity (root) } };
}
} // namespace hostileXml
