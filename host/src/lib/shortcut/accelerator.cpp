/*
 * Turns accelerator texts into a modifier mask plus one X keysym name, or an error text that
 * quotes the input. The text is split on "+". Every part but the last must name a modifier, and
 * its bit is ORed in. The last part must be a key, looked up in lower case so any spelling of the
 * case works. Example: "CommandOrControl+Shift+T" gives kControl|kShift and key "t".
 */
#include "lib/shortcut/accelerator.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <utility>
#include <vector>

namespace orvane_desktop_lib::shortcut {

namespace {

// The lookups below compare against lower-case names, so the input is lowered once per part.
std::string lower(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return result;
}

std::optional<unsigned> modifier_named(const std::string& name) {
  using namespace platform;
  // A modifier can have several names that share one bit, so naming it twice (say
  // "Ctrl+Control+T") just sets the same bit again.
  static const std::array<std::pair<std::string_view, unsigned>, 11> kModifiers{{
      {"commandorcontrol", kControl},
      {"cmdorctrl", kControl},
      {"control", kControl},
      {"ctrl", kControl},
      {"command", kSuper},
      {"cmd", kSuper},
      {"super", kSuper},
      {"meta", kSuper},
      {"alt", kAlt},
      {"option", kAlt},
      {"shift", kShift},
  }};
  for (const auto& [modifier_name, bit] : kModifiers) {
    if (name == modifier_name) return bit;
  }
  return std::nullopt;
}

// Key names (lower case) and the X keysym names they stand for.
std::optional<std::string> keysym_named(const std::string& name) {
  static const std::array<std::pair<std::string_view, std::string_view>, 33> kKeys{{
      {"space", "space"},        {"tab", "Tab"},           {"enter", "Return"},     {"return", "Return"},
      {"escape", "Escape"},      {"esc", "Escape"},        {"backspace", "BackSpace"}, {"delete", "Delete"},
      {"del", "Delete"},         {"insert", "Insert"},     {"home", "Home"},        {"end", "End"},
      {"pageup", "Prior"},       {"pagedown", "Next"},     {"up", "Up"},            {"down", "Down"},
      {"left", "Left"},          {"right", "Right"},       {"plus", "plus"},        {"minus", "minus"},
      {",", "comma"},            {".", "period"},          {"/", "slash"},          {";", "semicolon"},
      {"'", "apostrophe"},       {"[", "bracketleft"},     {"]", "bracketright"},   {"\\", "backslash"},
      {"`", "grave"},            {"=", "equal"},           {"-", "minus"},          {"numpadenter", "KP_Enter"},
      {"printscreen", "Print"},
  }};
  // A single letter or digit is its own keysym name, already lowered, so "T" answers "t".
  if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) return name;
  // Accepts "f1" to "f24". A leading zero such as "f05" is refused, and "f25" passes the digit
  // test but fails the range check, then finds nothing in the table.
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f' &&
      std::all_of(name.begin() + 1, name.end(), [](unsigned char c) { return std::isdigit(c); }) && name[1] != '0') {
    int number = std::stoi(name.substr(1));
    if (number >= 1 && number <= 24) return "F" + std::to_string(number);
  }
  for (const auto& [key_name, keysym] : kKeys) {
    if (name == key_name) return std::string(keysym);
  }
  return std::nullopt;
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

std::variant<platform::Accelerator, std::string> parse_accelerator(std::string_view text) {
  const std::string prefix = "invalid accelerator " + quoted(text) + ": ";
  // An empty text would split into one empty part, so it gets its own message instead.
  if (text.empty()) return prefix + "it is empty";

  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // The last part runs to the end of the text. "A+" therefore splits into "A" and "", which is
  // also why the plus key must be written as "Plus".
  while (true) {
    std::size_t plus = text.find('+', start);
    parts.push_back(text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start));
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }

  platform::Accelerator accelerator;
  for (std::size_t index = 0; index < parts.size(); ++index) {
    std::string_view part = parts[index];
    bool last = index + 1 == parts.size();
    // The message tells apart a trailing "+" from "++" or a leading "+".
    if (part.empty()) return prefix + (last ? "no key after the last \"+\"" : "an empty part between \"+\" signs");
    std::string name = lower(part);
    // A key placed before the last "+", as in "T+Shift", fails here because "t" is not a modifier.
    if (!last) {
      auto bit = modifier_named(name);
      if (!bit) return prefix + quoted(part) + " is not a modifier (or a key came before the last \"+\")";
      accelerator.modifiers |= *bit;
      continue;
    }
    // A lone "Shift" is a single part, so it is the last part and gets the only-modifiers message
    // rather than "unknown key".
    if (modifier_named(name)) return prefix + "no key, only modifiers";
    auto keysym = keysym_named(name);
    if (!keysym) return prefix + "unknown key " + quoted(part);
    accelerator.key = *keysym;
  }
  return accelerator;
}

}  // namespace orvane_desktop_lib::shortcut
