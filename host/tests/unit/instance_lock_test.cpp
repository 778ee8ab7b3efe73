/*
 * Tests FileInstanceLock, whose try_acquire reports acquired, held_elsewhere or unavailable for a
 * lock file at a given path. Two lock objects on one path stand in for two processes, and
 * destroying the holder releases the lock.
 */
#include "platform/linux/file_instance_lock.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace orvane_desktop_lib::platform::linux_desktop {
namespace {

class InstanceLockTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-lock-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::filesystem::path dir;
};

TEST_F(InstanceLockTest, OnlyOneHolderAtATimeAndReleasedWithItsHolder) {
  std::string path = (dir / "com.velmora.time.instance.lock").string();
  // The optional lets the test destroy the first holder partway through with reset.
  std::optional<FileInstanceLock> first(std::in_place, path);
  FileInstanceLock second(path);

  using Outcome = InstanceLock::Outcome;
  EXPECT_EQ(first->try_acquire(), Outcome::acquired);
  EXPECT_EQ(first->try_acquire(), Outcome::acquired) << "asking again keeps the lock";
  EXPECT_EQ(second.try_acquire(), Outcome::held_elsewhere);

  first.reset();  // as when the first process ends
  EXPECT_EQ(second.try_acquire(), Outcome::acquired);
}

// A missing runtime folder must not read as "another instance runs", or the
// program would never start.
TEST_F(InstanceLockTest, AMissingPlaceIsReportedAsUnavailableNotAsHeld) {
  // The parent directory is never created, so there is no place for the lock file, and the test
  // expects unavailable rather than held_elsewhere.
  FileInstanceLock lock((dir / "missing-dir" / "x.lock").string());
  EXPECT_EQ(lock.try_acquire(), InstanceLock::Outcome::unavailable);
}

}  // namespace
}  // namespace orvane_desktop_lib::platform::linux_desktop
