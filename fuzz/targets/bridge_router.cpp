// Feeds arbitrary page messages through the bridge exactly as the host
// receives them: sender check, envelope decoding, command dispatch and
// argument decoding, against in-memory platform stand-ins. The first byte
// picks which window and page URL the message claims to come from.
#include "lib/bridge/command_table.hpp"
#include "lib/bridge/facilities.hpp"
#include "lib/bridge/router.hpp"
#include "lib/config/build_config.hpp"
#include "lib/keychain/keychain.hpp"
#include "lib/self_heal/frontend_health.hpp"
#include "platform/fake/fakes.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

namespace odl = orvane_desktop_lib;

namespace {

const odl::config::BuildConfig kConfig{
    .product_name = "Velmora Time",
    .version = "0.0.0",
    .app_id = "com.velmora.time",
    .service_base_url = "http://127.0.0.1:8787/api",
    .web_origin = "http://127.0.0.1:8787",
    .dev_web_origin = "http://127.0.0.1:8787",
    .dev_web_host = "dev.velmora.localhost",
    .update_endpoint = "http://127.0.0.1:8787/downloads/updater.json",
    .update_public_key = "",
};

constexpr std::string_view kLabels[] = {"main", "popover", "other"};
constexpr std::string_view kUrls[] = {"velmora-app://app/app.html", "velmora-app://app.evil/app.html",
                                      "http://127.0.0.1:8787/", ""};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t selector = data[0];
  std::string_view message(reinterpret_cast<const char*>(data + 1), size - 1);

  odl::platform::fake::FakeKeychain keychain;
  odl::platform::fake::FakeOpener opener;
  odl::platform::fake::FakeWindow window{std::string(kLabels[selector % 3])};
  odl::self_heal::FrontendHealth health;

  odl::bridge::CommandTable commands;
  odl::keychain::register_commands(commands, keychain, kConfig.app_id);
  odl::self_heal::register_commands(commands, health);
  odl::bridge::Facilities facilities(kConfig, opener);
  odl::bridge::Router router(commands, facilities);

  int answers = 0;
  router.handle(window, kUrls[(selector / 3) % 4], message, [&](odl::bridge::CommandResult result) {
    ++answers;
    if (auto* error = std::get_if<odl::bridge::CommandError>(&result); error && error->text.empty()) {
      std::abort();  // every failure must tell the page something
    }
  });
  if (answers != 1) std::abort();  // every call is answered exactly once
  return 0;
}
