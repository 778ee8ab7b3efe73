/*
 * Implements HTTP GET for the updater with libcurl's easy interface, holding the whole body in
 * memory and reporting progress as it arrives. get sets up one transfer per call, and the write
 * callback on_data turns received chunks into one DownloadStarted, then a DownloadProgress for
 * each chunk, before get adds DownloadFinished on success. restart_process replaces the running
 * program through execv.
 */
#include "platform/linux/curl_http.hpp"

#include <curl/curl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orvane_desktop_lib::platform::linux_desktop {

namespace {

// Cap on a single body: 512 MiB, or 536,870,912 bytes.
constexpr std::size_t kMaxBody = 512u * 1024u * 1024u;

struct Transfer {
  std::string body;
  const updater::ReportDownload* report = nullptr;
  CURL* curl = nullptr;
  bool started = false;
  bool too_large = false;
};

std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  // The length is read on the first chunk, once headers are in; -1 means the server announced
  // none, and content_length is left unset.
  if (!t.started) {
    t.started = true;
    curl_off_t announced = -1;
    curl_easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    updater::DownloadStarted started;
    if (announced >= 0) started.content_length = static_cast<std::uint64_t>(announced);
    (*t.report)(started);
  }
  // Returning fewer bytes than were given makes libcurl abort the transfer with a write error.
  if (t.body.size() + length > kMaxBody) {
    t.too_large = true;
    return 0;
  }
  t.body.append(data, length);
  (*t.report)(updater::DownloadProgress{length});
  return length;
}

}  // namespace

CurlHttp::CurlHttp() {
  // The function-local static runs curl_global_init once per process, however many clients are
  // made.
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)ready;
}

updater::FetchResult CurlHttp::get(const std::string& url, const updater::ReportDownload& report) {
  CURL* curl = curl_easy_init();
  if (curl == nullptr) return std::string("could not start an HTTP transfer");
  Transfer transfer;
  transfer.report = &report;
  transfer.curl = curl;
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 20L);
  // A stalled transfer (under 1 byte/s for a minute) gives up.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_data);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  const CURLcode code = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  // Checked before code, since an oversize download that was cut off also ends with a curl error
  // code.
  if (transfer.too_large) return std::string("the download is larger than any build");
  if (code != CURLE_OK) return std::string(error[0] != '\0' ? error : curl_easy_strerror(code));
  // An empty body never calls on_data, so DownloadStarted is sent here with a zero length.
  if (!transfer.started) report(updater::DownloadStarted{0});
  report(updater::DownloadFinished{});
  return updater::Body{std::move(transfer.body)};
}

std::string restart_process(const std::string& path) {
  char* const arguments[] = {const_cast<char*>(path.c_str()), nullptr};
  ::execv(path.c_str(), arguments);
  return "could not start " + path + ": " + std::strerror(errno);
}

}  // namespace orvane_desktop_lib::platform::linux_desktop
