/*
 * Builds JavaScript for pages. bridge_script is fixed text that installs two frozen window globals
 * once per page; event_script produces a call to the internals' emit with the event name and
 * payload as JSON literals. The page keeps its listeners per event name and posts a "listen"
 * message when the first listener of a name arrives and when the last one leaves.
 */
#include "lib/bridge/event_script.hpp"

namespace orvane_desktop_lib::bridge {

std::string event_script(std::string_view event, const nlohmann::json& payload) {
  // ASCII-only output keeps U+2028/U+2029 and other oddities out of the source.
  constexpr int indent = -1;
  constexpr char indent_char = ' ';
  constexpr bool ensure_ascii = true;
  auto encode = [&](const nlohmann::json& value) {
    // With replace, invalid UTF-8 in a string becomes U+FFFD instead of making dump throw.
    return value.dump(indent, indent_char, ensure_ascii, nlohmann::json::error_handler_t::replace);
  };
  // The guard makes the script do nothing on a page where the bridge was never installed.
  return "window.__VELMORA_HOST_INTERNALS__ && window.__VELMORA_HOST_INTERNALS__.emit(" +
         encode(nlohmann::json(std::string(event))) + ", " + encode(payload) + ");";
}

std::string_view bridge_script() {
  // The script returns early if the globals already exist or the message channel is missing.
  // Because the properties are neither writable nor configurable, page code cannot swap them out,
  // and post turns a synchronous throw into a rejected promise carrying a message string.
  return R"js((() => {
  "use strict";
  if (window.__VELMORA_HOST_INTERNALS__ !== undefined) return;
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.velmora;
  if (!channel) return;
  const send = channel.postMessage.bind(channel);
  const listeners = new Map();

  const internals = Object.freeze({
    post(kind, name, args) {
      try {
        return Promise.resolve(send({ kind: String(kind), name: String(name), args: args === undefined ? {} : args }));
      } catch (failure) {
        return Promise.reject(failure instanceof Error ? failure.message : String(failure));
      }
    },
    emit(event, payload) {
      const handlers = listeners.get(event);
      if (!handlers) return;
      for (const handler of Array.from(handlers)) {
        try {
          handler({ event, payload });
        } catch (failure) {
          console.error(failure);
        }
      }
    },
  });

  const tell = (name, listening) => internals.post("listen", name, { listening }).catch(() => undefined);

  const host = Object.freeze({
    invoke(name, args) {
      return internals.post("command", name, args);
    },
    facility(op, args) {
      return internals.post("facility", op, args);
    },
    listen(event, handler) {
      const name = String(event);
      if (typeof handler !== "function") throw new TypeError("listen needs a function");
      // Each subscription is its own entry, so the same handler may listen twice.
      const entry = (message) => handler(message);
      if (!listeners.has(name)) {
        listeners.set(name, new Set());
        // The host holds events for this page until it listens to them.
        tell(name, true);
      }
      listeners.get(name).add(entry);
      return () => {
        const handlers = listeners.get(name);
        if (!handlers || !handlers.delete(entry)) return;
        if (handlers.size === 0) {
          listeners.delete(name);
          tell(name, false);
        }
      };
    },
  });

  const fixed = { writable: false, configurable: false, enumerable: false };
  Object.defineProperty(window, "__VELMORA_HOST_INTERNALS__", { value: internals, ...fixed });
  Object.defineProperty(window, "__VELMORA_HOST__", { value: host, ...fixed });
})();
)js";
}

}  // namespace orvane_desktop_lib::bridge
