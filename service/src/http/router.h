/*
 * Matches a request's method and path against registered patterns. add splits each pattern into
 * segments once. match splits the path the same way and tries every route, keeping the
 * highest-scoring route for the method. It also records whether the path exists under another
 * method, so a caller can tell an unknown path from a wrong method. Routes are only read while
 * matching.
 */
#pragma once
// Method + path-pattern routing. Patterns are literal segments and ":name"
// captures; literal segments win over captures at the same position.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velmora::http {

using Params = std::map<std::string, std::string>;

template <typename Handler>
class Router {
 public:
  void add(std::string method, const std::string& pattern, Handler handler) {
    routes_.push_back({std::move(method), split(pattern), std::move(handler)});
  }

  struct Match {
    const Handler* handler = nullptr;
    Params params;
    bool pathKnown = false;  // some route has this path with another method
  };

  Match match(const std::string& method, const std::string& path) const {
    // A null handler in the result means no route fits this method and path.
    Match best;
    const auto segs = split(path);
    int bestScore = -1;
    for (const auto& r : routes_) {
      Params params;
      int score = 0;
      if (!matches(r.segments, segs, params, score)) continue;
      if (r.method != method) {
        best.pathKnown = true;
        continue;
      }
      // Strictly greater, so among equal scores the route added first wins.
      if (score > bestScore) {
        bestScore = score;
        best.handler = &r.handler;
        best.params = std::move(params);
      }
    }
    return best;
  }

 private:
  struct Route {
    std::string method;
    std::vector<std::string> segments;
    Handler handler;
  };

  static std::vector<std::string> split(const std::string& path) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < path.size()) {
      // Leading, repeated and trailing slashes yield no empty segments, so "/a//b/" matches the
      // same routes as "/a/b".
      if (path[pos] == '/') {
        ++pos;
        continue;
      }
      auto next = path.find('/', pos);
      if (next == std::string::npos) next = path.size();
      out.push_back(path.substr(pos, next - pos));
      pos = next;
    }
    return out;
  }

  static bool matches(const std::vector<std::string>& pattern, const std::vector<std::string>& segs,
                      Params& params, int& score) {
    // Segment counts must agree, and a capture stands for exactly one segment.
    if (pattern.size() != segs.size()) return false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
      if (!pattern[i].empty() && pattern[i][0] == ':') {
        params[pattern[i].substr(1)] = segs[i];
      } else if (pattern[i] == segs[i]) {
        // A literal at position i weighs 2^(16-i). On "/x/y", the pattern "/x/:id" scores 65536
        // and "/:a/y" scores 32768. Up to sixteen segments, an earlier literal outweighs all later
        // ones together; positions past 15 weigh 2 each.
        score += 1 << (16 - static_cast<int>(i > 15 ? 15 : i));
      } else {
        return false;
      }
    }
    return true;
  }

  std::vector<Route> routes_;
};

}  // namespace velmora::http
