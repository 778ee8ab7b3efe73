#pragma once

#include "lib/config/build_config.hpp"
#include "lib/timer/timer_state.hpp"
#include "platform/platform.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane_desktop_lib::tray {

inline constexpr std::string_view kToggleTimerId = "toggle-timer";
inline constexpr std::string_view kRecentPrefix = "recent:";
inline constexpr std::string_view kOpenId = "open";
inline constexpr std::string_view kQuitId = "quit";

// Whether the build talks to the development Service. An empty development
// host marks nothing: an empty text occurs in every URL.
bool is_development_build(const config::BuildConfig& config);

// The name the tray shows; "DEV" marks a development build.
std::string product_name(const config::BuildConfig& config);

// What the tray's "Open" item opens.
std::string open_url(const config::BuildConfig& config);

// The running timer's elapsed time: "0:07", "12:34", "1:02:03".
std::string format_title(std::uint64_t seconds);

// The title while recording, nothing otherwise.
std::optional<std::string> title_for(const timer::TimerState& state, std::chrono::steady_clock::time_point now);

std::string tooltip_for(std::string_view product, const std::optional<std::string>& title);

// The menu for a copy of the timer mirror.
std::vector<platform::TrayMenuItem> build_menu(const timer::TimerState& state, std::string_view product);

}  // namespace orvane_desktop_lib::tray
