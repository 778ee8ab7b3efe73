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

// The web client's pages keep the access token in local storage, so nothing
// but the client's own files may run in them: no inline or foreign script,
// no plug-ins, no framing. Inline style attributes are refused too (React
// sets styles through the DOM, which the policy allows); images may be data
// URLs for uploaded logos.
inline constexpr const char* kAppCsp =
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
    "font-src 'self'; connect-src 'self'; worker-src 'self'; manifest-src 'self'; "
    "object-src 'none'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'";

http::Response serveStatic(const http::Request& req, const std::string& webRoot,
                           const std::string& downloadsDir);
}
