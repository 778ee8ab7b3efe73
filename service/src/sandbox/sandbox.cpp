/*
 * Routes sandbox requests: paths under kControlPrefix go to the shared health and reset controls
 * or to the kind's own control(), and every other path goes to handle(). The registry maps kind
 * names to factories in a sorted map, so names() comes out sorted. baseUrl builds the address each
 * factory and the Service's clients are given.
 */
#include "sandbox/sandbox.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace velmora::sandbox {

namespace {

http::Response json(int status, const nlohmann::json& body) {
  http::Response r;
  r.status = status;
  r.set("Content-Type", "application/json; charset=utf-8");
  r.set("Cache-Control", "no-store");
  // Invalid UTF-8 in the body is replaced instead of making dump throw.
  r.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return r;
}

http::Response error(int status, const std::string& message) { return json(status, {{"error", message}}); }

}  // namespace

// The default for kinds that have no controls of their own.
http::Response Sandbox::control(const http::Request&) { return error(404, "No such sandbox control"); }

void Registry::add(const std::string& name, Factory factory) {
  if (!factories_.emplace(name, std::move(factory)).second)
    throw std::logic_error("sandbox kind " + name + " is registered twice");
}

const Factory* Registry::find(const std::string& name) const {
  const auto it = factories_.find(name);
  return it == factories_.end() ? nullptr : &it->second;
}

std::vector<std::string> Registry::names() const {
  std::vector<std::string> out;
  for (const auto& [name, factory] : factories_) out.push_back(name);
  return out;
}

http::Response dispatch(const std::string& name, Sandbox& sandbox, const http::Request& req) {
  const std::string prefix = kControlPrefix;
  // compare is also non-zero for shorter paths, so "/_sandbox" without the trailing slash goes to
  // the sandbox's API.
  if (req.path.compare(0, prefix.size(), prefix) != 0) return sandbox.handle(req);
  const std::string control = req.path.substr(prefix.size());
  if (control == "health") {
    if (req.method != "GET" && req.method != "HEAD") return error(405, "Use GET");
    return json(200, {{"sandbox", name}, {"status", "ok"}});
  }
  if (control == "reset") {
    // POST only: a link followed by mistake must not wipe a test's state.
    if (req.method != "POST") return error(405, "Use POST");
    sandbox.reset();
    return json(200, {{"sandbox", name}, {"reset", true}});
  }
  return sandbox.control(req);
}

std::string baseUrl(const std::string& host, unsigned short port) {
  const bool v6 = host.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

}  // namespace velmora::sandbox
