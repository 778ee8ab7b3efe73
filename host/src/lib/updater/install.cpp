/*
 * Installs a new program file without the path ever holding a partial program. The bytes go to
 * "PATH.new" with the installed file's permission bits and are flushed. The current file is then
 * hard-linked to "PATH.old" and the new file is renamed over the path, after which the directory
 * is flushed. On failure, every step removes the files it created. After a successful start, the
 * new program removes "PATH.old".
 */
#include "lib/updater/install.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane_desktop_lib::updater {

namespace {

std::string errno_text(const std::string& what) { return what + ": " + std::strerror(errno); }

// Examples: "/opt/app/bin" gives "/opt/app", "bin" gives ".", and "/bin" gives "/".
std::string directory_of(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::optional<std::string> write_all(const std::string& path, std::string_view bytes, mode_t mode) {
  // O_TRUNC discards anything left in a ".new" file from an earlier attempt before the new bytes
  // are written.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return errno_text("cannot write " + path);
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      // A write interrupted by a signal is retried. A short write moves the cursor forward and
      // loops until every byte is written.
      if (errno == EINTR) continue;
      auto error = errno_text("cannot write " + path);
      ::close(fd);
      return error;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  // umask may have narrowed the mode given to open().
  if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) {
    auto error = errno_text("cannot flush " + path);
    ::close(fd);
    return error;
  }
  if (::close(fd) != 0) return errno_text("cannot close " + path);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> replace_program(const std::string& path, std::string_view bytes) {
  if (bytes.empty()) return "the update is empty";
  struct stat installed {};
  if (::stat(path.c_str(), &installed) != 0) return errno_text("cannot read the installed program " + path);
  const std::string fresh = path + ".new";
  const std::string previous = path + ".old";
  // Masking with 07777 copies the permission bits, including setuid, setgid and sticky, and drops
  // the file-type bits.
  if (auto error = write_all(fresh, bytes, installed.st_mode & 07777)) {
    ::unlink(fresh.c_str());
    return error;
  }
  // A hard link keeps the running program's file whole and at hand while the
  // rename below swaps the name over.
  ::unlink(previous.c_str());
  if (::link(path.c_str(), previous.c_str()) != 0) {
    auto error = errno_text("cannot keep the installed program as " + previous);
    ::unlink(fresh.c_str());
    return error;
  }
  // The rename replaces the name in one step within the same directory. If it fails, the installed
  // program is left unchanged and both side files are removed.
  if (::rename(fresh.c_str(), path.c_str()) != 0) {
    auto error = errno_text("cannot install " + path);
    ::unlink(fresh.c_str());
    ::unlink(previous.c_str());
    return error;
  }
  // Flushing the directory makes the new name durable. Failures here are ignored because the
  // program is already in place.
  if (int dir = ::open(directory_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return std::nullopt;
}

void remove_previous_program(const std::string& path) { ::unlink((path + ".old").c_str()); }

}  // namespace orvane_desktop_lib::updater
