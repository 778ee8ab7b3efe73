#pragma once
// Failures that reach the caller as {error, message, code} with a status,
// and `path` (such as "phases.2.name") when one field of the body is at fault.
#include <stdexcept>
#include <string>

namespace velmora::api {

class ApiError : public std::runtime_error {
 public:
  ApiError(int status, std::string code, const std::string& message)
      : std::runtime_error(message), status_(status), code_(std::move(code)) {}
  ApiError(int status, std::string code, const std::string& message, std::string path)
      : std::runtime_error(message), status_(status), code_(std::move(code)), path_(std::move(path)) {}
  int status() const { return status_; }
  const std::string& code() const { return code_; }
  const std::string& path() const { return path_; }

 private:
  int status_;
  std::string code_;
  std::string path_;
};

inline ApiError badRequest(const std::string& message, std::string code = "VALIDATION_ERROR") {
  return ApiError(400, std::move(code), message);
}
// A refused field, named by its path in the body.
inline ApiError invalidField(const std::string& path, const std::string& message) {
  return ApiError(400, "VALIDATION_ERROR", message, path);
}
inline ApiError notFound(const std::string& what) {
  return ApiError(404, "NOT_FOUND", what + " not found");
}
inline ApiError forbidden(const std::string& message, std::string code = "FORBIDDEN") {
  return ApiError(403, std::move(code), message);
}
inline ApiError conflict(std::string code, const std::string& message) {
  return ApiError(409, std::move(code), message);
}
inline ApiError unauthorized(const std::string& message = "Authentication required",
                             std::string code = "UNAUTHORIZED") {
  return ApiError(401, std::move(code), message);
}

}  // namespace velmora::api
