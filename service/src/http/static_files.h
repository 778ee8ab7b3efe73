#pragma once
// The built web client and the downloads folder. Paths are confined to their
// root (no "..", no symbolic links leading out).
#include <optional>
#include <string>

#include "http/message.h"

namespace velmora::http {

// Joins a decoded URL path under root, or nothing when it would leave root.
std::optional<std::string> safeJoin(const std::string& root, const std::string& urlPath);
std::string contentTypeFor(const std::string& path);

}  // namespace velmora::http

namespace velmora::api {
http::Response serveStatic(const http::Request& req, const std::string& webRoot,
                           const std::string& downloadsDir);
}
