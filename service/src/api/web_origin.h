#pragma once
// Where customers open the web client, for links the Service hands out: the
// configured `--web-origin`, else the address this Service serves the web
// client on. The latter is known only once it listens (the port may be
// chosen then), hence a holder set after start. Never taken from a
// request's Host header, which whoever sends the request controls.
#include <mutex>
#include <string>

namespace velmora::api {

class WebOrigin {
 public:
  void set(std::string origin) {
    std::lock_guard lock(mutex_);
    origin_ = std::move(origin);
  }
  // Empty until set: links are then relative to whatever serves them.
  std::string get() const {
    std::lock_guard lock(mutex_);
    return origin_;
  }

 private:
  mutable std::mutex mutex_;
  std::string origin_;
};

}  // namespace velmora::api
