/*
 * Keeps the popover's one global shortcut and the set_global_shortcut command that changes it. A
 * text is parsed, then handed to the platform facility with a handler that toggles the popover on
 * key press. current_ records only what registered successfully. A change unregisters everything
 * first, then tries the new shortcut, and restores the previous one if the new one fails.
 */
#include "lib/shortcut/show_hide_shortcut.hpp"

#include "lib/bridge/args.hpp"
#include "lib/shortcut/accelerator.hpp"

#include <variant>

namespace orvane_desktop_lib::shortcut {

platform::Failure ShowHideShortcut::register_parsed(const platform::Accelerator& accelerator) {
  // The handler captures this, so the facility calls back into this object for as long as the
  // registration stands.
  auto failure = facility_.register_shortcut(accelerator, [this](platform::KeyState state) {
    // Holding the keys must not toggle twice: only the press counts.
    if (state == platform::KeyState::pressed) toggle_popover_();
  });
  // A failed registration leaves current_ as it was.
  if (!failure) current_ = accelerator;
  return failure;
}

platform::Failure ShowHideShortcut::register_show_hide_shortcut(const std::string& accelerator) {
  auto parsed = parse_accelerator(accelerator);
  if (auto* error = std::get_if<std::string>(&parsed)) return *error;
  return register_parsed(std::get<platform::Accelerator>(parsed));
}

platform::Failure ShowHideShortcut::set_global_shortcut(const std::string& shortcut) {
  auto parsed = parse_accelerator(shortcut);
  if (auto* error = std::get_if<std::string>(&parsed)) return *error;
  // If unregistering fails, the function returns before current_ is touched, so the old shortcut
  // stays on record.
  if (auto failure = facility_.unregister_all()) return failure;
  std::optional<platform::Accelerator> previous = std::exchange(current_, std::nullopt);
  auto failure = register_parsed(std::get<platform::Accelerator>(parsed));
  // The result of re-registering is ignored. If it fails as well, current_ stays empty and only
  // the new shortcut's failure is returned.
  if (failure && previous) register_parsed(*previous);
  return failure;
}

void register_commands(bridge::CommandTable& table, std::function<ShowHideShortcut*()> shortcut) {
  table.add("set_global_shortcut", [shortcut = std::move(shortcut)](const nlohmann::json& args,
                                                                     const bridge::Reply& reply) {
    bridge::ArgReader reader("command set_global_shortcut", args);
    auto text = reader.string("shortcut");
    if (!reader.ok()) return reply(bridge::fail(reader.error()));
    // This is null until start-up makes the shortcut, and the command answers with a failure until
    // then.
    ShowHideShortcut* current = shortcut();
    if (current == nullptr) return reply(bridge::fail("global shortcuts are not available yet"));
    auto failure = current->set_global_shortcut(*text);
    reply(failure ? bridge::fail(*failure) : bridge::ok());
  });
}

}  // namespace orvane_desktop_lib::shortcut
