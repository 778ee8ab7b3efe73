/*
 * Binds one listener per planned sandbox on a shared two-thread server, builds each sandbox once
 * its real port is known, records its base URL, then starts serving and logs every address.
 */
#include "sandbox/host.h"

#include <stdexcept>

namespace velmora::sandbox {

SandboxHost::SandboxHost(const Registry& kinds, const std::vector<SandboxAddress>& plan, bool demo, bool logRequests,
                         std::ostream& log) {
  // With no sandboxes planned, no server is made at all.
  if (plan.empty()) return;
  server_ = std::make_unique<server::HttpServer>(2);
  for (const auto& address : plan) {
    const Factory* factory = kinds.find(address.name);
    if (!factory) throw std::invalid_argument("no sandbox is called \"" + address.name + "\"");
    // Each slot sits behind a unique_ptr so the reference captured by its listener stays valid as
    // running_ grows.
    auto& slot = *running_.emplace_back(std::make_unique<Running>(Running{address.name, nullptr}));
    server::ServerOptions options;
    options.host = address.host;
    options.port = address.port;
    options.logRequests = logRequests;
    options.logTag = "sandbox " + address.name + ": ";
    // Nothing is served before start(), so the sandbox can be made once its
    // port, and so its address, is known.
    const unsigned short port =
        server_->listen(options, [&slot](const http::Request& req) { return dispatch(slot.name, *slot.sandbox, req); });
    const std::string url = baseUrl(address.host, port);
    slot.sandbox = (*factory)(SandboxSetup{address.name, url, demo});
    if (!slot.sandbox) throw std::logic_error("sandbox kind " + address.name + " made nothing");
    urls_[address.name] = url;
  }
  server_->start();
  for (const auto& slot : running_) log << "sandbox " << slot->name << " listening on " << urls_[slot->name] << '\n';
  log.flush();
}

SandboxHost::~SandboxHost() { server_.reset(); }

}  // namespace velmora::sandbox
