/*
 * Exercises three parts together: the hex decoder, the signature check, and the signer that makes
 * release answers. Most cases build a record with makeSignedMessage, sign it with signatureHex and
 * pass both to verifySignature, which checks against the key compiled into the build. The test
 * seed must therefore belong to that key, and two tests assert it. Fixed records and published
 * vectors complete the round trips, because a signer and a checker that share a mistake would
 * still agree with each other.
 */
#include "BuildConstants.h"
#include "TestSigning.h"
#include "UpdateSignature.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iterator>

namespace
{
struct HexCase
{
    const char* text;
    bool ok;
    std::vector<std::uint8_t> bytes;  // also what is decoded before a failure
};

// GoogleTest finds this overload by argument-dependent lookup when it prints a parameter.
// Converting to std::string gives a quoted text with control characters escaped, instead of a dump
// of the struct's bytes.
void PrintTo (const HexCase& c, std::ostream* os) { *os << testing::PrintToString (std::string (c.text)); }

class HexToBytes : public testing::TestWithParam<HexCase> {};

TEST_P (HexToBytes, DecodesPairsAcrossWhiteSpace)
{
    const auto& c = GetParam();
    // With a byte already in the output, a decoder that only appended would fail even the empty
    // text, which expects an empty result.
    std::vector<std::uint8_t> out { 0x55 };  // cleared first
    EXPECT_EQ (hexToBytes (c.text, out), c.ok);
    EXPECT_EQ (out, c.bytes);
}

// White space may also split a pair: "0 a" gives 0x0a, and in the fifth case the last two 9s,
// parted by a line break, give 0x99. A failure keeps the complete pairs before it, so "abc" leaves
// 0xab and "0a1x" leaves 0x0a without the half-read 1. The last case feeds bytes above 0x7f, which
// are negative where char is signed.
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
    // The cast to unsigned char is required because toupper is undefined for negative values other
    // than EOF.
    for (auto& c : hex)
        c = (char) std::toupper ((unsigned char) c);

    return hex;
}

std::string withSpaces (const std::string& hex)
{
    std::string spaced;

    // Steps by whole pairs, so "abcd" becomes "ab cd " with a space at the end too, which the
    // checker must also accept.
    for (size_t i = 0; i < hex.size(); i += 2)
        spaced += hex.substr (i, 2) + " ";

    return spaced;
}

