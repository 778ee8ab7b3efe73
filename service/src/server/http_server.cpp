/*
 * Serves HTTP/1.1 with Boost.Beast on one shared io_context. Each Listener accepts on its own
 * strand and gives every connection a Session on a new strand; the sessions of one address share
 * an Endpoint holding its options and handler. A Session loops: read one request, call the
 * synchronous handler, log, write, then read again unless the connection must close.
 * HttpServer::State owns the context, listeners and threads; listen() comes before start() or
 * runUntilSignalled(), and stop() closes the acceptors and stops the context.
 */
#include "server/http_server.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "http/loggable_path.h"
#include "util/dates.h"

namespace velmora::server {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using tcp = net::ip::tcp;

namespace {

void logLine(const std::string& tag, const http::Request& req, int status, std::size_t bytes, double ms) {
  // The path is decoded outside input: no control characters reach the log.
  std::string path = http::loggablePath(req.path).substr(0, 200);
  // A path holding a tab or newline logs with '?' in its place, so each request stays one log
  // line.
  for (auto& c : path)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  char line[1024];
  // The query string is left out: it can carry sign-in parameters.
  const int n = std::snprintf(line, sizeof line, "%s%s %s %s %.200s %d %zu %.2fms\n", tag.c_str(),
                              formatInstant(systemNowMillis()).c_str(), req.remote.c_str(),
                              req.method.c_str(), path.c_str(), status, bytes, ms);
  // snprintf returns the length it wanted; a longer line was cut to 1023 bytes, so no more than
  // that is written, and a negative result writes nothing.
  if (n > 0) std::fwrite(line, 1, static_cast<std::size_t>(std::min(n, static_cast<int>(sizeof line) - 1)), stderr);
}

// What one listening address serves; its sessions share it.
struct Endpoint {
  ServerOptions options;
  RequestHandler handler;
};

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, std::shared_ptr<const Endpoint> endpoint)
      : stream_(std::move(socket)), endpoint_(std::move(endpoint)), handler_(endpoint_->handler),
        options_(endpoint_->options) {
    beast::error_code ec;
    // Error codes keep a peer that has already gone from throwing here; remote_ only feeds the
    // request and its log line.
    remote_ = stream_.socket().remote_endpoint(ec).address().to_string(ec);
  }

  void start() { net::dispatch(stream_.get_executor(), beast::bind_front_handler(&Session::read, shared_from_this())); }

 private:
  void read() {
    // A Beast parser handles one message, so each request gets a fresh parser and the limits are
    // set again.
    parser_.emplace();
    parser_->body_limit(options_.bodyLimit);
    parser_->header_limit(32 * 1024);
    // Sixty seconds for the whole request, headers and body; expiry fails the read and onRead lets
    // the connection end.
    stream_.expires_after(std::chrono::seconds(60));
    bhttp::async_read(stream_, buffer_, *parser_, beast::bind_front_handler(&Session::onRead, shared_from_this()));
  }

