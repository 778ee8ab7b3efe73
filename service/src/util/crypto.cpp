/*
 * Wraps libsodium to produce random tokens, random version-4 UUIDs and SHA-256 digests in hex,
 * base64 and base64url form, and to compare strings in constant time. initCrypto must succeed
 * before any other function here runs, because libsodium requires sodium_init first; if it fails,
 * initCrypto throws.
 */
#include "util/crypto.h"

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace velmora {

void initCrypto() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

namespace {
std::string base64url(const unsigned char* data, std::size_t len) {
  // sodium_base64_encoded_len counts a terminating NUL, and resizing at the first NUL drops it.
  // For example, 32 bytes become 43 characters.
  std::string out(sodium_base64_encoded_len(len, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(out.data(), out.size(), data, len, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  out.resize(out.find('\0'));
  return out;
}

std::array<unsigned char, crypto_hash_sha256_BYTES> sha256(std::string_view data) {
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(data.data()),
                     data.size());
  return digest;
}
}  // namespace

std::string randomToken() {
  std::array<unsigned char, 32> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  return base64url(bytes.data(), bytes.size());
}

std::string newUuid() {
  std::array<unsigned char, 16> b{};
  randombytes_buf(b.data(), b.size());
  // Forces the version nibble to 4 and the variant bits to binary 10, which makes the 16 random
  // bytes a version-4 UUID.
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < b.size(); ++i) {
    // A dash goes before bytes 4, 6, 8 and 10. This gives the 8-4-4-4-12 layout, 36 characters in
    // all.
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kHex[b[i] >> 4]);
    out.push_back(kHex[b[i] & 0x0F]);
  }
  return out;
}

// Checks only the shape. Upper- and lower-case hex both pass, and the version and variant digits
// are not checked.
bool isUuid(std::string_view t) {
  if (t.size() != 36) return false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return true;
}

std::string sha256Hex(std::string_view data) {
  const auto digest = sha256(data);
  // sodium_bin2hex writes a trailing NUL, so the buffer has one spare byte, which pop_back
  // removes. The 32 digest bytes become 64 hex characters.
  std::string hex(digest.size() * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
  hex.pop_back();
  return hex;
}

std::string sha256Base64(std::string_view data) {
  const auto digest = sha256(data);
  // The padded original alphabet turns 32 digest bytes into 44 characters, ending in one '='.
  std::string out(sodium_base64_encoded_len(digest.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), digest.data(), digest.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.find('\0'));
  return out;
}

std::string proofKeyChallenge(std::string_view verifier) {
  const auto digest = sha256(verifier);
  return base64url(digest.data(), digest.size());
}

bool constantTimeEquals(std::string_view a, std::string_view b) {
  // Lengths are compared first, so the timing of the byte comparison can reveal only whether the
  // lengths differ, not the contents.
  if (a.size() != b.size()) return false;
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace velmora
