/*
 * Opens a URL with the desktop's default handler through GIO, returning GIO's error message on
 * failure.
 */
#include "platform/linux/gio_opener.hpp"

#include <gio/gio.h>

namespace orvane_desktop_lib::platform::linux_desktop {

Failure GioOpener::open_url(const std::string& url) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return std::nullopt;
  // The text is copied before g_clear_error frees the error.
  std::string text = error != nullptr ? error->message : "could not open " + url;
  g_clear_error(&error);
  return text;
}

}  // namespace orvane_desktop_lib::platform::linux_desktop
