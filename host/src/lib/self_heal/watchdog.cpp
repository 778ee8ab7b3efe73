/*
 * Implements the start-up watchdog and its one recovery attempt. arm starts a detached thread that
 * sleeps once and, if the shared ready flag is still false, runs the recover callback. In the
 * program, that callback is try_update: check, download, install, restart, with each outcome
 * reported as one log line.
 */
#include "lib/self_heal/watchdog.hpp"

#include <cstdio>
#include <string>
#include <thread>

namespace orvane_desktop_lib::self_heal {

void log_to_stderr(std::string_view line) {
  // Builds the whole line with its break first, so a single fputs writes it.
  std::string text(line);
  text += '\n';
  std::fputs(text.c_str(), stderr);
}

void try_update(const updater::Updater& updater, const Restart& restart, const LogLine& log) {
  auto checked = updater.check();
  // check answers either an error text or an optional update, and the error comes first.
  if (auto* error = std::get_if<std::string>(&checked)) {
    log("[self-heal] update check/install failed: " + *error);
    return;
  }
  const auto& update = std::get<std::optional<updater::Update>>(checked);
  if (!update) {
    log("[self-heal] no update available — cannot auto-recover a broken frontend (a fixed build must be published)");
    return;
  }
  log("[self-heal] installing update " + update->version);
  // The progress callback ignores every report, because nothing shows download progress here.
  if (auto failure = updater.download_and_install(*update, [](const updater::DownloadReport&) {})) {
    log("[self-heal] update check/install failed: " + *failure);
    return;
  }
  // restart only returns when it fails, so reaching this line always means failure.
  log("[self-heal] update check/install failed: " + restart());
}

void arm(FrontendHealth& health, std::function<void()> recover, const LogLine& log,
         std::chrono::milliseconds deadline) {
  // The flag is read once, after the sleep, so a ready report at any moment before that cancels
  // the recovery.
  std::thread([&health, recover = std::move(recover), log, deadline] {
    std::this_thread::sleep_for(deadline);
    if (health.ready.load()) return;
    log("[self-heal] frontend did not signal ready within 15s; attempting to recover a broken bundle via an update");
    recover();
  }).detach();
}

}  // namespace orvane_desktop_lib::self_heal
