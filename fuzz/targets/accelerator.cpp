// Feeds arbitrary texts to the accelerator parser, which reads what a page
// passes to set_global_shortcut. Besides crashes and sanitizer reports it
// checks the parser's promises: an accelerator names one key and only the
// four modifiers, and a refusal says what was wrong with which text.
#include "lib/shortcut/accelerator.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

namespace odl = orvane_desktop_lib;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = odl::shortcut::parse_accelerator(text);
  if (const auto* accelerator = std::get_if<odl::platform::Accelerator>(&parsed)) {
    constexpr unsigned all = odl::platform::kShift | odl::platform::kControl | odl::platform::kAlt | odl::platform::kSuper;
    if (accelerator->key.empty() || (accelerator->modifiers & ~all) != 0) std::abort();
    // The last part names the key, so a text that parses never ends in "+".
    if (text.empty() || text.back() == '+') std::abort();
  } else {
    const auto& error = std::get<std::string>(parsed);
    if (error.rfind("invalid accelerator \"" + std::string(text) + "\": ", 0) != 0) std::abort();
  }
  return 0;
}
