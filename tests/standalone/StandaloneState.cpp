/*
 * Converts between a processor state's XML and the text stored under "filterState", and reads and
 * writes the properties file around it. Reading goes through readProperties, decodeMemoryBlock,
 * readXmlBlock and parseSavedState in turn and ends with null at the first stage that yields
 * nothing; encoding goes through makeXmlBlock and then encodeMemoryBlock. Both XML readers rest on
 * scanElements, which parses with expat and reports each element start with its depth. The
 * functions share no state between calls.
 */
#include "StandaloneState.h"

#include <expat.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

namespace standalone
{
namespace
{
// The position of a character is its 6-bit value: '.' is 0, 'A' 1, 'a' 27, '0' 53 and '+' 63. This
// order differs from standard Base64, so a stock codec cannot replace it.
constexpr char memoryBlockAlphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
constexpr std::uint32_t xmlBlockMagic = 0x21324356;

int alphabetIndex (char c)
{
    for (int i = 0; i < 64; ++i)
        if (memoryBlockAlphabet[i] == c)
            return i;
    return -1;
}

// Shifting makes the byte order independent of the host: 0x21324356 goes out as 56 43 32 21.
void writeLittleEndian (std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back ((std::uint8_t) (value >> (8 * i)));
}

// The caller must have checked that four bytes are there. Each byte is widened before its shift,
// so the top one does not run into the sign bit of an int.
std::uint32_t readLittleEndian (const std::uint8_t* p)
{
    return (std::uint32_t) p[0] | (std::uint32_t) p[1] << 8 | (std::uint32_t) p[2] << 16 | (std::uint32_t) p[3] << 24;
}

using Attributes = std::map<std::string, std::string>;

// Calls onElement (depth, tag, attributes) for every element start, the root at depth 0.
// False for text that is not well-formed.
bool scanElements (const std::string& xml, const std::function<void (int, const std::string&, const Attributes&)>& onElement)
{
    // Expat's handlers are plain function pointers that cannot capture, so the callback and the
    // depth travel through the user data pointer. It points into this stack frame, which outlives
    // the parse.
    struct Scan
    {
        const std::function<void (int, const std::string&, const Attributes&)>& onElement;
        int depth = 0;
    } scan { onElement };

    XML_Parser parser = XML_ParserCreate ("UTF-8");
    XML_SetUserData (parser, &scan);
    XML_SetElementHandler (
        parser,
        [] (void* data, const XML_Char* tag, const XML_Char** attributes) {
            auto& s = *static_cast<Scan*> (data);
            Attributes map;
            // Expat hands over names and values alternately, ended by a null pointer.
            for (int i = 0; attributes[i] != nullptr; i += 2)
                map[attributes[i]] = attributes[i + 1];
            // The callback sees the depth before the increment, so the root gets 0 and its
            // children 1; the end handler takes the step back, which keeps siblings at the same
            // depth.
            s.onElement (s.depth++, tag, map);
        },
        [] (void* data, const XML_Char*) { --static_cast<Scan*> (data)->depth; });

    // The text goes in as one final chunk, so an unclosed element or an empty text is an error.
    // Elements ahead of the error have been reported by then, so callers must drop what they
    // gathered when this gives false.
    const bool ok = XML_Parse (parser, xml.data(), (int) xml.size(), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree (parser);
    return ok;
}

std::string escapeAttribute (const std::string& text)
{
    std::string out;
    for (const char c : text)
    {
        switch (c)
        {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}
} // namespace

std::string encodeMemoryBlock (const std::vector<std::uint8_t>& bytes)
{
    std::string text = std::to_string (bytes.size()) + ".";
    // Rounds up to whole groups: 1 byte needs 2, 3 bytes need 4, and an empty block needs none.
    const std::size_t groups = (bytes.size() * 8 + 5) / 6;

    for (std::size_t g = 0; g < groups; ++g)
    {
        int value = 0;
        for (int bit = 0; bit < 6; ++bit)
        {
            // Counts bits from the lowest bit of the first byte; those past the end stay 0. The
            // single byte 0x56 gives 22 ('V') from its low six bits and 1 ('A') from the other
            // two, so its text is "1.VA".
            const std::size_t at = g * 6 + (std::size_t) bit;
            if (at / 8 < bytes.size() && (bytes[at / 8] >> (at % 8) & 1) != 0)
                value |= 1 << bit;
        }
        text += memoryBlockAlphabet[value];
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> decodeMemoryBlock (const std::string& text)
{
    const auto dot = text.find ('.');
    // The first character that is not a digit has to be the dot: "12.AB" passes, ".AB" and "1x.AB"
    // do not.
    if (dot == std::string::npos || dot == 0 || text.find_first_not_of ("0123456789") < dot)
        return std::nullopt;

    // The count alone sets the size of the result: a text with too few groups leaves zero bytes at
    // the end, and surplus bits are dropped below.
    std::vector<std::uint8_t> bytes (std::strtoul (text.substr (0, dot).c_str(), nullptr, 10), 0);
    std::size_t bit = 0;

    for (std::size_t i = dot + 1; i < text.size(); ++i)
    {
        const int value = alphabetIndex (text[i]);
        if (value < 0)
            continue;

        for (int b = 0; b < 6; ++b, ++bit)
            if (bit / 8 < bytes.size() && (value >> b & 1) != 0)
                bytes[bit / 8] |= (std::uint8_t) (1 << (bit % 8));
    }
    return bytes;
}

std::vector<std::uint8_t> makeXmlBlock (const std::string& xml)
{
    std::vector<std::uint8_t> block;
    writeLittleEndian (block, xmlBlockMagic);
    writeLittleEndian (block, (std::uint32_t) xml.size());
    block.insert (block.end(), xml.begin(), xml.end());
    block.push_back (0);
    return block;
}

std::optional<std::string> readXmlBlock (const std::vector<std::uint8_t>& block)
{
    // The size is tested first, as both header fields are read from these eight bytes.
    if (block.size() < 8 || readLittleEndian (block.data()) != xmlBlockMagic)
        return std::nullopt;

    const std::size_t length = readLittleEndian (block.data() + 4);
    // The subtraction cannot wrap after the check above. Longer blocks pass, so the closing zero
    // byte is not required.
    if (block.size() - 8 < length)
        return std::nullopt;

    std::string text (block.begin() + 8, block.begin() + 8 + (std::ptrdiff_t) length);
    text.resize (text.find ('\0') == std::string::npos ? text.size() : text.find ('\0'));
    return text;
}

std::optional<SavedState> parseSavedState (const std::string& xml)
{
    SavedState state;
    // Only direct children of the root count, so a PARAM nested deeper is ignored. A repeated id
    // keeps its last value, and a value that is not a number reads as 0.
    const bool ok = scanElements (xml, [&state] (int depth, const std::string& tag, const Attributes& attributes) {
        if (depth == 0)
        {
            state.rootTag = tag;
            state.attributes = attributes;
        }
        else if (depth == 1 && tag == "PARAM" && attributes.count ("id") != 0 && attributes.count ("value") != 0)
        {
            state.parameters[attributes.at ("id")] = std::strtod (attributes.at ("value").c_str(), nullptr);
        }
        else if (depth == 1 && tag == "AB")
        {
            state.abSlot = attributes;
        }
    });

    if (! ok)
        return std::nullopt;
    return state;
}

std::map<std::string, std::string> readProperties (const std::filesystem::path& file)
{
    // A file that cannot be opened leaves the text empty, which the parser rejects, so it ends in
    // the same empty map as a malformed one.
    std::ifstream in (file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();

    std::map<std::string, std::string> values;
    const bool ok = scanElements (text.str(), [&values] (int depth, const std::string& tag, const Attributes& attributes) {
        if (depth == 1 && tag == "VALUE" && attributes.count ("name") != 0)
            values[attributes.at ("name")] = attributes.count ("val") != 0 ? attributes.at ("val") : std::string();
    });

    if (! ok)
        return {};
    return values;
}

bool writeProperties (const std::filesystem::path& file, const std::map<std::string, std::string>& values)
{
    // The error is not looked at here: if the folder cannot be made, opening the file fails and
    // the result is false.
    std::error_code error;
    std::filesystem::create_directories (file.parent_path(), error);

    std::ofstream out (file, std::ios::binary | std::ios::trunc);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n";
    for (const auto& [name, value] : values)
        out << "  <VALUE name=\"" << escapeAttribute (name) << "\" val=\"" << escapeAttribute (value) << "\"/>\n";
    out << "</PROPERTIES>\n";
    return out.good();
}

std::optional<SavedState> readSavedState (const std::filesystem::path& propertiesFile)
{
    const auto values = readProperties (propertiesFile);
    const auto found = values.find ("filterState");
    if (found == values.end())
        return std::nullopt;

    const auto block = decodeMemoryBlock (found->second);
    if (! block)
        return std::nullopt;

    const auto xml = readXmlBlock (*block);
    if (! xml)
        return std::nullopt;

    return parseSavedState (*xml);
}

std::string encodeSavedState (const std::string& xml)
{
    return encodeMemoryBlock (makeXmlBlock (xml));
}
} // namespace standalone
