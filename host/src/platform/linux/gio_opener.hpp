#pragma once

#include "platform/platform.hpp"

namespace orvane_desktop_lib::platform::linux_desktop {

// Opens URLs with the person's default handler for their scheme (GIO).
class GioOpener final : public Opener {
 public:
  Failure open_url(const std::string& url) override;
};

class SteadyClock final : public Clock {
 public:
  std::chrono::steady_clock::time_point now() const override { return std::chrono::steady_clock::now(); }
};

}  // namespace orvane_desktop_lib::platform::linux_desktop
