#include "lib/updater/updater.hpp"

#include "lib/updater/install.hpp"
#include "lib/updater/url_policy.hpp"
#include "lib/updater/version.hpp"

namespace orvane_desktop_lib::updater {

minisign::Parsed<minisign::PublicKey> Updater::key() const {
  if (settings_.public_key.empty()) {
    return std::string("this build has no update verification key, so it installs no updates");
  }
  auto key = minisign::parse_public_key(settings_.public_key);
  if (auto* error = std::get_if<std::string>(&key)) return "the update verification key is unusable: " + *error;
  return key;
}

CheckResult Updater::check(std::string_view target) const {
  // Without a usable key nothing found could be installed: say so at once.
  if (auto k = key(); std::holds_alternative<std::string>(k)) return std::get<std::string>(k);
  if (auto refused = check_download_url(settings_.endpoint)) return *refused;
  auto current = parse_version(settings_.current_version);
  if (!current) return "this build's version \"" + settings_.current_version + "\" is not a semantic version";

  auto body = http_.get(settings_.endpoint, [](const DownloadReport&) {});
  if (auto* error = std::get_if<std::string>(&body)) return "could not fetch the update manifest: " + *error;
  auto manifest = parse_manifest(std::get<Body>(body).bytes);
  if (auto* error = std::get_if<std::string>(&manifest)) return *error;
  const auto& m = std::get<Manifest>(manifest);

  if (compare(*parse_version(m.version), *current) != std::strong_ordering::greater) return std::optional<Update>{};
  auto entry = m.platforms.find(target);
  if (entry == m.platforms.end()) return std::optional<Update>{};
  if (auto refused = check_download_url(entry->second.url)) return *refused;
  if (auto signature = minisign::parse_signature(entry->second.signature);
      std::holds_alternative<std::string>(signature)) {
    return "the update's signature is unusable: " + std::get<std::string>(signature);
  }
  return std::optional<Update>{Update{m.version, settings_.current_version, std::string(target), entry->second.url,
                                      entry->second.signature, m.notes, m.pub_date}};
}

std::optional<std::string> Updater::download_and_install(const Update& update, const ReportDownload& report) const {
  auto k = key();
  if (auto* error = std::get_if<std::string>(&k)) return *error;
  if (auto refused = check_download_url(update.url)) return *refused;
  auto signature = minisign::parse_signature(update.signature);
  if (auto* error = std::get_if<std::string>(&signature)) return "the update's signature is unusable: " + *error;

  auto body = http_.get(update.url, report);
  if (auto* error = std::get_if<std::string>(&body)) return "could not download the update: " + *error;
  const auto& bytes = std::get<Body>(body).bytes;
  if (auto failure = minisign::verify(std::get<minisign::PublicKey>(k), std::get<minisign::Signature>(signature), bytes)) {
    return "the update's signature does not verify: " + *failure;
  }
  if (settings_.executable_path.empty()) return std::string("the installed program's location is unknown");
  return replace_program(settings_.executable_path, bytes);
}

}  // namespace orvane_desktop_lib::updater
