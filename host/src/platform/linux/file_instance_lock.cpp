/*
 * Takes a single-instance lock as a non-blocking exclusive flock on a file kept open for the
 * object's lifetime.
 */
#include "platform/linux/file_instance_lock.hpp"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace orvane_desktop_lib::platform::linux_desktop {

FileInstanceLock::~FileInstanceLock() {
  if (fd_ >= 0) close(fd_);
}

InstanceLock::Outcome FileInstanceLock::try_acquire() {
  if (fd_ >= 0) return Outcome::acquired;
  // O_CLOEXEC keeps a program started by exec from inheriting the descriptor, and with it the
  // lock.
  int fd = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return Outcome::unavailable;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // errno is read before close, which may change it.
    bool busy = errno == EWOULDBLOCK;
    close(fd);
    return busy ? Outcome::held_elsewhere : Outcome::unavailable;
  }
  fd_ = fd;
  return Outcome::acquired;
}

}  // namespace orvane_desktop_lib::platform::linux_desktop
