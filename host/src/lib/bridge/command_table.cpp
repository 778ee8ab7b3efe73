/*
 * Maps command names to handlers. add wraps a plain handler so it ignores the window label,
 * letting every entry share the WindowHandler form; dispatch looks a name up and runs it, or
 * replies with the unknown-command error.
 */
#include "lib/bridge/command_table.hpp"

#include "lib/bridge/args.hpp"

#include <stdexcept>
#include <utility>

namespace orvane_desktop_lib::bridge {

void CommandTable::add(std::string name, Handler handler) {
  add_from_window(std::move(name), [handler = std::move(handler)](std::string_view, const nlohmann::json& args,
                                                                  const Reply& reply) { handler(args, reply); });
}

void CommandTable::add_from_window(std::string name, WindowHandler handler) {
  // emplace leaves an existing entry in place, so a second registration throws instead of
  // replacing the first handler.
  if (!handlers_.emplace(name, std::move(handler)).second) {
    throw std::logic_error("host command registered twice: " + name);
  }
}

bool CommandTable::contains(std::string_view name) const { return handlers_.find(name) != handlers_.end(); }

void CommandTable::dispatch(std::string_view name, const nlohmann::json& args, const Reply& reply,
                            std::string_view window) const {
  auto found = handlers_.find(name);
  if (found == handlers_.end()) {
    reply(fail(unknown_command_error(name)));
    return;
  }
  found->second(window, args, reply);
}

}  // namespace orvane_desktop_lib::bridge
