#pragma once

#include "platform/platform.hpp"

namespace orvane_desktop_lib::platform::linux_desktop {

// Opens URLs with the person's default handler for their scheme (GIO).
class GioOpener final : public Opener {
 public:
  Failure open_url(const std::string& url) override;
};

}  // namespace orvane_desktop_lib::platform::linux_desktop
