// Feeds arbitrary loopback request URLs to extract_param and the request-line
// reader. Besides crashes it checks the raw reading's promises: a value is
// taken unchanged from the text after the first "?", never spans an "&", and
// is found only behind "name=".
#include "lib/auth_deeplink/callback.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace odl = orvane_desktop_lib;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view url(reinterpret_cast<const char*>(data), size);
  for (std::string_view name : {"code", "error"}) {
    auto value = odl::auth_deeplink::extract_param(url, name);
    if (!value) continue;
    std::size_t question = url.find('?');
    if (question == std::string_view::npos) std::abort();
    if (value->find('&') != std::string::npos) std::abort();
    std::string piece = std::string(name) + "=" + *value;
    if (url.substr(question + 1).find(piece) == std::string_view::npos) std::abort();
  }
  (void)odl::auth_deeplink::request_target(url);
  if (auto callback = odl::auth_deeplink::callback_from_request_url(url)) {
    (void)odl::auth_deeplink::callback_payload(*callback).dump();
  }
  return 0;
}
