/*
 * Text rules for sign-up: normalising addresses, a loose email shape check, spotting public mail
 * domains, reading the sign-up switch, and deriving a workspace name from an address's domain.
 */
#include "domain/people_rules.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace velmora {

std::string lowerTrimmed(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  // A string of only spaces, tabs, CR or LF gives an empty result.
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  std::string out(s.substr(first, last - first + 1));
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool looksLikeEmail(std::string_view email) {
  if (email.empty() || email.size() > 254) return false;
  if (std::any_of(email.begin(), email.end(), [](unsigned char c) { return std::isspace(c) || c < 0x20; }))
    return false;
  const auto at = email.find('@');
  // Rejects a leading at sign, no at sign, or more than one.
  if (at == 0 || at == std::string_view::npos || email.find('@', at + 1) != std::string_view::npos) return false;
  const auto domain = email.substr(at + 1);
  const auto dot = domain.rfind('.');
  return dot != std::string_view::npos && dot > 0 && dot + 1 < domain.size();
}

bool isWebmailAddress(std::string_view email) {
  static constexpr std::array<std::string_view, 16> kDomains = {
      "gmail.com",   "googlemail.com", "yahoo.com",  "hotmail.com", "outlook.com", "live.com",
      "icloud.com",  "me.com",         "aol.com",    "proton.me",   "protonmail.com", "gmx.com",
      "mail.com",    "msn.com",        "yandex.com", "zoho.com"};
  const auto at = email.rfind('@');
  if (at == std::string_view::npos) return false;
  // Takes the domain after the last at sign; only exact matches count, so a subdomain of a listed
  // domain is not webmail.
  const std::string domain = lowerTrimmed(email.substr(at + 1));
  return std::find(kDomains.begin(), kDomains.end(), domain) != kDomains.end();
}

bool signupSwitchOpen(const std::optional<std::string>& value) {
  if (!value) return false;
  const std::string v = lowerTrimmed(*value);
  return v == "true" || v == "1";
}

std::string workspaceNameFor(std::string_view email) {
  const auto at = email.rfind('@');
  // Without an at sign the whole text is treated as the domain.
  std::string_view domain = at == std::string_view::npos ? email : email.substr(at + 1);
  // Keeps only the part before the first full stop.
  domain = domain.substr(0, domain.find('.'));
  std::string name;
  bool wordStart = true;
  for (char c : domain) {
    if (c == '-' || c == '_') {
      // Runs of hyphens or underscores collapse to one space and never lead. "a@--acme__labs.io"
      // gives "Acme Labs".
      if (!name.empty() && name.back() != ' ') name.push_back(' ');
      wordStart = true;
      continue;
    }
    name.push_back(wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c);
    wordStart = false;
  }
  while (!name.empty() && name.back() == ' ') name.pop_back();
  // An empty first label, as in "jo@.example", falls back to the default name.
  return name.empty() ? "My workspace" : name;
}

}  // namespace velmora
