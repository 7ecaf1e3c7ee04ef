/*
 * Derives an Ed25519 key pair from a seed, signs text with it and renders the results as hex or as
 * a JSON answer. makeReleaseAnswer signs the text built by makeSignedMessage, the same function
 * the update check calls before verifying, so both ends work on identical bytes. Each operation
 * that needs a key builds its own KeyPair and drops it on return.
 */
#include "ReleaseSigner.h"

#include "UpdateSignature.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace
{
struct KeyPair
{
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> publicKey {};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secretKey {};

    explicit KeyPair (const SigningSeed& seed)
    {
        // sodium_init returns 1 when the library is already set up, so building several pairs is
        // fine and only a negative result is a failure.
        if (sodium_init() < 0)
            throw std::runtime_error ("libsodium failed to initialise");

        crypto_sign_seed_keypair (publicKey.data(), secretKey.data(), seed.data());
    }

    // Copying is deleted below so that the secret key stays in the one object that wipes it.
    ~KeyPair() { sodium_memzero (secretKey.data(), secretKey.size()); }
    KeyPair (const KeyPair&) = delete;
    KeyPair& operator= (const KeyPair&) = delete;
};

std::string toHex (const unsigned char* bytes, size_t size)
{
    // sodium_bin2hex also writes a terminating zero: a 64-byte signature needs 129 characters, and
    // pop_back leaves 128.
    std::string hex (size * 2 + 1, '\0');
    sodium_bin2hex (hex.data(), hex.size(), bytes, size);
    hex.pop_back();
    return hex;
}

// A JSON string literal: quotes, backslashes and control characters escaped, other UTF-8 bytes
// passed through.
std::string jsonString (const std::string& text)
{
    std::string quoted = "\"";

    for (const char ch : text)
    {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass the control
        // character test.
        const auto c = static_cast<unsigned char> (ch);

        if (c == '"' || c == '\\')
        {
            quoted += '\\';
            quoted += ch;
        }
        else if (c < 0x20)
        {
            char escaped[8];
            std::snprintf (escaped, sizeof (escaped), "\\u%04x", c);
            quoted += escaped;
        }
        else
        {
            quoted += ch;
        }
    }

    return quoted + "\"";
}
} // namespace

bool parseSigningSeed (const std::string& hex, SigningSeed& seed)
{
    std::vector<std::uint8_t> bytes;

    // On false, seed keeps its previous content.
    if (! hexToBytes (hex, bytes) || bytes.size() != seed.size())
        return false;

    std::copy (bytes.begin(), bytes.end(), seed.begin());
    sodium_memzero (bytes.data(), bytes.size());
    return true;
}

std::string publicKeyHex (const SigningSeed& seed)
{
    const KeyPair keys (seed);
    return toHex (keys.publicKey.data(), keys.publicKey.size());
}

std::string signatureHex (const std::string& message, const SigningSeed& seed)
{
    const KeyPair keys (seed);
    std::array<unsigned char, crypto_sign_BYTES> signature {};
    crypto_sign_detached (signature.data(), nullptr,
                          reinterpret_cast<const unsigned char*> (message.data()), message.size(),
                          keys.secretKey.data());
    return toHex (signature.data(), signature.size());
}

std::string makeReleaseAnswer (const std::string& latest, const std::string& url, const SigningSeed& seed)
{
    // The signature covers the raw texts, not their escaped forms, because the update check
    // verifies what its JSON parser has already unescaped.
    return "{\"latest\": " + jsonString (latest)
         + ", \"url\": " + jsonString (url)
         + ", \"sig\": " + jsonString (signatureHex (makeSignedMessage (latest, url), seed)) + "}";
}
