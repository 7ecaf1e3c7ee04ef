#pragma once

// The release side of the update check: signs a release record the way the update check
// verifies it and writes the JSON answer that the update server serves at "/api/version".
// The private key is always supplied by the caller; none is built in.

#include <array>
#include <cstdint>
#include <string>

// An Ed25519 private key as its 32-byte seed (RFC 8032).
using SigningSeed = std::array<std::uint8_t, 32>;

// Reads a seed from hex text (white space allowed); false unless it is exactly 32 bytes.
bool parseSigningSeed (const std::string& hex, SigningSeed& seed);

// Lower-case hex of the Ed25519 public key that belongs to seed.
std::string publicKeyHex (const SigningSeed& seed);

// Lower-case hex of the Ed25519 signature of message by seed: 128 digits.
std::string signatureHex (const std::string& message, const SigningSeed& seed);

// The JSON answer {"latest", "url", "sig"} for one release; latest and url are UTF-8.
std::string makeReleaseAnswer (const std::string& latest, const std::string& url, const SigningSeed& seed);
