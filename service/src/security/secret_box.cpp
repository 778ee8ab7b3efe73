/*
 * Keeps one libsodium secretbox key in guarded memory and uses it to seal and open strings.
 * loadOrCreate reads an existing key file after checking its type, mode and size. When the file is
 * absent it makes a key and publishes it through a private temporary file and link(), so processes
 * racing at start share whichever key was linked first. seal puts a random nonce before the
 * ciphertext and base64-encodes both behind a version tag; open reverses those steps and refuses
 * anything failing the tag, base64 or authentication check.
 */
#include "security/secret_box.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace velmora::security {

// The header's key size must equal libsodium's secretbox key size, or every allocation, read and
// write would use the wrong length.
static_assert(SecretBox::kKeyBytes == crypto_secretbox_KEYBYTES);

namespace {

constexpr std::string_view kVersion = "v1:";

std::string describeErrno(int err) { return std::strerror(err); }

std::string octalMode(mode_t mode) {
  char text[8];
  // Keeps only the permission bits: a regular file with mode 0100644 prints as "0644".
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// Closes its descriptor at scope exit; release() gives it up so the caller can close it itself and
// check the result.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

bool writeAll(int fd, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool readAll(int fd, unsigned char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::read(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    // Zero means end of file before all bytes arrived, for instance a file that shrank after
    // fstat, and counts as failure like an error does.
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void syncDirectory(const std::filesystem::path& dir) {
  // A bare file name has an empty parent, so the current directory is synced; errors are ignored
  // because the link already exists by then.
  Fd fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());
}

std::string uniqueSuffix() {
  unsigned char bytes[8];
  randombytes_buf(bytes, sizeof bytes);
  char hex[sizeof bytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  // The process id plus 16 hex digits from 8 random bytes, so temporary names made by concurrent
  // processes do not collide.
  return std::to_string(::getpid()) + "-" + hex;
}

// Writes `key` to a private file of its own, then links it under `path`.
// link() refuses an existing name, so exactly one process publishes, and
// nobody can ever read a half-written key under the real name. Answers false
// when another process published first.
bool publishKey(const std::filesystem::path& path, const unsigned char* key) {
  // The hidden temporary name, ".<name>.new-<pid>-<hex>", sits in the key's own directory, which
  // link() needs because it cannot cross file systems.
  const auto temp = path.parent_path() / ("." + path.filename().string() + ".new-" + uniqueSuffix());
  const std::string where = "cannot make the secret key file " + path.string() + ": ";
  {
    Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0) throw SecretError(where + describeErrno(errno));
    // The umask may only narrow the mode; this makes sure the owner can read it back.
    const bool written = ::fchmod(fd.get(), 0600) == 0 && writeAll(fd.get(), key, SecretBox::kKeyBytes) &&
                         ::fsync(fd.get()) == 0;
    // errno is saved before close() can overwrite it; the message shows the close error only when
    // writing itself succeeded.
    const int err = errno;
    if (!written || ::close(fd.release()) != 0) {
      ::unlink(temp.c_str());
      throw SecretError(where + describeErrno(written ? errno : err));
    }
  }
  // errno is saved before unlink() can change it; the temporary name goes either way, leaving at
  // most the published name behind.
  const bool linked = ::link(temp.c_str(), path.c_str()) == 0;
  const int err = errno;
  ::unlink(temp.c_str());
  if (!linked) {
    if (err == EEXIST) return false;
    throw SecretError(where + describeErrno(err));
  }
  // Syncing the directory makes the new name durable, not only the file's bytes.
  syncDirectory(path.parent_path());
  return true;
}

}  // namespace

void SecretBox::KeyFree::operator()(unsigned char* key) const noexcept { sodium_free(key); }

SecretBox::Key SecretBox::allocateKey() {
  if (sodium_init() < 0) throw SecretError("libsodium could not be initialised");
  // Guarded pages, locked out of swap where the system allows; zeroed on free.
  Key key(static_cast<unsigned char*>(sodium_malloc(kKeyBytes)));
  if (!key) throw SecretError("cannot allocate memory for the secret key");
  return key;
}

SecretBox SecretBox::generate() {
  Key key = allocateKey();
  randombytes_buf(key.get(), kKeyBytes);
  return SecretBox(std::move(key));
}

SecretBox SecretBox::loadOrCreate(const std::filesystem::path& path, bool* created) {
  if (created) *created = false;
  const std::string name = path.string();
  if (path.has_parent_path()) {
    std::error_code ec;
    // Errors are ignored here: a directory that could not be made surfaces when the temporary key
    // file cannot be created.
    std::filesystem::create_directories(path.parent_path(), ec);
  }
  // A few rounds: the file we lost the race to may be removed again before we open it.
  for (int round = 0; round < 3; ++round) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
      if (errno != ENOENT) throw SecretError("cannot open the secret key file " + name + ": " + describeErrno(errno));
      Key key = allocateKey();
      randombytes_buf(key.get(), kKeyBytes);
      // false means another process linked its key first; the next round opens and reads that one.
      if (publishKey(path, key.get())) {
        if (created) *created = true;
        return SecretBox(std::move(key));
      }
      continue;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
      throw SecretError("cannot read the secret key file " + name + ": " + describeErrno(errno));
    if (!S_ISREG(st.st_mode)) throw SecretError("the secret key file " + name + " is not a regular file");
    // Any group or other bit is refused: 0640 & 077 gives 040 and fails, while 0600 gives 0 and
    // passes.
    if ((st.st_mode & 077) != 0)
      throw SecretError("the secret key file " + name + " can be read or changed by other users (mode " +
                        octalMode(st.st_mode) + "); allow only its owner: chmod 600 " + name);
    // A wrong size is refused rather than replaced, since secrets already sealed depend on the
    // existing key.
    if (st.st_size != static_cast<off_t>(kKeyBytes))
      throw SecretError("the secret key file " + name + " holds " + std::to_string(st.st_size) + " bytes, not the " +
                        std::to_string(kKeyBytes) +
                        " of a key; restore the right file (a new key cannot open secrets sealed with the old one)");
    Key key = allocateKey();
    if (!readAll(fd.get(), key.get(), kKeyBytes))
      throw SecretError("cannot read the secret key file " + name + ": " + describeErrno(errno));
    return SecretBox(std::move(key));
  }
  // Reached only after three rounds in which the file was missing on open and another process won
  // each publish.
  throw SecretError("the secret key file " + name + " keeps disappearing while the Service starts");
}

std::string SecretBox::seal(std::string_view plaintext) const {
  // Nonce first, then MAC and ciphertext: with libsodium's 24-byte nonce and 16-byte MAC, 5
  // plaintext bytes make a 45-byte box.
  std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plaintext.size());
  unsigned char* nonce = box.data();
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plaintext.data()),
                        plaintext.size(), nonce, key_.get());
  // The encoded length counts the terminating NUL: 45 bytes encode to 60 characters, so the string
  // starts at 61 and loses one below.
  std::string text(sodium_base64_encoded_len(box.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), box.data(), box.size(), sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating NUL
  return std::string(kVersion) + text;
}

std::string SecretBox::open(std::string_view sealed) const {
  if (sealed.substr(0, kVersion.size()) != kVersion) throw SecretError("sealed secret has an unknown format");
  const std::string_view text = sealed.substr(kVersion.size());
  // Base64 decodes to at most three bytes per four characters; the extra three cover a final
  // partial group.
  std::vector<unsigned char> box(text.size() / 4 * 3 + 3);
  std::size_t size = 0;
  const char* end = nullptr;
  if (sodium_base642bin(box.data(), box.size(), text.data(), text.size(), nullptr, &size, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    throw SecretError("sealed secret is not valid base64");
  // Forty bytes, a nonce and a MAC with nothing sealed, is the shortest box accepted and opens to
  // an empty string.
  if (size < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) throw SecretError("sealed secret is cut short");
  const std::size_t cipherSize = size - crypto_secretbox_NONCEBYTES;
  std::string plain(cipherSize - crypto_secretbox_MACBYTES, '\0');
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), box.data() + crypto_secretbox_NONCEBYTES,
                                 cipherSize, box.data(), key_.get()) != 0)
    throw SecretError("sealed secret does not open: it was altered, cut short or sealed with another key");
  return plain;
}

}  // namespace velmora::security
