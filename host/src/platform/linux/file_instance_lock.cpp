#include "platform/linux/file_instance_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace orvane_desktop_lib::platform::linux_desktop {

FileInstanceLock::~FileInstanceLock() {
  if (fd_ >= 0) close(fd_);
}

bool FileInstanceLock::try_acquire() {
  if (fd_ >= 0) return true;
  int fd = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

}  // namespace orvane_desktop_lib::platform::linux_desktop
