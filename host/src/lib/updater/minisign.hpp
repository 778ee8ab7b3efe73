#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace orvane_desktop_lib::updater::minisign {

// A parse result: the value, or a plain text saying what is wrong with it.
template <typename T>
using Parsed = std::variant<T, std::string>;

using KeyId = std::array<std::uint8_t, 8>;

struct PublicKey {
  KeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

enum class Algorithm { legacy, prehashed };  // "Ed": the file itself is signed; "ED": its BLAKE2b-512

struct Signature {
  Algorithm algorithm = Algorithm::prehashed;
  KeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

// Accepts the key as a key file's text ("untrusted comment: ..." then the
// key line), as that text base64-encoded (the 152-character form builds
// carry), or as the bare 56-character key line.
Parsed<PublicKey> parse_public_key(std::string_view text);

// Accepts a signature file's text or that text base64-encoded.
Parsed<Signature> parse_signature(std::string_view text);

// Checks only the global signature, which covers the signature and its
// trusted comment: what the comment says can be believed before the file it
// signs is at hand. Empty when it verifies; otherwise why not.
std::optional<std::string> verify_trusted_comment(const PublicKey& key, const Signature& signature);

// Checks the signature of `data` and the global signature over the trusted
// comment. Empty when both verify; otherwise why not.
std::optional<std::string> verify(const PublicKey& key, const Signature& signature, std::string_view data);

}  // namespace orvane_desktop_lib::updater::minisign
