#include "lib/run.hpp"

#include "lib/assets/asset_table.hpp"
#include "lib/assets/csp.hpp"
#include "lib/bridge/command_table.hpp"
#include "lib/bridge/facilities.hpp"
#include "lib/bridge/router.hpp"
#include "lib/config/build_config.hpp"
#include "lib/keychain/keychain.hpp"
#include "lib/run/launch_handler.hpp"
#include "lib/run/managed_state.hpp"
#include "lib/run/window_layouts.hpp"
#include "lib/self_heal/frontend_health.hpp"
#include "platform/linux/file_instance_lock.hpp"
#include "platform/linux/gio_opener.hpp"
#include "platform/linux/secret_keychain.hpp"
#include "platform/linux/web_shell.hpp"

#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane_desktop_lib {

namespace startup {

namespace {

using platform::linux_desktop::FileInstanceLock;
using platform::linux_desktop::GioOpener;
using platform::linux_desktop::SecretKeychain;
using platform::linux_desktop::WebShell;

// Everything the running host owns; lives on run()'s stack until the loop ends.
struct Host {
  Host(const config::BuildConfig& build_config, const assets::AssetTable& asset_table)
      : config(build_config), assets(asset_table) {}

  const config::BuildConfig& config;
  const assets::AssetTable& assets;
  GtkApplication* app = nullptr;

  GioOpener opener;
  std::unique_ptr<SecretKeychain> keychain;
  ManagedState state;
  bridge::CommandTable commands;
  std::unique_ptr<bridge::Facilities> facilities;
  std::unique_ptr<bridge::Router> router;
  std::unique_ptr<WebShell> shell;

  std::unique_ptr<LaunchHandler> launches;
};

void on_launch(Host& host, const std::vector<std::string>& arguments) {
  if (host.launches) host.launches->on_launch(arguments);
}

void on_activate(GApplication*, gpointer data) { on_launch(*static_cast<Host*>(data), {}); }

void on_open(GApplication*, GFile** files, gint count, const gchar*, gpointer data) {
  std::vector<std::string> arguments;
  for (gint i = 0; i < count; ++i) {
    gchar* uri = g_file_get_uri(files[i]);
    if (uri != nullptr) arguments.emplace_back(uri);
    g_free(uri);
  }
  on_launch(*static_cast<Host*>(data), arguments);
}

std::string fallback_lock_path(const config::BuildConfig& config) {
  return std::string(g_get_user_runtime_dir()) + "/" + config.app_id + ".instance.lock";
}

// The setup step: runs once on the main thread before the event loop starts.
void setup(Host& host) {
  // Updater registration, the start-up watchdog (self_heal::arm), the tray
  // icon and menu, the timer ticker, the idle watcher and the deep-link
  // handler come first, in that order, as their features arrive.

  if (platform::AppWindow* main_window = host.shell->find("main")) host.shell->hide_on_close(*main_window);

  host.shell->create_window(host.app, popover_window_layout(host.config));

  // The default show/hide shortcut is registered last; its failure is ignored.
}

}  // namespace

int run_application(const config::BuildConfig& config, const assets::AssetTable& assets, int argc, char** argv) {
  Host host{config, assets};

  // 1. Facilities. Single instance comes first: a second launch must reach
  // the running process before this one builds anything. Shell open,
  // notifications, global shortcuts, launch at login and tray-relative
  // positioning follow with their features; deep links arrive through the
  // single-instance "open" handler; the opener is GIO.
  host.app = gtk_application_new(config.app_id.c_str(), G_APPLICATION_HANDLES_OPEN);
  if (host.app == nullptr) {
    std::fprintf(stderr, "velmora-time: invalid application identifier \"%s\"\n", config.app_id.c_str());
    return 1;
  }
  GApplication* application = G_APPLICATION(host.app);
  g_signal_connect(application, "activate", G_CALLBACK(on_activate), &host);
  g_signal_connect(application, "open", G_CALLBACK(on_open), &host);
  // A keychain prompt nobody answers must not leave the page waiting for ever.
  host.keychain = std::make_unique<SecretKeychain>(config.app_id, config.product_name,
                                                   std::chrono::seconds(config.keychain_answer_seconds));

  // 2. Managed state exists from here on (host.state).

  // 3. Host commands, then start the application.
  self_heal::register_commands(host.commands, host.state.frontend_health);
  keychain::register_commands(host.commands, *host.keychain, config.app_id);
  host.facilities = std::make_unique<bridge::Facilities>(config, host.opener);
  host.router = std::make_unique<bridge::Router>(host.commands, *host.facilities);

  GError* error = nullptr;
  if (!g_application_register(application, nullptr, &error)) {
    std::fprintf(stderr, "velmora-time: could not start: %s\n", error != nullptr ? error->message : "unknown error");
    g_clear_error(&error);
    g_object_unref(host.app);
    return 1;
  }
  if (g_application_get_is_remote(application)) {
    // Hands the arguments to the running instance, which shows its popover.
    int status = g_application_run(application, argc, argv);
    g_object_unref(host.app);
    return status;
  }
  // Without a session bus GApplication cannot see other instances at all.
  std::optional<FileInstanceLock> fallback_lock;
  if (g_application_get_dbus_connection(application) == nullptr) {
    fallback_lock.emplace(fallback_lock_path(config));
    switch (fallback_lock->try_acquire()) {
      case platform::InstanceLock::Outcome::acquired:
        break;
      case platform::InstanceLock::Outcome::held_elsewhere:
        std::fputs("velmora-time: already running (no session bus; the running instance holds the lock)\n", stderr);
        g_object_unref(host.app);
        return 0;
      case platform::InstanceLock::Outcome::unavailable:
        // Running unguarded beats not running at all.
        std::fprintf(stderr, "velmora-time: no session bus and no instance lock at %s; not guarding against a second instance\n",
                     fallback_lock_path(config).c_str());
        break;
    }
  }

  host.shell = std::make_unique<WebShell>(
      assets, assets::content_security_policy(config.service_base_url), host.opener,
      [&host](platform::AppWindow& window, std::string_view page_url, std::string_view message, bridge::Reply reply) {
        host.router->handle(window, page_url, message, reply);
      });
  host.shell->create_window(host.app, main_window_layout(config));
  // The tray slots its popover placement in here; sign-in its deep-link receiver.
  host.launches = std::make_unique<LaunchHandler>(*host.shell);

  // 4. The setup step.
  setup(host);

  // 5. The event loop. Hidden windows must not end the program: only the
  // tray's Quit does.
  g_application_hold(application);
  int status = g_application_run(application, argc, argv);
  host.shell.reset();
  g_object_unref(host.app);
  return status;
}

}  // namespace startup

int run(int argc, char** argv) {
  return startup::run_application(config::build_config(), assets::embedded_assets(), argc, argv);
}

}  // namespace orvane_desktop_lib
