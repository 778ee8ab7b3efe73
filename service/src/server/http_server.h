#pragma once
// Asynchronous HTTP/1.1 server: keep-alive, TCP_NODELAY, a body limit, and
// one log line per request. Requests are handed to a synchronous handler.
#include <functional>
#include <memory>
#include <string>

#include "http/message.h"

namespace velmora::server {

struct ServerOptions {
  std::string host = "127.0.0.1";
  unsigned short port = 8787;
  unsigned threads = 2;
  std::size_t bodyLimit = 1 << 20;
  bool logRequests = true;
};

using RequestHandler = std::function<http::Response(const http::Request&)>;

// Serves until SIGINT or SIGTERM; answers the process exit code.
int runServer(const ServerOptions& options, RequestHandler handler,
              const std::function<void(unsigned short)>& onListening);

}  // namespace velmora::server
