#pragma once
// A request path as it may be written to a log. Customers' decision links
// carry their secret token in the path (the page and its calls alike), so
// that segment is replaced; everything else is kept.
#include <string>

namespace velmora::http {

inline std::string loggablePath(const std::string& path) {
  static const std::string kMarker = "/customer-authorisations/";
  const auto at = path.find(kMarker);
  if (at == std::string::npos) return path;
  const auto start = at + kMarker.size();
  const auto end = path.find('/', start);
  return path.substr(0, start) + "[token]" + (end == std::string::npos ? "" : path.substr(end));
}

}  // namespace velmora::http
