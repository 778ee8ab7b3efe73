/*
 * Dispatches a page's window-shell operation by its name to the window, the opener, launch at
 * login or the updater. Arguments are read with an ArgReader named after the operation, and a
 * failed read replies with its error and returns before any effect. Each branch either replies or
 * passes the reply to the updater, and unknown names reply with an error.
 */
#include "lib/bridge/facilities.hpp"

#include "lib/bridge/args.hpp"
#include "lib/bridge/origin.hpp"

#include <string>
#include <variant>

namespace orvane_desktop_lib::bridge {

void Facilities::run(std::string_view op, const nlohmann::json& args, platform::AppWindow& window,
                     const Reply& reply) const {
  ArgReader reader("operation " + std::string(op), args);
  if (op == "window.hide") {
    window.hide();
    reply(ok());
  } else if (op == "window.start_dragging") {
    auto failure = window.start_dragging();
    // An empty result means the drag started; otherwise its text becomes the error.
    reply(failure ? fail(*failure) : ok());
  } else if (op == "window.label") {
    reply(ok(std::string(window.label())));
  } else if (op == "window.set_title") {
    auto title = reader.string("title");
    // `return reply(...)` works because reply returns void; it answers and leaves in one step.
    if (!reader.ok()) return reply(fail(reader.error()));
    window.set_title(*title);
    reply(ok());
  } else if (op == "app.name") {
    reply(ok(config_.product_name));
  } else if (op == "app.version") {
    reply(ok(config_.version));
  } else if (op == "app.identifier") {
    reply(ok(config_.app_id));
  } else if (op == "opener.open_url") {
    auto url = reader.string("url");
    if (!reader.ok()) return reply(fail(reader.error()));
    if (!is_openable_url(*url)) return reply(fail("only http, https and mailto URLs can be opened: " + *url));
    auto failure = opener_.open_url(*url);
    reply(failure ? fail(*failure) : ok());
  } else if (op.starts_with("autostart.")) {
    // Checked before the operation name, so an unknown autostart operation also gets this text
    // when launch at login is missing.
    if (launch_at_login_ == nullptr) return reply(fail("launch at login is not available"));
    if (op == "autostart.is_enabled") {
      auto state = launch_at_login_->is_enabled();
      if (auto* error = std::get_if<std::string>(&state)) return reply(fail(*error));
      reply(ok(std::get<bool>(state)));
    } else if (op == "autostart.enable" || op == "autostart.disable") {
      auto failure = op == "autostart.enable" ? launch_at_login_->enable() : launch_at_login_->disable();
      reply(failure ? fail(*failure) : ok());
    } else {
      reply(fail("unknown operation: " + std::string(op)));
    }
  } else if (op == "updater.check" || op == "updater.download_and_install" || op == "process.restart") {
    if (updates_ == nullptr) return reply(fail("updates are not available"));
    if (op == "updater.check") {
      // A page may name a target; the host checks for its own regardless.
      reader.optional_string("target");
      if (!reader.ok()) return reply(fail(reader.error()));
      updates_->check(reply);
    } else if (op == "updater.download_and_install") {
      // The label of the calling window goes along with the request.
      updates_->download_and_install(std::string(window.label()), reply);
    } else {
      updates_->restart(reply);
    }
  } else {
    reply(fail("unknown operation: " + std::string(op)));
  }
}

}  // namespace orvane_desktop_lib::bridge
