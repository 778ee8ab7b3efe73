#pragma once

#include "lib/updater/updater.hpp"

namespace orvane_desktop_lib::platform::linux_desktop {

// HTTP(S) GET through libcurl. Redirects are followed only to https; bodies
// above a fixed cap are refused rather than held in memory.
class CurlHttp final : public updater::HttpClient {
 public:
  CurlHttp();
  updater::FetchResult get(const std::string& url, const updater::ReportDownload& report) override;
};

// Replaces this process with the program at `path`, without arguments.
// Returns only when that fails, with the reason.
std::string restart_process(const std::string& path);

}  // namespace orvane_desktop_lib::platform::linux_desktop
