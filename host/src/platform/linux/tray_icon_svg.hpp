#pragma once

#include <cstddef>

namespace orvane_desktop_lib::platform::linux_desktop {

// resources/tray-icon-symbolic.svg, compiled in by the build (velmora_embed_file).
extern const unsigned char kTrayIconSvg[];
extern const std::size_t kTrayIconSvgSize;

}  // namespace orvane_desktop_lib::platform::linux_desktop
