/*
 * Checks which window and page sent a message, parses the posted JSON envelope and dispatches on
 * its kind. Commands go to the command table, facilities to the facility runner, and listen
 * messages to the optional sink. A check or decode failure answers through the same reply a
 * handler would use.
 */
#include "lib/bridge/router.hpp"

#include "lib/bridge/args.hpp"
#include "lib/bridge/origin.hpp"

#include <string>

namespace orvane_desktop_lib::bridge {

void Router::handle(platform::AppWindow& window, std::string_view page_url, std::string_view message,
                    const Reply& reply) const {
  // The sender is refused before its message is even parsed.
  if (!may_use_bridge(window.label(), page_url)) return reply(fail(std::string(kRefusedText)));

  // With exceptions off, malformed JSON yields a discarded value, which is not an object and fails
  // the next check.
  auto envelope = nlohmann::json::parse(message, nullptr, /*allow_exceptions=*/false);
  if (!envelope.is_object()) return reply(fail("malformed bridge message: not an object"));
  auto kind = envelope.find("kind");
  auto name = envelope.find("name");
  if (kind == envelope.end() || !kind->is_string() || name == envelope.end() || !name->is_string()) {
    return reply(fail("malformed bridge message: kind and name must be strings"));
  }
  // A missing args member counts as an empty object. Args that are present, of any type, pass on
  // unchanged for the handler to check.
  static const nlohmann::json no_args = nlohmann::json::object();
  auto args_member = envelope.find("args");
  const nlohmann::json& args = args_member == envelope.end() ? no_args : *args_member;

  const auto& name_text = name->get_ref<const std::string&>();
  if (*kind == "command") {
    commands_.dispatch(name_text, args, reply, window.label());
  } else if (*kind == "facility") {
    facilities_.run(name_text, args, window, reply);
  } else if (*kind == "listen") {
    ArgReader reader("listen " + name_text, args);
    auto listening = reader.boolean("listening");
    if (!reader.ok()) return reply(fail(reader.error()));
    // Without a sink, a well-formed listen message is still answered ok.
    if (on_listen_) on_listen_(window.label(), name_text, *listening);
    reply(ok());
  } else {
    reply(fail("malformed bridge message: unknown kind " + kind->get<std::string>()));
  }
}

}  // namespace orvane_desktop_lib::bridge
