#pragma once

// Test keys and signatures made by the minisign program at test time, so no
// private key ever sits in the tree.

#include "lib/updater/release_comment.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>

namespace velmora_test {

inline std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_text(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline void run_or_throw(const std::string& command) {
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// A fresh temporary directory, removed with the object.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-updater-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A minisign key pair without a passphrase.
class SigningKey {
 public:
  explicit SigningKey(const std::filesystem::path& dir, const std::string& name = "key")
      : public_path_(dir / (name + ".pub")), secret_path_(dir / (name + ".key")) {
    run_or_throw("minisign -G -f -W -p '" + public_path_.string() + "' -s '" + secret_path_.string() + "'");
  }
  // The key file's text, "untrusted comment: ...\n<key>\n".
  std::string public_file() const { return read_text(public_path_); }
  // The 152-character form a build carries: the key file base64-encoded.
  std::string public_base64() const {
    return encode_base64(public_file());
  }
  // The signature file's text for `file`; `legacy` signs the file itself
  // rather than its hash.
  std::string sign(const std::filesystem::path& file, bool legacy = false,
                   const std::string& trusted_comment = "velmora test") const {
    auto signature = file.string() + ".minisig";
    run_or_throw(std::string("minisign -S") + (legacy ? " -l" : "") + " -s '" + secret_path_.string() + "' -m '" +
                 file.string() + "' -x '" + signature + "' -t '" + trusted_comment + "'");
    return read_text(signature);
  }

  // A release's signature as the publishing script makes it: the trusted
  // comment names the version, the target and the file name it is published
  // under.
  std::string sign_release(const std::filesystem::path& file, const std::string& version,
                           const std::string& published_as, const std::string& target = "linux-x86_64") const {
    return sign(file, false, orvane_desktop_lib::updater::format_release_comment(version, target, published_as));
  }

  static std::string encode_base64(const std::string& text) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < text.size(); i += 3) {
      unsigned n = (static_cast<unsigned char>(text[i]) << 16) | (static_cast<unsigned char>(text[i + 1]) << 8) |
                   static_cast<unsigned char>(text[i + 2]);
      for (int shift : {18, 12, 6, 0}) out += alphabet[(n >> shift) & 63];
    }
    if (i + 1 == text.size()) {
      unsigned n = static_cast<unsigned char>(text[i]) << 16;
      out += alphabet[(n >> 18) & 63];
      out += alphabet[(n >> 12) & 63];
      out += "==";
    } else if (i + 2 == text.size()) {
      unsigned n = (static_cast<unsigned char>(text[i]) << 16) | (static_cast<unsigned char>(text[i + 1]) << 8);
      out += alphabet[(n >> 18) & 63];
      out += alphabet[(n >> 12) & 63];
      out += alphabet[(n >> 6) & 63];
      out += '=';
    }
    return out;
  }

 private:
  std::filesystem::path public_path_;
  std::filesystem::path secret_path_;
};

}  // namespace velmora_test
