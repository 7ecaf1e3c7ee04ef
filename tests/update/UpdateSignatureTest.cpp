#include "BuildConstants.h"
#include "TestSigning.h"
#include "UpdateSignature.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace
{
struct HexCase
{
    const char* text;
    bool ok;
    std::vector<std::uint8_t> bytes;  // also what is decoded before a failure
};

void PrintTo (const HexCase& c, std::ostream* os) { *os << testing::PrintToString (std::string (c.text)); }

class HexToBytes : public testing::TestWithParam<HexCase> {};

TEST_P (HexToBytes, DecodesPairsAcrossWhiteSpace)
{
    const auto& c = GetParam();
    std::vector<std::uint8_t> out { 0x55 };  // cleared first
    EXPECT_EQ (hexToBytes (c.text, out), c.ok);
    EXPECT_EQ (out, c.bytes);
}

INSTANTIATE_TEST_SUITE_P (Cases, HexToBytes, testing::Values (
    HexCase { "", true, {} },
    HexCase { "abc", false, { 0xab } },
    HexCase { "0A 1b\n", true, { 0x0a, 0x1b } },
    HexCase { "0 a", true, { 0x0a } },
    HexCase { "\t00\vFf\f9\r\n9", true, { 0x00, 0xff, 0x99 } },
    HexCase { "x0a", false, {} },
    HexCase { "0a1x", false, { 0x0a } },
    HexCase { "0a1bx", false, { 0x0a, 0x1b } },
    HexCase { "0g", false, {} },
    HexCase { "0a\xc3\xa9", false, { 0x0a } }));

const std::string latest = "1.3.0";
const std::string link = "https://example.invalid/orvel/1.3.0";

std::string upperCase (std::string hex)
{
    for (auto& c : hex)
        c = (char) std::toupper ((unsigned char) c);

    return hex;
}

std::string withSpaces (const std::string& hex)
{
    std::string spaced;

    for (size_t i = 0; i < hex.size(); i += 2)
        spaced += hex.substr (i, 2) + " ";

    return spaced;
}

TEST (VerifySignature, AcceptsOnlyA64ByteSignatureOfTheTaggedRecordByTheKey)
{
    const auto seed = testSigningSeed();
    const auto message = makeSignedMessage (latest, link);
    const auto sig = signatureHex (message, seed);
    ASSERT_EQ (sig.size(), 128u);

    std::string flipped = sig;
    flipped[10] = flipped[10] == '0' ? '1' : '0';

    const std::string otherTag = "another.tag.0001";
    ASSERT_EQ (otherTag.size(), 16u);
    ASSERT_NE (otherTag, std::string (updateMessageTag));

    SigningSeed otherSeed = seed;
    otherSeed[0] ^= 1;

    struct Case { const char* name; std::string message, sig; bool valid; };
    const Case cases[] = {
        { "real signature", message, sig, true },
        { "upper-case digits", message, upperCase (sig), true },
        { "spaces between byte pairs", message, withSpaces (sig), true },
        { "126 digits", message, sig.substr (0, 126), false },
        { "130 digits", message, sig + "00", false },
        { "odd digit count", message, sig + "0", false },
        { "empty", message, "", false },
        { "not hex", message, sig.substr (0, 127) + "x", false },
        { "one bit changed", message, flipped, false },
        { "another tag", message, signatureHex (otherTag + "|" + latest + "|" + link, seed), false },
        { "fields swapped", message, signatureHex (makeSignedMessage (link, latest), seed), false },
        { "missing |", message, signatureHex (std::string (updateMessageTag) + latest + "|" + link, seed), false },
        { "another key", message, signatureHex (message, otherSeed), false },
        { "other message", makeSignedMessage ("1.4.0", link), sig, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (verifySignature (c.message, c.sig), c.valid) << c.name;
}

TEST (ReleaseSigner, TestSeedBelongsToTheCompiledKeyAndRejectsBadSeeds)
{
    std::vector<std::uint8_t> key;
    ASSERT_TRUE (hexToBytes (publicKeyHex (testSigningSeed()), key));
    EXPECT_TRUE (std::equal (key.begin(), key.end(), updateSigningKey.begin(), updateSigningKey.end()));

    SigningSeed seed;
    EXPECT_FALSE (parseSigningSeed (std::string (62, 'a'), seed));
    EXPECT_FALSE (parseSigningSeed (std::string (66, 'a'), seed));
    EXPECT_FALSE (parseSigningSeed ("zz", seed));
    EXPECT_TRUE (parseSigningSeed (" " + std::string (64, 'a') + "\n", seed));
}
} // namespace
