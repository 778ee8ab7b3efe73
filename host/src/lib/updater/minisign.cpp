/*
 * Reads minisign public keys and signatures and checks file bytes against them using libsodium's
 * Ed25519 and BLAKE2b. Both kinds of text may arrive raw or base64-encoded as a whole. `unwrap`
 * removes that outer layer, `lines_of` splits the result into lines, and fixed-size base64 fields
 * are cut into the key id, key or signature bytes. `verify` checks the data signature, which may
 * be over the raw bytes or over their hash, and then `verify_trusted_comment` checks the global
 * signature over the signature bytes plus the trusted comment. Both must pass.
 */
#include "lib/updater/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace orvane_desktop_lib::updater::minisign {

namespace {

// A file counts as unwrapped once it starts with this comment prefix. The trusted prefix includes
// its trailing space, which is cut off the stored comment.
constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

bool ensure_sodium() {
  // The static is initialised once, and the C++ language makes that thread-safe. Every later call
  // reuses the first result of `sodium_init`.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  if (!ensure_sodium()) return std::nullopt;
  // The buffer holds at least as many bytes as the text can decode to. For example, 56 characters
  // allow 45 bytes, which covers a 42-byte key.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // No characters are ignored, and decoding must use up the whole text. Embedded whitespace or
  // trailing characters therefore cause a rejection rather than being skipped.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' || text.front() == '\n'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

// Splits on '\n' and strips a trailing '\r' from each line. Trailing blank lines are dropped, but
// blank lines inside the text are kept and count toward the line totals checked later.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  while (!lines.empty() && trim(lines.back()).empty()) lines.pop_back();
  return lines;
}

// Text that is not yet a key or signature file may be one base64-encoded.
std::string unwrap(std::string_view text) {
  // Text that already starts with the untrusted comment is used as it is. Otherwise it is used
  // decoded only if the decoded text starts with that comment. In every other case the trimmed
  // text itself is returned, so a bare base64 key line still gets through.
  text = trim(text);
  if (text.starts_with(kUntrusted)) return std::string(text);
  if (auto decoded = decode_base64(text)) {
    std::string inner(decoded->begin(), decoded->end());
    if (inner.starts_with(kUntrusted)) return inner;
  }
  return std::string(text);
}

}  // namespace

Parsed<PublicKey> parse_public_key(std::string_view text) {
  const std::string unwrapped = unwrap(text);
  auto lines = lines_of(unwrapped);
  if (lines.empty()) return std::string("the public key is empty");
  std::string_view key_line;
  if (lines.front().starts_with(kUntrusted)) {
    // A key file must have exactly two lines. Without a comment line, the text must be the key
    // line alone.
    if (lines.size() != 2) return std::string("a public key file has a comment line and a key line");
    key_line = trim(lines[1]);
  } else {
    if (lines.size() != 1) return std::string("the public key is not a minisign key");
    key_line = trim(lines[0]);
  }
  auto bytes = decode_base64(key_line);
  // The 42 bytes are 2 algorithm bytes, 8 key-id bytes and 32 public-key bytes, copied out below
  // in that order.
  if (!bytes || bytes->size() != 42) return std::string("the public key is not valid base64 of 42 bytes");
  if ((*bytes)[0] != 'E' || (*bytes)[1] != 'd') return std::string("the public key is not an Ed25519 minisign key");
  PublicKey key;
  std::copy_n(bytes->begin() + 2, 8, key.key_id.begin());
  std::copy_n(bytes->begin() + 10, 32, key.key.begin());
  return key;
}

Parsed<Signature> parse_signature(std::string_view text) {
  const std::string unwrapped = unwrap(text);
  auto lines = lines_of(unwrapped);
  // The four lines are: untrusted comment, signature, trusted comment and global signature. Any
  // extra non-blank line, or a blank line inside the text, fails this check.
  if (lines.size() != 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted)) {
    return std::string("the signature is not a minisign signature (four lines with both comments)");
  }
  auto bytes = decode_base64(trim(lines[1]));
  // The 74 bytes are 2 algorithm bytes, 8 key-id bytes and 64 Ed25519 signature bytes.
  if (!bytes || bytes->size() != 74) return std::string("the signature line is not valid base64 of 74 bytes");
  Signature signature;
  // "Ed" means the signature covers the raw data. "ED" means it covers a BLAKE2b hash of the data,
  // which `verify` computes before checking.
  if ((*bytes)[0] == 'E' && (*bytes)[1] == 'd') {
    signature.algorithm = Algorithm::legacy;
  } else if ((*bytes)[0] == 'E' && (*bytes)[1] == 'D') {
    signature.algorithm = Algorithm::prehashed;
  } else {
    return std::string("the signature uses an unknown algorithm");
  }
  std::copy_n(bytes->begin() + 2, 8, signature.key_id.begin());
  std::copy_n(bytes->begin() + 10, 64, signature.signature.begin());
  // The stored comment excludes its prefix. That comment text is exactly what the global signature
  // covers.
  signature.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  auto global = decode_base64(trim(lines[3]));
  if (!global || global->size() != 64) return std::string("the global signature is not valid base64 of 64 bytes");
  std::copy(global->begin(), global->end(), signature.global_signature.begin());
  return signature;
}

std::optional<std::string> verify(const PublicKey& key, const Signature& signature, std::string_view data) {
  if (!ensure_sodium()) return "the signature library could not start";
  // Comparing key ids first gives a clearer error than a plain signature mismatch when the wrong
  // key is used.
  if (key.key_id != signature.key_id) return "the signature was made with another key";
  const auto* message = reinterpret_cast<const unsigned char*>(data.data());
  std::size_t message_length = data.size();
  std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
  if (signature.algorithm == Algorithm::prehashed) {
    // The prehashed form uses a 64-byte unkeyed BLAKE2b digest (crypto_generichash_BYTES_MAX).
    // That digest then stands in as the message.
    crypto_generichash(digest.data(), digest.size(), message, message_length, nullptr, 0);
    message = digest.data();
    message_length = digest.size();
  }
  if (crypto_sign_verify_detached(signature.signature.data(), message, message_length, key.key.data()) != 0) {
    return "the signature does not match the file";
  }
  // A valid data signature is still rejected if the trusted comment fails to verify against the
  // global signature.
  return verify_trusted_comment(key, signature);
}

std::optional<std::string> verify_trusted_comment(const PublicKey& key, const Signature& signature) {
  if (!ensure_sodium()) return "the signature library could not start";
  if (key.key_id != signature.key_id) return "the signature was made with another key";
  // The global message is the 64 signature bytes followed directly by the trusted comment text, so
  // changing either one breaks the check.
  std::vector<unsigned char> global_message(signature.signature.begin(), signature.signature.end());
  global_message.insert(global_message.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global_message.data(), global_message.size(),
                                  key.key.data()) != 0) {
    return "the trusted comment's signature does not verify";
  }
  return std::nullopt;
}

}  // namespace orvane_desktop_lib::updater::minisign
