#pragma once

#include "lib/assets/asset_table.hpp"
#include "lib/bridge/command_result.hpp"
#include "lib/run/window_layouts.hpp"
#include "platform/platform.hpp"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

typedef struct _GtkApplication GtkApplication;
typedef struct _WebKitWebContext WebKitWebContext;

namespace orvane_desktop_lib::platform::linux_desktop {

class WebWindow;

// The app windows, each a GTK window holding a WebKitGTK view of the
// embedded client. Serves the client from the asset table under the app
// scheme, carries bridge messages to `on_message` and events to the pages,
// and keeps every app window on the embedded origin.
class WebShell final : public WindowShell, public EventTransport {
 public:
  using MessageSink =
      std::function<void(AppWindow& window, std::string_view page_url, std::string_view message, bridge::Reply reply)>;

  WebShell(const assets::AssetTable& assets, std::string content_security_policy, Opener& opener,
           MessageSink on_message);
  ~WebShell() override;
  WebShell(const WebShell&) = delete;
  WebShell& operator=(const WebShell&) = delete;

  // Creates the window hidden but realized, and starts loading the client.
  // Later windows share the first one's web process.
  AppWindow& create_window(GtkApplication* app, const startup::WindowLayout& layout);
  // A close request on the window hides it instead of destroying it.
  void hide_on_close(AppWindow& window);
  // Told the label of a window whose view begins to load a page (at start,
  // on a reload): whatever the previous page listened to is gone.
  void on_page_started(std::function<void(std::string_view window)> handler) {
    on_page_started_ = std::move(handler);
  }

  AppWindow* find(std::string_view label) override;
  void emit(EventTarget target, std::string event, nlohmann::json payload) override;

 private:
  friend class WebWindow;
  void deliver(EventTarget target, const std::string& script);

  const assets::AssetTable& assets_;
  std::string content_security_policy_;
  Opener& opener_;
  MessageSink on_message_;
  std::function<void(std::string_view window)> on_page_started_;
  WebKitWebContext* context_ = nullptr;
  std::vector<std::unique_ptr<WebWindow>> windows_;
};

}  // namespace orvane_desktop_lib::platform::linux_desktop
