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
// (`post`). download_and_install installs what the last check found.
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

  // Answers null or {version, currentVersion, target, date, body}.
  void check(std::optional<std::string> target, bridge::Reply reply);
  void download_and_install(std::string window_label, bridge::Reply reply);
  void restart(const bridge::Reply& reply);

 private:
  Parts parts_;
  std::mutex mutex_;
  std::optional<Update> found_;
  bool installing_ = false;
};

}  // namespace orvane_desktop_lib::updater
