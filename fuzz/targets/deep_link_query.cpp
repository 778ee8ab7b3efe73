// Feeds arbitrary deep-link URLs to the form-data query decoder. Besides
// crashes it checks that every decoded name and value is valid UTF-8 (the
// callback travels to the pages as JSON, whose encoder throws otherwise) and
// that a URL without "?" decodes to nothing.
#include "lib/auth_deeplink/callback.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace odl = orvane_desktop_lib;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view url(reinterpret_cast<const char*>(data), size);
  auto pairs = odl::auth_deeplink::decode_query(url);
  if (url.find('?') == std::string_view::npos && !pairs.empty()) std::abort();
  try {
    for (const auto& [name, value] : pairs) (void)nlohmann::json::array({name, value}).dump();
    if (auto callback = odl::auth_deeplink::callback_from_deep_link(url)) {
      (void)odl::auth_deeplink::callback_payload(*callback).dump();
    }
  } catch (const nlohmann::json::exception&) {
    std::abort();
  }
  return 0;
}
