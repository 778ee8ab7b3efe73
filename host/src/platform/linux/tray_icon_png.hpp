#pragma once

#include <cstddef>

namespace orvane_desktop_lib::platform::linux_desktop {

// resources/tray-icon.png, compiled in by the build (velmora_embed_file).
extern const unsigned char kTrayIconPng[];
extern const std::size_t kTrayIconPngSize;

}  // namespace orvane_desktop_lib::platform::linux_desktop
