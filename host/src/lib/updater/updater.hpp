#pragma once

#include "lib/updater/manifest.hpp"
#include "lib/updater/minisign.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace orvane_desktop_lib::updater {

// Reports of a download, in order: one started (the announced length, if
// any), a progress per received chunk, one finished.
struct DownloadStarted {
  std::optional<std::uint64_t> content_length;
};
struct DownloadProgress {
  std::uint64_t chunk_length = 0;
};
struct DownloadFinished {};
using DownloadReport = std::variant<DownloadStarted, DownloadProgress, DownloadFinished>;
using ReportDownload = std::function<void(const DownloadReport&)>;

struct Body {
  std::string bytes;
};
// The body, or why there is none.
using FetchResult = std::variant<Body, std::string>;

// Fetches a URL's body. Blocking; called off the main thread.
class HttpClient {
 public:
  virtual ~HttpClient() = default;
  virtual FetchResult get(const std::string& url, const ReportDownload& report) = 0;
};

struct UpdaterSettings {
  std::string endpoint;
  std::string public_key;  // empty: every update is refused
  std::string current_version;
  std::string executable_path;  // the program an installation replaces
  // The manifest entry this build installs from. It is the build's own and
  // never a page's choice: another platform's artifact cannot run here.
  std::string target = std::string(kDefaultTarget);
};

// An update the manifest offers for one target, not yet downloaded.
struct Update {
  std::string version;
  std::string current_version;
  std::string target;
  std::string url;
  std::string signature;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
};

// One check outcome: an update, none (nullopt), or the failure text.
using CheckResult = std::variant<std::optional<Update>, std::string>;

class Updater {
 public:
  Updater(UpdaterSettings settings, HttpClient& http) : settings_(std::move(settings)), http_(http) {}

  // Reads the manifest and offers its release for this build's target when
  // it is strictly newer than this build. A manifest without that target
  // offers nothing. A release whose signed comment does not name the
  // manifest's version (and target and file, where it names them) is
  // refused: the manifest alone could pass an older build off as newer.
  CheckResult check() const;

  // Downloads the update, verifies its signature and what the signature says
  // about the release, and only then replaces the program. Empty on success;
  // otherwise why not, with the program untouched.
  std::optional<std::string> download_and_install(const Update& update, const ReportDownload& report) const;

  const UpdaterSettings& settings() const { return settings_; }

 private:
  minisign::Parsed<minisign::PublicKey> key() const;

  UpdaterSettings settings_;
  HttpClient& http_;
};

}  // namespace orvane_desktop_lib::updater
