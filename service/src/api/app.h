#pragma once
// The whole Service as a function from request to response: API routes,
// authentication, CORS, errors and static files.
#include "api/context.h"

namespace velmora::api {

class App {
 public:
  App(Store& store, AppConfig config);
  http::Response handle(const http::Request& req);
  const AppConfig& config() const { return config_; }

  static constexpr std::size_t kMaxBodyBytes = 1 << 20;

 private:
  http::Response handleApi(const http::Request& req);
  void applyCors(const http::Request& req, http::Response& res) const;
  bool originAllowed(const http::Request& req) const;

  Store& store_;
  AppConfig config_;
  RouteTable routes_;
  CallerCache callers_;
};

}  // namespace velmora::api
