#pragma once
// Transport-neutral request and response: handlers and tests use these, the
// network server converts to and from them.
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velmora::http {

struct Request {
  std::string method;
  std::string path;  // decoded path without the query
  std::map<std::string, std::string> query;
  std::map<std::string, std::string> headers;  // lower-case names
  std::string body;
  std::string remote;

  std::string header(const std::string& lowerName) const {
    auto it = headers.find(lowerName);
    return it == headers.end() ? std::string() : it->second;
  }
  const std::string* queryValue(const std::string& key) const {
    auto it = query.find(key);
    return it == query.end() ? nullptr : &it->second;
  }
};

struct Response {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  void set(std::string name, std::string value) {
    for (auto& h : headers)
      if (h.first == name) {
        h.second = std::move(value);
        return;
      }
    headers.emplace_back(std::move(name), std::move(value));
  }
  void add(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
  }
  std::string get(const std::string& name) const {
    for (const auto& h : headers)
      if (h.first == name) return h.second;
    return {};
  }
};

// Percent-decoding of a path or a form/query component; '+' becomes a space
// only when plusIsSpace. Answers false on malformed escapes.
bool percentDecode(const std::string& in, std::string& out, bool plusIsSpace);
std::string percentEncode(const std::string& in);
// Splits "a=1&b=2" (form or query encoding); the first value of a key wins.
std::map<std::string, std::string> parseFormEncoded(const std::string& text);
// Fills path and query from a request target such as "/api/x?a=1".
bool splitTarget(const std::string& target, Request& req);

}  // namespace velmora::http
