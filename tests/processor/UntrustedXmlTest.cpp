/*
 * Checks the gate before the framework's XML parser: isSafeToParse judges the text, and
 * parseUntrustedXml must return a document just when the table expects that judgement to be yes.
 * Small documents cover what is accepted and refused, generated nesting tests the depth limit from
 * both sides, and the shared hostile documents must be refused.
 */
#include "HostileXml.h"
#include "UntrustedXml.h"

#include <gtest/gtest.h>

namespace
{
// Elements nested `levels` deep, each closed again.
juce::String closedNesting (int levels)
{
    return juce::String::repeatedString ("<a>", levels) + juce::String::repeatedString ("</a>", levels);
}

int depthOf (const juce::XmlElement& element)
{
    int depth = 1;
    // Only first children are followed, which gives the full depth for a single chain such as
    // closedNesting builds; the root counts as 1.
    for (const auto* child = &element; (child = child->getFirstChildElement()) != nullptr;)
        ++depth;
    return depth;
}

TEST (UntrustedXml, PassesWellFormedDocumentsAndRefusesTheRest)
{
    // Predefined and numeric entities pass. A document type declaration is refused even when
    // nothing uses it, and so is a named entity that has no declaration.
    const std::pair<const char*, bool> cases[] = {
        { "<a/>", true },
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <a b=\"1\"><!-- c --><?pi x?><![CDATA[<<]]>&lt;&#65;</a>", true },
        { "<a/> what follows the root is not read <<", true },
        { "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a b=\"\xc3\xa9\"/>", true }, // read as UTF-8
        { "", false },
        { "not xml", false },
        { "<a>", false },
        { "<a></b>", false },
        { "<a b=\"1\" b=\"2\"/>", false },
        { "<a\"><b/></a>", false },
        { "<!DOCTYPE a><a/>", false },
        { "<!DOCTYPE a [<!ENTITY e \"x\">]><a b=\"&e;\"/>", false },
        { "<!DOCTYPE a [<!ENTITY e SYSTEM \"/etc/hostname\">]><a>&e;</a>", false },
        { "<!DOCTYPE a [<!ENTITY % p \"x\">]><a/>", false },
        { "<a b=\"&e;\"/>", false },
    };

    for (const auto& [text, safe] : cases)
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (isSafeToParse (text), safe);
        EXPECT_EQ (parseUntrustedXml (text) != nullptr, safe);
    }
}

TEST (UntrustedXml, TheDepthLimitIsTheDepthTheFrameworkParses)
{
    const auto deepest = parseUntrustedXml (closedNesting (maxUntrustedXmlDepth));
    ASSERT_NE (deepest, nullptr);
    EXPECT_EQ (depthOf (*deepest), maxUntrustedXmlDepth);

    EXPECT_FALSE (isSafeToParse (closedNesting (maxUntrustedXmlDepth + 1)));
}

TEST (UntrustedXml, RefusesTheHostileDocuments)
{
    for (const auto& [name, text] : hostileXml::all ("a", 200000))
    {
        SCOPED_TRACE (name);
        EXPECT_FALSE (isSafeToParse (juce::String (text)));
    }
}
} // namespace
