/*
 * Parses the JSON update manifest into a Manifest. Parsing stops at the first rule broken and
 * returns that rule as an error text inside the Parsed result. "version" must be a semantic
 * version, "notes" and "pub_date" are optional strings, and every entry under "platforms" must be
 * an object with a "url" string and a "signature" string.
 */
#include "lib/updater/manifest.hpp"

#include "lib/updater/version.hpp"

#include <nlohmann/json.hpp>

namespace orvane_desktop_lib::updater {

namespace {

// A missing or null field counts as absent and is not an error. A field of any other non-string
// type writes an error into `error` and returns nothing.
std::optional<std::string> optional_string(const nlohmann::json& object, const char* name, std::string& error) {
  auto it = object.find(name);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) {
    error = std::string("the manifest's \"") + name + "\" must be a string";
    return std::nullopt;
  }
  return it->get<std::string>();
}

}  // namespace

minisign::Parsed<Manifest> parse_manifest(std::string_view json_text) {
  // Parsing runs with exceptions turned off. Malformed text produces a discarded value instead of
  // throwing.
  auto json = nlohmann::json::parse(json_text, nullptr, false);
  if (json.is_discarded()) return std::string("the update manifest is not valid JSON");
  if (!json.is_object()) return std::string("the update manifest is not a JSON object");
  Manifest manifest;
  auto version = json.find("version");
  if (version == json.end() || !version->is_string()) return std::string("the update manifest has no \"version\" text");
  manifest.version = version->get<std::string>();
  // The version text is stored before it is checked, so the error message can quote it.
  if (!parse_version(manifest.version)) return "the update manifest's version \"" + manifest.version + "\" is not a semantic version";
  std::string error;
  manifest.notes = optional_string(json, "notes", error);
  manifest.pub_date = optional_string(json, "pub_date", error);
  // Both optional fields are read before `error` is checked. If both have the wrong type, the
  // message for "pub_date" overwrites the one for "notes".
  if (!error.empty()) return error;
  auto platforms = json.find("platforms");
  if (platforms == json.end() || !platforms->is_object()) return std::string("the update manifest has no \"platforms\" object");
  // One bad entry rejects the whole manifest. An empty "platforms" object passes and gives an
  // empty map.
  for (const auto& [target, entry] : platforms->items()) {
    if (!entry.is_object()) return "the manifest's platform \"" + target + "\" is not an object";
    auto url = entry.find("url");
    auto signature = entry.find("signature");
    if (url == entry.end() || !url->is_string() || signature == entry.end() || !signature->is_string()) {
      return "the manifest's platform \"" + target + "\" needs \"url\" and \"signature\" texts";
    }
    manifest.platforms.emplace(target, PlatformRelease{url->get<std::string>(), signature->get<std::string>()});
  }
  // The returned Parsed holds either the manifest or, as in the early returns above, an error
  // text.
  return manifest;
}

}  // namespace orvane_desktop_lib::updater
