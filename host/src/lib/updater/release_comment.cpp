/*
 * Builds and reads the release facts carried in a minisign trusted comment, then compares them
 * with what the manifest offers. parse_release_comment splits the comment on spaces and tabs and
 * keeps only "version:", "target:" and "file:" words, refusing a value that is repeated or empty.
 * check_release_facts then compares those facts with the offered version, target and the URL's
 * last path segment. format_release_comment writes the same key:value shape the parser reads.
 */
#include "lib/updater/release_comment.hpp"

namespace orvane_desktop_lib::updater {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t'; }

// The last path segment of a URL, without its query or fragment.
std::string_view file_name_of(std::string_view url) {
  url = url.substr(0, url.find_first_of("?#"));
  auto slash = url.rfind('/');
  return slash == std::string_view::npos ? url : url.substr(slash + 1);
}

}  // namespace

std::string format_release_comment(std::string_view version, std::string_view target, std::string_view file) {
  return "velmora-time version:" + std::string(version) + " target:" + std::string(target) + " file:" +
         std::string(file);
}

minisign::Parsed<ReleaseFacts> parse_release_comment(std::string_view comment) {
  std::optional<std::string> version;
  ReleaseFacts facts;
  while (!comment.empty()) {
    while (!comment.empty() && is_space(comment.front())) comment.remove_prefix(1);
    std::size_t end = 0;
    while (end < comment.size() && !is_space(comment[end])) ++end;
    std::string_view word = comment.substr(0, end);
    comment.remove_prefix(end);
    auto colon = word.find(':');
    // Words without a colon, such as the leading program name, are left alone.
    if (colon == std::string_view::npos) continue;
    std::string_view key = word.substr(0, colon);
    // Only the first colon splits the word, so "file:a:b" gives key "file" and value "a:b".
    std::string value(word.substr(colon + 1));
    // The version is collected in a local optional because ReleaseFacts holds it as a plain
    // string; an unknown key gives null and its word is ignored.
    std::optional<std::string>* slot = key == "version" ? &version
                                       : key == "target" ? &facts.target
                                       : key == "file"   ? &facts.file
                                                         : nullptr;
    if (slot == nullptr) continue;
    // The repeat check comes before the empty check, so "version:1 version:" is reported as named
    // twice.
    if (slot->has_value()) return "the update's signed comment names its " + std::string(key) + " twice";
    if (value.empty()) return "the update's signed comment has an empty " + std::string(key);
    *slot = std::move(value);
  }
  // Target and file may be absent; only the version is required.
  if (!version) return std::string("the update's signature does not name the version it was made for");
  facts.version = std::move(*version);
  return facts;
}

std::optional<std::string> check_release_facts(const ReleaseFacts& facts, std::string_view version,
                                               std::string_view target, std::string_view url) {
  // This is exact text equality, not semantic-version equality: "v1.4.0" and "1.4.0" do not match.
  if (facts.version != version) {
    return "the update was signed as version " + facts.version + ", not the offered " + std::string(version);
  }
  // A fact the comment leaves out is not checked at all.
  if (facts.target && *facts.target != target) {
    return "the update was signed for " + *facts.target + ", not for this platform (" + std::string(target) + ")";
  }
  if (facts.file && *facts.file != file_name_of(url)) {
    return "the update was signed as the file " + *facts.file + ", not the offered " + std::string(file_name_of(url));
  }
  return std::nullopt;
}

}  // namespace orvane_desktop_lib::updater
