#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace orvane_desktop_lib::bridge {

// The script that delivers one event to the listeners of a page. Name and
// payload are JSON-encoded, so no text from either can change the script.
std::string event_script(std::string_view event, const nlohmann::json& payload);

// The script injected at document start into pages of the embedded origin:
// it defines the frozen globals the web client talks through.
std::string_view bridge_script();

}  // namespace orvane_desktop_lib::bridge
