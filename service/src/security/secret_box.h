#pragma once
// Secrets we must give back later (outside systems' tokens, webhook secrets)
// are stored sealed with one symmetric key that lives in a file of its own,
// never in the database: a copy of the database alone reveals nothing.
// Tokens we only compare are stored as digests instead (util/crypto.h).
#include <cstddef>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velmora::security {

// Refused key files and sealed texts. Messages never contain secret material.
class SecretError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SecretBox {
 public:
  static constexpr std::size_t kKeyBytes = 32;

  // Reads the key at `path`, making it (mode 0600) when absent. Processes
  // starting together end with one key: the file appears under its name only
  // once it is complete, and whoever loses the race reads the winner's key.
  // Refuses a file others may read or write, or one of the wrong size.
  static SecretBox loadOrCreate(const std::filesystem::path& path, bool* created = nullptr);
  // A fresh key held only in memory (tests, tools).
  static SecretBox generate();

  SecretBox(SecretBox&&) noexcept = default;
  SecretBox& operator=(SecretBox&&) noexcept = default;
  SecretBox(const SecretBox&) = delete;
  SecretBox& operator=(const SecretBox&) = delete;

  // "v1:" + base64(nonce || ciphertext), a new random nonce each time.
  std::string seal(std::string_view plaintext) const;
  // The plaintext, or SecretError when the text was altered, cut short or
  // sealed with another key.
  std::string open(std::string_view sealed) const;

 private:
  struct KeyFree {
    void operator()(unsigned char* key) const noexcept;
  };
  using Key = std::unique_ptr<unsigned char[], KeyFree>;
  explicit SecretBox(Key key) : key_(std::move(key)) {}
  static Key allocateKey();

  Key key_;  // guarded, locked memory; wiped when freed
};

}  // namespace velmora::security