TEST (VerifySignature, AcceptsOnlyA64ByteSignatureOfTheTaggedRecordByTheKey)
{
    const auto seed = testSigningSeed();
    const auto message = makeSignedMessage (latest, link);
    const auto sig = signatureHex (message, seed);
    // 64 bytes at two digits each. The cases below that cut or extend the text count on this
    // length.
    ASSERT_EQ (sig.size(), 128u);

    std::string flipped = sig;
    // Picks a digit that differs from the present one, so the text stays 128 valid hex digits and
    // only the signature check itself can reject it.
    flipped[10] = flipped[10] == '0' ? '1' : '0';

    // As long as the tag in use, so the two records differ in content but not in length.
    const std::string otherTag = "another.tag.0001";
    ASSERT_EQ (otherTag.size(), 16u);
    ASSERT_NE (otherTag, std::string (updateMessageTag));

    // Even a seed one bit away yields an unrelated key pair, so its signature is well formed but
    // made by the wrong key.
    SigningSeed otherSeed = seed;
    otherSeed[0] ^= 1;

    struct Case { const char* name; std::string message, sig; bool valid; };
    // The tag, field and separator cases carry genuine signatures by the right key, but over a
    // differently built record; they fail only if every part of the layout is covered by the
    // signature. The "not hex" case keeps 128 characters, so a length check alone would let it
    // through. The last case turns it round: a real signature presented with another version's
    // record.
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

std::vector<std::uint8_t> bytesOf (const std::string& hex)
{
    // These helpers return values, so they use EXPECT: the ASSERT macros return from the function
    // without a value and compile only in void ones. After a failed decode the caller gets the
    // bytes read so far.
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE (hexToBytes (hex, bytes)) << hex;
    return bytes;
}

SigningPublicKey publicKeyOf (const std::string& hex)
{
    SigningPublicKey key {};
    const auto bytes = bytesOf (hex);
    EXPECT_EQ (bytes.size(), key.size());
    // Copies no more than both sides hold, so a hex text of the wrong length is reported above
    // instead of running past either end. Bytes not filled stay zero.
    std::copy_n (bytes.begin(), std::min (bytes.size(), key.size()), key.begin());
    return key;
}

SigningSeed seedOf (const std::string& hex)
{
    SigningSeed seed {};
    EXPECT_TRUE (parseSigningSeed (hex, seed)) << hex;
    return seed;
}

// One record of the documented layout with its signature, written out: a change of the layout
// (the fields in another order, another separator, the tag left out) or of the signature scheme
// fails here even when the signer and the checker change together. The key pair is this
// program's throw-away test pair; the tag is the tests' own.
TEST (SignedRecord, KnownAnswer)
{
    const std::string seedHex = "77f4874ac0d984d1fb2fb0854f9b16d7b7cf019bab98b9e1a9e9a0edad83c735";
    const std::string publicKeyHex = "1b4ee9a877e926080ecd998480c1015cee447a09e8feb2ce2f85f61953ce6cf5";
    const std::string record = "orvel.test.tag.1|1.3.0|https://example.invalid/orvel/1.3.0";
    const std::string signature = "48bb3e42a274d726dd3879024ebce33dd6a234512a5127441a54009ad89b598a"
                                  "e85d12a933d0280b3d3e3ff83cb7e0bd6b5b58e2aba4420d46c8a26a4d331702";

    // Checked first because verifySignature takes no key argument: with another key compiled in,
    // the fixed signature below could not match.
    ASSERT_EQ (publicKeyOf (publicKeyHex), updateSigningKey);
    ASSERT_EQ (seedOf (seedHex), testSigningSeed());

    EXPECT_EQ (makeSignedMessage ("1.3.0", "https://example.invalid/orvel/1.3.0"), record);
    EXPECT_TRUE (verifySignature (record, signature));
    // The leading :: is needed because the local string of the same name hides the function.
    EXPECT_EQ (::publicKeyHex (seedOf (seedHex)), publicKeyHex);
    // Ed25519 signatures are deterministic, so the signer's output can be compared with a fixed
    // text.
    EXPECT_EQ (signatureHex (record, seedOf (seedHex)), signature);
    // Compared character for character, including the space after each colon and comma.
    EXPECT_EQ (makeReleaseAnswer ("1.3.0", "https://example.invalid/orvel/1.3.0", seedOf (seedHex)),
               "{\"latest\": \"1.3.0\", \"url\": \"https://example.invalid/orvel/1.3.0\", \"sig\": \"" + signature + "\"}");
}

// RFC 8032, section 7.1, TEST 1 to 3 (Ed25519): the published secret keys, public keys, messages
// and signatures, through the checker's test with each vector's own key, and through the signer.
TEST (SignedRecord, Rfc8032TestVectors)
{
    struct Vector
    {
        const char* name;
        std::string secretKey, publicKey, message, signature;
    };
    // The messages are hex too: empty, one byte and two bytes long.
    const Vector vectors[] = {
        { "TEST 1", "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
          "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
          "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e06522490155"
          "5fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b" },
        { "TEST 2", "4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
          "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
          "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da"
          "085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00" },
        { "TEST 3", "c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
          "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
          "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac"
          "18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc027beceea1ec40a" },
    };

    for (size_t i = 0; i < std::size (vectors); ++i)
    {
        const auto& v = vectors[i];
        SCOPED_TRACE (v.name);
        const auto messageBytes = bytesOf (v.message);
        // Built from the byte range because these are raw bytes, not text; 0xaf 0x82, for
        // instance, is not valid UTF-8.
        const std::string message (messageBytes.begin(), messageBytes.end());
        const auto key = publicKeyOf (v.publicKey);

        EXPECT_TRUE (verifySignatureBy (key, message, v.signature));
        EXPECT_FALSE (verifySignatureBy (key, message + "x", v.signature));
        // Takes the next vector's key and wraps at the end: for i = 2 the index is 3 % 3 = 0, so
        // the last vector is tried with the first one's key.
        EXPECT_FALSE (verifySignatureBy (publicKeyOf (vectors[(i + 1) % std::size (vectors)].publicKey), message, v.signature));
        EXPECT_EQ (::publicKeyHex (seedOf (v.secretKey)), v.publicKey);
        EXPECT_EQ (signatureHex (message, seedOf (v.secretKey)), v.signature);
    }
}

TEST (ReleaseSigner, TestSeedBelongsToTheCompiledKeyAndRejectsBadSeeds)
{
    std::vector<std::uint8_t> key;
    ASSERT_TRUE (hexToBytes (publicKeyHex (testSigningSeed()), key));
    // The form with both end iterators also fails when the lengths differ.
    EXPECT_TRUE (std::equal (key.begin(), key.end(), updateSigningKey.begin(), updateSigningKey.end()));

    SigningSeed seed;
    // 62 and 66 digits are 31 and 33 bytes, one either side of the 32 a seed needs. White space
    // around a full seed is accepted, such as the newline that ends a text file.
    EXPECT_FALSE (parseSigningSeed (std::string (62, 'a'), seed));
    EXPECT_FALSE (parseSigningSeed (std::string (66, 'a'), seed));
    EXPECT_FALSE (parseSigningSeed ("zz", seed));
    EXPECT_TRUE (parseSigningSeed (" " + std::string (64, 'a') + "\n", seed));
}
} // namespace
