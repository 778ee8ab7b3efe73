#pragma once

#include "platform/platform.hpp"

#include <string>

namespace orvane_desktop_lib::platform::linux_desktop {

// An exclusive flock(2) on a file. The kernel drops the lock when the
// process ends, however it ends, so a crash never leaves a stale lock.
class FileInstanceLock final : public InstanceLock {
 public:
  explicit FileInstanceLock(std::string path) : path_(std::move(path)) {}
  ~FileInstanceLock() override;
  FileInstanceLock(const FileInstanceLock&) = delete;
  FileInstanceLock& operator=(const FileInstanceLock&) = delete;

  Outcome try_acquire() override;

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace orvane_desktop_lib::platform::linux_desktop
