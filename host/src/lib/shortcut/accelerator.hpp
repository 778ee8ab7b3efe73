#pragma once

// Accelerator texts such as "CommandOrControl+Shift+T". Self-contained
// (standard library and the platform types only) so a fuzzer can link it.

#include "platform/platform.hpp"

#include <string>
#include <string_view>
#include <variant>

namespace orvane_desktop_lib::shortcut {

// Modifiers, any case: "CommandOrControl"/"CmdOrCtrl" and "Control"/"Ctrl"
// (Control), "Command"/"Cmd"/"Super"/"Meta" (the logo key, which is where
// desktops put the Command key), "Alt"/"Option", "Shift". Then exactly one
// key: a letter, a digit, F1 to F24, "Space", "Tab", "Enter"/"Return",
// "Escape"/"Esc", "Backspace", "Delete", "Insert", "Home", "End", "PageUp",
// "PageDown", the arrows "Up", "Down", "Left", "Right", "Plus", "Minus" or one
// of the punctuation characters , . / ; ' [ ] \ ` = -
// Answers the accelerator or the error text.
std::variant<platform::Accelerator, std::string> parse_accelerator(std::string_view text);

}  // namespace orvane_desktop_lib::shortcut
