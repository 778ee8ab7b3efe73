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
  std::string logTag;  // starts each request line, to tell servers apart
};

using RequestHandler = std::function<http::Response(const http::Request&)>;

// Any number of addresses served by one pool of threads: the Service's own
// and, beside it, the outside-system sandboxes.
class HttpServer {
 public:
  explicit HttpServer(unsigned threads);
  ~HttpServer();  // stops and joins its threads
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Listens at once (connections wait in the backlog until start()); answers
  // the port, the system's choice when options.port is 0. Throws with the
  // address in the message when it cannot listen.
  unsigned short listen(const ServerOptions& options, RequestHandler handler);
  // Serves on background threads until stop() or destruction.
  void start();
  // Serves on this thread and the rest of the pool until SIGINT or SIGTERM.
  void runUntilSignalled();
  void stop();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Serves until SIGINT or SIGTERM; answers the process exit code.
int runServer(const ServerOptions& options, RequestHandler handler,
              const std::function<void(unsigned short)>& onListening);

}  // namespace velmora::server
