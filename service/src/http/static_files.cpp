/*
 * Serves the built web client and downloadable files from disk. safeJoin maps a URL path onto a
 * directory and refuses anything that resolves outside it, and contentTypeFor picks the
 * Content-Type from the extension. serveStatic sends downloads, existing files, or the fallback
 * app page. fileReply adds caching headers and, for HTML, the content-security and framing
 * headers. Each request reads the whole file from disk; nothing is held in memory between
 * requests.
 */
#include "http/static_files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "api/context.h"

namespace fs = std::filesystem;

namespace velmora::http {

std::optional<std::string> safeJoin(const std::string& root, const std::string& urlPath) {
  // NUL and backslash are refused outright, so a backslash is never treated as a separator.
  if (root.empty() || urlPath.find('\0') != std::string::npos || urlPath.find('\\') != std::string::npos)
    return std::nullopt;
  fs::path relative;
  std::size_t pos = 0;
  while (pos < urlPath.size()) {
    auto next = urlPath.find('/', pos);
    if (next == std::string::npos) next = urlPath.size();
    const std::string seg = urlPath.substr(pos, next - pos);
    // Any ".." segment fails the whole join. Empty and "." segments are skipped, so "a//./b" joins
    // as a/b.
    if (seg == "..") return std::nullopt;
    if (!seg.empty() && seg != ".") relative /= seg;
    pos = next + 1;
  }
  std::error_code ec;
  // The root must exist. canonical resolves it to a real path for the comparison below.
  const fs::path base = fs::canonical(root, ec);
  if (ec) return std::nullopt;
  // weakly_canonical resolves paths whose tail does not exist, leaving readFile to report the file
  // missing.
  const fs::path full = fs::weakly_canonical(base / relative, ec);
  if (ec) return std::nullopt;
  // The whole canonical root must be a prefix of the result, element by element. A symlink inside
  // the root that resolves elsewhere is therefore refused.
  const auto [rootEnd, _] = std::mismatch(base.begin(), base.end(), full.begin(), full.end());
  if (rootEnd != base.end()) return std::nullopt;  // resolved outside root
  return full.string();
}

std::string contentTypeFor(const std::string& path) {
  const std::string ext = fs::path(path).extension().string();
  static const std::pair<const char*, const char*> kTypes[] = {
      {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"}, {".css", "text/css; charset=utf-8"},
      {".json", "application/json"}, {".webmanifest", "application/manifest+json"},
      {".svg", "image/svg+xml"}, {".png", "image/png"}, {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"}, {".gif", "image/gif"}, {".webp", "image/webp"},
      {".ico", "image/x-icon"}, {".woff", "font/woff"}, {".woff2", "font/woff2"},
      {".ttf", "font/ttf"}, {".txt", "text/plain; charset=utf-8"}, {".map", "application/json"},
      {".wasm", "application/wasm"}, {".dmg", "application/x-apple-diskimage"},
      {".exe", "application/vnd.microsoft.portable-executable"}, {".sig", "text/plain"},
  };
  // Matching is exact and case-sensitive: ".PNG" falls through to application/octet-stream.
  for (const auto& [e, t] : kTypes)
    if (ext == e) return t;
  return "application/octet-stream";
}

}  // namespace velmora::http

namespace velmora::api {

namespace {
std::optional<std::string> readFile(const std::string& path) {
  std::error_code ec;
  // Directories and missing paths give nullopt, which serveStatic turns into a 404 or the app
  // page.
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream buf;
  buf << in.rdbuf();
  return buf.str();
}

http::Response fileReply(const std::string& path, std::string body,
                         const std::string& cacheControl) {
  http::Response r;
  const std::string type = http::contentTypeFor(path);
  r.set("Content-Type", type);
  r.set("Cache-Control", cacheControl);
  // Types carry a charset, so rfind at position 0 tests for a "text/html" prefix.
  if (type.rfind("text/html", 0) == 0) {
    r.set("Content-Security-Policy", kAppCsp);
    r.set("X-Frame-Options", "DENY");
  }
  r.body = std::move(body);  // for HEAD the server sends only its length
  return r;
}
}  // namespace

http::Response serveStatic(const http::Request& req, const std::string& webRoot,
                           const std::string& downloadsDir) {
  if (req.method != "GET" && req.method != "HEAD")
    return errorReply(405, "METHOD_NOT_ALLOWED", "Method not allowed");

  if (req.path.rfind("/downloads/", 0) == 0) {
    // substr(10) keeps the slash after "/downloads", so "/downloads/app.dmg" looks up "/app.dmg"
    // under downloadsDir. safeJoin skips the leading empty segment.
    const auto path = http::safeJoin(downloadsDir, req.path.substr(10));
    if (path)
      if (auto body = readFile(*path)) return fileReply(*path, std::move(*body), "no-cache");
    return errorReply(404, "NOT_FOUND", "File not found");
  }
  if (webRoot.empty()) return errorReply(404, "NOT_FOUND", "No web client is served here");

  const bool asset = req.path.rfind("/assets/", 0) == 0;
  // "/" skips the file lookup and goes straight to app.html below.
  if (req.path != "/") {
    if (const auto path = http::safeJoin(webRoot, req.path)) {
      if (auto body = readFile(*path)) {
        // Hashed file names change with their content, so they never go stale.
        const bool isHtml = http::contentTypeFor(*path).rfind("text/html", 0) == 0;
        return fileReply(*path, std::move(*body),
                         asset && !isHtml ? "public, max-age=31536000, immutable" : "no-cache");
      }
    }
  }
  // A missing asset is an error, not a page: the client recovers from it.
  if (asset || fs::path(req.path).extension() == ".js" || fs::path(req.path).extension() == ".css")
    return errorReply(404, "NOT_FOUND", "File not found");
  // Any other path that names no file, such as a client-side page, gets app.html with the default
  // status 200 and no-cache.
  const std::string entry = (fs::path(webRoot) / "app.html").string();
  auto body = readFile(entry);
  if (!body) return errorReply(404, "NOT_FOUND", "The web client is not built");
  return fileReply(entry, std::move(*body), "no-cache");
}

}  // namespace velmora::api
