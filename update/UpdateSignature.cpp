/*
 * Rebuilds the signed text of a release and tests an Ed25519 signature against it. The signature
 * arrives as hex and goes through hexToBytes, which the signing tool also uses to read its seed.
 * Bad hex, a wrong length and a mismatch all give the same false.
 */
#include "UpdateSignature.h"

#include "BuildConstants.h"

#include <sodium.h>

namespace
{
int hexDigitValue (unsigned char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isHexWhiteSpace (unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
} // namespace

bool hexToBytes (const std::string& text, std::vector<std::uint8_t>& out)
{
    out.clear();
    // A value of -1 means no digit is pending. White space may even split a pair: "4 a" gives 4 *
    // 16 + 10 = 74.
    int highHalf = -1;

    for (const char ch : text)
    {
        const auto c = static_cast<unsigned char> (ch);

        if (isHexWhiteSpace (c))
            continue;

        const int value = hexDigitValue (c);

        if (value < 0)
            return false;

        if (highHalf < 0)
        {
            highHalf = value;
        }
        else
        {
            out.push_back (static_cast<std::uint8_t> (highHalf * 16 + value));
            highHalf = -1;
        }
    }

    // An odd digit count fails, but empty text succeeds with no bytes, so callers test the size
    // too.
    return highHalf < 0;
}

std::string makeSignedMessage (const std::string& latest, const std::string& url)
{
    return std::string (updateMessageTag) + "|" + latest + "|" + url;
}

bool verifySignature (const std::string& message, const std::string& signatureHex)
{
    return verifySignatureBy (updateSigningKey, message, signatureHex);
}

bool verifySignatureBy (const SigningPublicKey& publicKey, const std::string& message, const std::string& signatureHex)
{
    std::vector<std::uint8_t> signature;

    // The verify call takes no signature length and reads crypto_sign_BYTES bytes, so the size
    // must be settled first.
    if (! hexToBytes (signatureHex, signature) || signature.size() != crypto_sign_BYTES)
        return false;

    static_assert (sizeof (SigningPublicKey) == crypto_sign_PUBLICKEYBYTES);

    if (sodium_init() < 0)
        return false;

    return crypto_sign_verify_detached (signature.data(),
                                        reinterpret_cast<const unsigned char*> (message.data()),
                                        message.size(),
                                        publicKey.data()) == 0;
}
