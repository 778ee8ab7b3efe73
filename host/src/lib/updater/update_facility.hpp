#pragma once

#include "lib/bridge/command_result.hpp"
#include "lib/updater/updater.hpp"

#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace orvane_desktop_lib::updater {

// The event that carries download reports to the page that asked for the
// installation: {"window": label, "event": "Started", "data": {"contentLength": n|null}},
// {"window": label, "event": "Progress", "data": {"chunkLength": n}},
// {"window": label, "event": "Finished"}. Sent to every window of the app;
// a page acts only on reports for its own window label.
inline constexpr const char* kProgressEvent = "updater-progress";

// The updater operations offered to the web client. Checks and downloads
// block, so they run on a worker (`spawn`) and answer on the main thread
// (`post`). download_and_install installs what the latest check found, and
// nothing when that check found none or failed: an update that has been
// withdrawn since an earlier check must not install on a later click or a
// snooze running out.
class UpdateFacility {
 public:
  using Task = std::function<void()>;
  struct Parts {
    const Updater& updater;
    std::function<void(Task)> spawn;
    std::function<void(Task)> post;
    std::function<void(nlohmann::json payload)> emit_progress;
    std::function<std::string()> restart;  // returns only on failure, with the reason
  };

  explicit UpdateFacility(Parts parts) : parts_(std::move(parts)) {}

  // Checks for this build's own target; answers null or
  // {version, currentVersion, target, date, body}.
  void check(bridge::Reply reply);
  void download_and_install(std::string window_label, bridge::Reply reply);
  void restart(const bridge::Reply& reply);

 private:
  Parts parts_;
  std::mutex mutex_;
  std::optional<Update> found_;
  // Numbers the checks as they start: the outcome of one overtaken by a
  // later check is not kept.
  unsigned long long checks_started_ = 0;
  bool installing_ = false;
};

}  // namespace orvane_desktop_lib::updater
