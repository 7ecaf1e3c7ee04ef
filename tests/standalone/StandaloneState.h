#pragma once

// What the standalone application keeps on disk, read and written without the framework: its
// properties file (~/.config/orvel.settings, an XML list of named values), the saved processor
// state in it ("filterState": the framework's base-64 text of a memory block holding its XML
// block), and the XML of that state decoded to parameter values.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace standalone
{
// The framework's base-64 text of a memory block: the byte count, ".", then 6-bit groups taken
// least significant bit first, each written as one of ".ABC...Zabc...z0123456789+".
std::string encodeMemoryBlock (const std::vector<std::uint8_t>& bytes);
// Null for a text without the count and the dot; characters outside the alphabet are skipped, as
// the framework skips them.
std::optional<std::vector<std::uint8_t>> decodeMemoryBlock (const std::string& text);

// The framework's XML block of a processor state: the magic number 0x21324356 and the text's
// length (both 32-bit little-endian), the UTF-8 text, a zero byte.
std::vector<std::uint8_t> makeXmlBlock (const std::string& xml);
// The text of a block; null when the magic number is wrong or the block is cut short.
std::optional<std::string> readXmlBlock (const std::vector<std::uint8_t>& block);

// A processor state: the root element's tag and attributes (the interface scale "uiScale"), the
// value of each parameter entry (<PARAM id=... value=.../>) and the attributes of the A/B child.
struct SavedState
{
    std::string rootTag;
    std::map<std::string, std::string> attributes;
    std::map<std::string, double> parameters;
    std::map<std::string, std::string> abSlot;
};

// Null for text that is not well-formed XML.
std::optional<SavedState> parseSavedState (const std::string& xml);

// The named values of a properties file (<PROPERTIES><VALUE name=... val=.../>...); a value
// stored as XML (no "val" attribute, such as the audio device setup) reads as empty text. Empty
// for a missing or malformed file.
std::map<std::string, std::string> readProperties (const std::filesystem::path& file);
bool writeProperties (const std::filesystem::path& file, const std::map<std::string, std::string>& values);

// The state under "filterState" of a properties file, decoded; null when any step fails.
std::optional<SavedState> readSavedState (const std::filesystem::path& propertiesFile);

// A "filterState" value holding the given state XML.
std::string encodeSavedState (const std::string& xml);
} // namespace standalone
