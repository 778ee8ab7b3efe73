#pragma once

#include "lib/self_heal/frontend_health.hpp"
#include "lib/updater/updater.hpp"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvane_desktop_lib::self_heal {

// Writes one diagnostic line (without its line break).
using LogLine = std::function<void(std::string_view)>;
// Starts the freshly installed program in place of this one; returns only
// on failure, with the reason.
using Restart = std::function<std::string()>;

inline constexpr std::chrono::seconds kReadyDeadline{15};

// One check-download-install-restart attempt. Every outcome is one line.
void try_update(const updater::Updater& updater, const Restart& restart, const LogLine& log);

// The start-up watchdog: a thread of its own that waits `deadline` once and,
// if the web client has not reported ready by then, runs `recover` (which
// is try_update in the program). Never joined: it ends with the process.
void arm(FrontendHealth& health, std::function<void()> recover, const LogLine& log,
         std::chrono::milliseconds deadline = kReadyDeadline);

// Writes lines to the standard error stream.
void log_to_stderr(std::string_view line);

}  // namespace orvane_desktop_lib::self_heal
