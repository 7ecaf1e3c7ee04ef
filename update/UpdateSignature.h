#pragma once

// The signed release record of the update server's answer and its Ed25519 test. Pure functions
// of their arguments and the build constants; safe on any thread.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Decodes hexadecimal text into bytes. Digits pair up in order (high half first), with or
// without white space between them; white space is skipped anywhere. Returns false on any other
// character (out keeps the bytes decoded before it) and on an odd number of digits.
bool hexToBytes (const std::string& text, std::vector<std::uint8_t>& out);

// The byte string the release signer signs: updateMessageTag, "|", latest, "|", url (UTF-8,
// no terminator).
std::string makeSignedMessage (const std::string& latest, const std::string& url);

// An Ed25519 public key (RFC 8032).
using SigningPublicKey = std::array<std::uint8_t, 32>;

// True only when signatureHex decodes to exactly 64 bytes that are a valid Ed25519 signature
// (RFC 8032, SHA-512) of message by updateSigningKey.
bool verifySignature (const std::string& message, const std::string& signatureHex);

// The same test against any public key; verifySignature is this with updateSigningKey.
bool verifySignatureBy (const SigningPublicKey& publicKey, const std::string& message, const std::string& signatureHex);
