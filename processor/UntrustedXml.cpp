/*
 * Decides with an expat scan whether a text may go on to the framework's parser, and parses it
 * there if so. The handlers share one Scan through expat's user data: they count the open
 * elements, refuse a forbidden construct and end the scan when the count returns to 0. The text is
 * therefore read twice, and the second parse can still give null.
 */
#include "UntrustedXml.h"

#include <expat.h>

#include <climits>

namespace
{
// Expat checks well-formedness without recursing; these handlers refuse what the framework's
// parser cannot take and stop the scan at the end of the root element.
struct Scan
{
    XML_Parser parser;
    int depth = 0;
    bool refused = false;
    bool rootClosed = false;

    void stop (bool refuse)
    {
        // A refusal sticks: a later stop without one cannot take it back.
        refused = refused || refuse;
        XML_StopParser (parser, XML_FALSE);
    }
};

void XMLCALL elementStarted (void* scan, const XML_Char*, const XML_Char**)
{
    auto& s = *static_cast<Scan*> (scan);

    // The 256th nested element passes and the 257th is refused.
    if (++s.depth > maxUntrustedXmlDepth)
        s.stop (true);
}

void XMLCALL elementEnded (void* scan, const XML_Char*)
{
    auto& s = *static_cast<Scan*> (scan);

    if (--s.depth == 0)
    {
        s.rootClosed = true;
        s.stop (false);
    }
}

void XMLCALL doctypeStarted (void* scan, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    static_cast<Scan*> (scan)->stop (true);
}

void XMLCALL entityDeclared (void* scan, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                             const XML_Char*, const XML_Char*, const XML_Char*)
{
    static_cast<Scan*> (scan)->stop (true);
}
} // namespace

bool isSafeToParse (const juce::String& text)
{
    const auto numBytes = text.getNumBytesAsUTF8();

    if (numBytes > (size_t) INT_MAX)
        return false;

    // An encoding given here overrides the document's own declaration.
    const std::unique_ptr<XML_ParserStruct, decltype (&XML_ParserFree)> parser (XML_ParserCreate ("UTF-8"),
                                                                                &XML_ParserFree);
    if (parser == nullptr)
        return false;

    Scan scan { parser.get() };
    XML_SetUserData (parser.get(), &scan);
    XML_SetElementHandler (parser.get(), elementStarted, elementEnded);
    XML_SetStartDoctypeDeclHandler (parser.get(), doctypeStarted);
    XML_SetEntityDeclHandler (parser.get(), entityDeclared);
    XML_SetParamEntityParsing (parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    // The result is not used because stopping the parser makes it report an error even after a
    // complete root element. Malformed text such as <a><b></a> fails before rootClosed is set, so
    // the two flags tell the cases apart.
    XML_Parse (parser.get(), text.toRawUTF8(), (int) numBytes, XML_TRUE);

    return scan.rootClosed && ! scan.refused;
}

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text)
{
    if (! isSafeToParse (text))
        return nullptr;

    return juce::parseXML (text);
}
