/*
 * Carries an update from the manifest to the replaced program. check fetches and parses the
 * manifest, picks the entry for this build's target when the release is strictly newer, and checks
 * the global signature and trusted comment against that entry. download_and_install repeats the
 * key, URL, signature, target and trusted-comment checks on the Update it is given. It then
 * downloads the artifact, verifies the file's signature, and only after that replaces the
 * executable. key() parses the key from the settings again on every call. Every failure is
 * returned as text, and check returns an empty optional when nothing newer exists for this target.
 */
#include "lib/updater/updater.hpp"

#include "lib/updater/install.hpp"
#include "lib/updater/release_comment.hpp"
#include "lib/updater/url_policy.hpp"
#include "lib/updater/version.hpp"

namespace orvane_desktop_lib::updater {

namespace {

// Whether the signature's trusted comment is genuine and describes `update`.
std::optional<std::string> check_signed_release(const minisign::PublicKey& key, const minisign::Signature& signature,
                                                const Update& update) {
  // Only the global signature is checked here, so the comment can be trusted before the artifact
  // is fetched.
  if (auto failure = minisign::verify_trusted_comment(key, signature)) {
    return "the update's signature does not verify: " + *failure;
  }
  auto facts = parse_release_comment(signature.trusted_comment);
  if (auto* error = std::get_if<std::string>(&facts)) return *error;
  return check_release_facts(std::get<ReleaseFacts>(facts), update.version, update.target, update.url);
}

}  // namespace

minisign::Parsed<minisign::PublicKey> Updater::key() const {
  // An empty key is refused before anything is fetched, so a build without a key fails the check
  // at once.
  if (settings_.public_key.empty()) {
    return std::string("this build has no update verification key, so it installs no updates");
  }
  auto key = minisign::parse_public_key(settings_.public_key);
  if (auto* error = std::get_if<std::string>(&key)) return "the update verification key is unusable: " + *error;
  return key;
}

CheckResult Updater::check() const {
  // Without a usable key nothing found could be installed: say so at once.
  auto k = key();
  if (auto* error = std::get_if<std::string>(&k)) return *error;
  // The endpoint passes the same URL policy as artifacts: https, or plain http only to a loopback
  // host.
  if (auto refused = check_download_url(settings_.endpoint)) return *refused;
  auto current = parse_version(settings_.current_version);
  // Without a parsable current version there is nothing to compare the manifest's version against.
  if (!current) return "this build's version \"" + settings_.current_version + "\" is not a semantic version";

  // Progress reports for the manifest fetch are discarded; only artifact downloads report to the
  // page.
  auto body = http_.get(settings_.endpoint, [](const DownloadReport&) {});
  if (auto* error = std::get_if<std::string>(&body)) return "could not fetch the update manifest: " + *error;
  auto manifest = parse_manifest(std::get<Body>(body).bytes);
  if (auto* error = std::get_if<std::string>(&manifest)) return *error;
  const auto& m = std::get<Manifest>(manifest);

  // An equal or older release offers nothing. With current 1.4.0, a manifest of 1.4.0 gives none,
  // while 1.4.1 or 1.5.0-rc.1 is greater and goes on.
  if (compare(*parse_version(m.version), *current) != std::strong_ordering::greater) return std::optional<Update>{};
  auto entry = m.platforms.find(settings_.target);
  // A manifest with no entry for this target means no update, not a failure.
  if (entry == m.platforms.end()) return std::optional<Update>{};
  if (auto refused = check_download_url(entry->second.url)) return *refused;
  auto signature = minisign::parse_signature(entry->second.signature);
  if (auto* error = std::get_if<std::string>(&signature)) return "the update's signature is unusable: " + *error;
  // The signature text is kept in the Update so download_and_install can parse it again, because
  // it does not rely on check having run.
  Update update{m.version, settings_.current_version, settings_.target, entry->second.url, entry->second.signature,
                m.notes, m.pub_date};
  // A release whose signed facts disagree with the manifest makes the check fail, rather than
  // reporting no update.
  if (auto refused = check_signed_release(std::get<minisign::PublicKey>(k), std::get<minisign::Signature>(signature),
                                          update)) {
    return *refused;
  }
  return std::optional<Update>{std::move(update)};
}

std::optional<std::string> Updater::download_and_install(const Update& update, const ReportDownload& report) const {
  auto k = key();
  if (auto* error = std::get_if<std::string>(&k)) return *error;
  if (auto refused = check_download_url(update.url)) return *refused;
  auto signature = minisign::parse_signature(update.signature);
  if (auto* error = std::get_if<std::string>(&signature)) return "the update's signature is unusable: " + *error;
  // Checked again here: an Update can be made without a check, and the
  // target must be this build's whatever the Update says.
  if (update.target != settings_.target) {
    return "the update is for " + update.target + ", not for this platform (" + settings_.target + ")";
  }
  // The trusted comment is checked before the download, so a mismatched release costs no transfer.
  if (auto refused = check_signed_release(std::get<minisign::PublicKey>(k), std::get<minisign::Signature>(signature),
                                          update)) {
    return *refused;
  }

  auto body = http_.get(update.url, report);
  if (auto* error = std::get_if<std::string>(&body)) return "could not download the update: " + *error;
  const auto& bytes = std::get<Body>(body).bytes;
  // The file's own signature is verified over the downloaded bytes before anything on disk
  // changes.
  if (auto failure = minisign::verify(std::get<minisign::PublicKey>(k), std::get<minisign::Signature>(signature), bytes)) {
    return "the update's signature does not verify: " + *failure;
  }
  // This is checked only after a successful download and verification.
  if (settings_.executable_path.empty()) return std::string("the installed program's location is unknown");
  return replace_program(settings_.executable_path, bytes);
}

}  // namespace orvane_desktop_lib::updater
