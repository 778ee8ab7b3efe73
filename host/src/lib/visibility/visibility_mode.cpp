/*
 * Maps the set_visibility_mode command's text onto Mode, then applies it to the tray icon and to
 * the task-list listing of the "popover" and "main" windows. The handler asks its callbacks for
 * the tray and window shell on each call, so it works with whatever exists at that moment.
 */
#include "lib/visibility/visibility_mode.hpp"

#include "lib/bridge/args.hpp"

namespace orvane_desktop_lib::visibility {

std::optional<Mode> parse_mode(std::string_view text) {
  if (text == "taskbar") return Mode::taskbar;
  if (text == "system_tray") return Mode::system_tray;
  if (text == "both") return Mode::both;
  return std::nullopt;
}

platform::Failure apply_mode(Mode mode, platform::Tray* tray, platform::WindowShell* windows) {
  // Without a tray nothing is changed, including the window listing.
  if (tray == nullptr) return std::string(kNoTrayError);
  // The tray is shown for every mode except taskbar; if the tray fails, the windows are left
  // untouched.
  if (auto failure = tray->set_visible(mode != Mode::taskbar)) return failure;
  // A missing window shell is not an error: only the tray is applied.
  if (windows == nullptr) return std::nullopt;
  bool listed = mode != Mode::system_tray;
  for (const char* label : {"popover", "main"}) {
    // A window that is not found is skipped silently.
    if (platform::AppWindow* window = windows->find(label)) window->set_listed_in_task_list(listed);
  }
  return std::nullopt;
}

void register_commands(bridge::CommandTable& table, std::function<platform::Tray*()> tray,
                       std::function<platform::WindowShell*()> windows) {
  table.add("set_visibility_mode", [tray = std::move(tray), windows = std::move(windows)](const nlohmann::json& args,
                                                                                        const bridge::Reply& reply) {
    bridge::ArgReader reader("command set_visibility_mode", args);
    auto text = reader.string("mode");
    if (!reader.ok()) return reply(bridge::fail(reader.error()));
    auto mode = parse_mode(*text);
    if (!mode) return reply(bridge::fail(kInvalidModeError));
    // An empty callback is treated the same as one that returns null.
    auto failure = apply_mode(*mode, tray ? tray() : nullptr, windows ? windows() : nullptr);
    reply(failure ? bridge::fail(*failure) : bridge::ok());
  });
}

}  // namespace orvane_desktop_lib::visibility