  void onRead(beast::error_code ec, std::size_t) {
    if (ec == bhttp::error::end_of_stream) return close();
    // The 413 is sent with keep-alive off, so the connection closes after it instead of reading
    // the unread rest of the body.
    if (ec == bhttp::error::body_limit) return sendError(413, "Request body is too large");
    if (ec) return;  // timeouts and resets: the connection just ends
    const auto started = std::chrono::steady_clock::now();
    auto& in = parser_->get();

    http::Request req;
    req.method = std::string(in.method_string());
    req.remote = remote_;
    http::Response res;
    if (!http::splitTarget(std::string(in.target()), req)) {
      res.status = 400;
      res.set("Content-Type", "application/json");
      res.body = R"({"error":"Malformed request target","message":"Malformed request target","code":"BAD_TARGET"})";
    } else {
      for (const auto& field : in) {
        std::string name(field.name_string());
        for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Names are lower-cased and repeats joined: "Accept: a" then "accept: b" give "a, b" under
        // "accept".
        auto [it, inserted] = req.headers.emplace(std::move(name), std::string(field.value()));
        if (!inserted) it->second += ", " + std::string(field.value());
      }
      req.body = std::move(in.body());
      try {
        // Any exception from the handler becomes a 500 with a generic body; its text goes only to
        // stderr.
        res = handler_(req);
      } catch (const std::exception& e) {
        std::cerr << "error: unhandled: " << e.what() << '\n';
        res = http::Response{};
        res.status = 500;
        res.set("Content-Type", "application/json");
        res.body = R"({"error":"Internal error","message":"Internal error","code":"INTERNAL"})";
      }
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    if (options_.logRequests) logLine(options_.logTag, req, res.status, res.body.size(), ms);
    send(std::move(res), in.keep_alive(), req.method == "HEAD");
  }

  void send(http::Response res, bool keepAlive, bool head) {
    auto out = std::make_shared<bhttp::response<bhttp::string_body>>();
    out->version(11);
    out->result(static_cast<unsigned>(res.status));
    for (auto& [name, value] : res.headers) out->insert(name, value);
    out->keep_alive(keepAlive);
    // 204 and 304 never carry a body; for HEAD the length a GET would get is sent without the body
    // itself.
    if (res.status == 204 || res.status == 304) {
      out->body().clear();
    } else if (head) {
      out->content_length(res.body.size());
    } else {
      out->body() = std::move(res.body);
      out->prepare_payload();
    }
    // The asynchronous write only refers to *out, so response_ holds the message until onWrite
    // releases it.
    response_ = out;
    // need_eof is true when keep-alive is off and tells onWrite to close after this response.
    bhttp::async_write(stream_, *out,
                       beast::bind_front_handler(&Session::onWrite, shared_from_this(), out->need_eof()));
  }

  void sendError(int status, const std::string& message) {
    http::Response res;
    res.status = status;
    res.set("Content-Type", "application/json");
    res.body = R"({"error":")" + message + R"(","message":")" + message + R"(","code":"PAYLOAD_TOO_LARGE"})";
    send(std::move(res), false, false);
  }

  void onWrite(bool close, beast::error_code ec, std::size_t) {
    response_.reset();
    if (ec) return;
    if (close) return this->close();
    read();
  }

  void close() {
    beast::error_code ec;
    // Only the sending half is shut down; the socket itself closes when the last handler drops the
    // session.
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
  std::shared_ptr<void> response_;
  // Declared before handler_ and options_, so it is initialised first and keeps alive the Endpoint
  // they refer to.
  std::shared_ptr<const Endpoint> endpoint_;
  const RequestHandler& handler_;
  const ServerOptions& options_;
  std::string remote_;
};

class Listener : public std::enable_shared_from_this<Listener> {
 public:
  Listener(net::io_context& ioc, tcp::endpoint endpoint, std::shared_ptr<const Endpoint> served)
      : ioc_(ioc), acceptor_(net::make_strand(ioc)), served_(std::move(served)) {
    acceptor_.open(endpoint.protocol());
    acceptor_.set_option(net::socket_base::reuse_address(true));
    acceptor_.bind(endpoint);
    acceptor_.listen(net::socket_base::max_listen_connections);
  }

  unsigned short port() const { return acceptor_.local_endpoint().port(); }
  void start() { accept(); }
  void stop() {
    net::post(acceptor_.get_executor(), [self = shared_from_this()] {
      beast::error_code ec;
      self->acceptor_.close(ec);
    });
  }

 private:
  void accept() {
    acceptor_.async_accept(net::make_strand(ioc_), beast::bind_front_handler(&Listener::onAccept, shared_from_this()));
  }
  void onAccept(beast::error_code ec, tcp::socket socket) {
    // An abort or a closed acceptor ends the accept loop; any other accept error is skipped and
    // accepting continues.
    if (ec == net::error::operation_aborted || !acceptor_.is_open()) return;
    if (!ec) {
      socket.set_option(tcp::no_delay(true), ec);
      std::make_shared<Session>(std::move(socket), served_)->start();
    }
    accept();
  }

  net::io_context& ioc_;
  tcp::acceptor acceptor_;
  std::shared_ptr<const Endpoint> served_;
};

}  // namespace

struct HttpServer::State {
  // A count of 0 still gives one thread; the count is also the io_context's concurrency hint.
  explicit State(unsigned count) : threads(std::max(1u, count)), ioc(static_cast<int>(threads)) {}
  unsigned threads;
  net::io_context ioc;
  std::vector<std::shared_ptr<Listener>> listeners;
  std::vector<std::thread> pool;
};

HttpServer::HttpServer(unsigned threads) : state_(std::make_unique<State>(threads)) {}

HttpServer::~HttpServer() {
  stop();
  // Joins threads started by start(); runUntilSignalled joins and clears its own.
  for (auto& t : state_->pool)
    if (t.joinable()) t.join();
}

unsigned short HttpServer::listen(const ServerOptions& options, RequestHandler handler) {
  beast::error_code ec;
  const auto address = net::ip::make_address(options.host, ec);
  if (ec) throw std::invalid_argument("invalid listen address " + options.host);
  auto served = std::make_shared<const Endpoint>(Endpoint{options, std::move(handler)});
  try {
    // Binding happens now, so failures such as a port in use surface here and are rethrown naming
    // host and port.
    state_->listeners.push_back(std::make_shared<Listener>(state_->ioc, tcp::endpoint(address, options.port), served));
  } catch (const std::exception& e) {
    throw std::runtime_error("cannot listen on " + options.host + ':' + std::to_string(options.port) + ": " + e.what());
  }
  state_->listeners.back()->start();
  return state_->listeners.back()->port();
}

void HttpServer::start() {
  for (unsigned i = 0; i < state_->threads; ++i) state_->pool.emplace_back([this] { state_->ioc.run(); });
}

void HttpServer::runUntilSignalled() {
  net::signal_set signals(state_->ioc, SIGINT, SIGTERM);
  signals.async_wait([this](beast::error_code, int) {
    std::cerr << "velmora-service: stopping\n";
    stop();
  });
  // This thread serves too, so threads = 2 starts one extra thread and threads = 1 starts none.
  for (unsigned i = 1; i < state_->threads; ++i) state_->pool.emplace_back([this] { state_->ioc.run(); });
  state_->ioc.run();
  for (auto& t : state_->pool) t.join();
  state_->pool.clear();
}

void HttpServer::stop() {
  for (auto& l : state_->listeners) l->stop();
  // Stopping the context makes every run() return even while sessions still wait on reads.
  state_->ioc.stop();
}

int runServer(const ServerOptions& options, RequestHandler handler,
              const std::function<void(unsigned short)>& onListening) {
  HttpServer server(options.threads);
  unsigned short port = 0;
  try {
    port = server.listen(options, std::move(handler));
  } catch (const std::invalid_argument& e) {
    std::cerr << "velmora-service: " << e.what() << '\n';
    // An unparsable address exits with 2; any other listen failure with 1.
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "velmora-service: " << e.what() << '\n';
    return 1;
  }
  if (onListening) onListening(port);
  server.runUntilSignalled();
  return 0;
}

}  // namespace velmora::server
