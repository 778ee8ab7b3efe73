#pragma once
// Secrets: random tokens, their stored digests and the proof-key check.
#include <string>
#include <string_view>

namespace velmora {

void initCrypto();
// 32 random bytes as base64url without padding (43 characters).
std::string randomToken();
std::string newUuid();
bool isUuid(std::string_view text);
// Hex SHA-256: tokens are stored only in this form.
std::string sha256Hex(std::string_view data);
// base64(SHA-256(data)) with padding: a Content-Security-Policy hash source.
std::string sha256Base64(std::string_view data);
// base64url(SHA-256(verifier)), the S256 proof-key challenge.
std::string proofKeyChallenge(std::string_view verifier);
bool constantTimeEquals(std::string_view a, std::string_view b);

}  // namespace velmora
