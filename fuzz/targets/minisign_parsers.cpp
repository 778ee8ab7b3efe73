// Minisign public keys (a build setting) and signatures (from the manifest).
// The first byte picks the parser; any bytes must parse or be refused with a
// reason, and a parsed signature must verify nothing it was not made for.
#include "lib/updater/minisign.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace ms = orvane_desktop_lib::updater::minisign;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] % 2 == 0) {
    auto key = ms::parse_public_key(text);
    if (auto* error = std::get_if<std::string>(&key); error && error->empty()) std::abort();
  } else {
    auto signature = ms::parse_signature(text);
    if (auto* error = std::get_if<std::string>(&signature)) {
      if (error->empty()) std::abort();
      return 0;
    }
    // An all-zero key is not a valid signer: nothing may verify against it.
    ms::PublicKey zero;
    zero.key_id = std::get<ms::Signature>(signature).key_id;
    if (!ms::verify(zero, std::get<ms::Signature>(signature), text)) std::abort();
  }
  return 0;
}
