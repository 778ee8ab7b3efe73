#include "lib/run.hpp"

#include "lib/assets/asset_table.hpp"
#include "lib/assets/csp.hpp"
#include "lib/auth_deeplink/auth_deeplink.hpp"
#include "lib/bridge/command_table.hpp"
#include "lib/bridge/facilities.hpp"
#include "lib/bridge/popover_event_gate.hpp"
#include "lib/bridge/router.hpp"
#include "lib/config/build_config.hpp"
#include "lib/device/device_info.hpp"
#include "lib/idle/idle_watcher.hpp"
#include "lib/keychain/keychain.hpp"
#include "lib/run/launch_handler.hpp"
#include "lib/run/managed_state.hpp"
#include "lib/run/window_layouts.hpp"
#include "lib/run/periodic_thread.hpp"
#include "lib/self_heal/frontend_health.hpp"
#include "lib/self_heal/watchdog.hpp"
#include "lib/shortcut/show_hide_shortcut.hpp"
#include "lib/timer/ticker.hpp"
#include "lib/timer/timer_commands.hpp"
#include "lib/tray/popover_presenter.hpp"
#include "lib/tray/tray_controller.hpp"
#include "lib/updater/install.hpp"
#include "lib/updater/update_facility.hpp"
#include "lib/updater/updater.hpp"
#include "lib/visibility/visibility_mode.hpp"
#include "platform/linux/curl_http.hpp"
#include "platform/linux/file_instance_lock.hpp"
#include "platform/linux/gio_opener.hpp"
#include "platform/linux/glib_scheduler.hpp"
#include "platform/linux/secret_keychain.hpp"
#include "platform/linux/sni_tray.hpp"
#include "platform/linux/steady_clock.hpp"
#include "platform/linux/system_idle_source.hpp"
#include "platform/linux/web_shell.hpp"
#include "platform/linux/x11_shortcut.hpp"
#include "platform/linux/xdg_autostart.hpp"

#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orvane_desktop_lib {

namespace startup {

namespace {

using platform::linux_desktop::FileInstanceLock;
using platform::linux_desktop::GioOpener;
using platform::linux_desktop::GlibScheduler;
using platform::linux_desktop::SecretKeychain;
using platform::linux_desktop::SniTray;
using platform::linux_desktop::SteadyClock;
using platform::linux_desktop::SystemIdleSource;
using platform::linux_desktop::WebShell;
using platform::linux_desktop::X11GlobalShortcut;
using platform::linux_desktop::XdgAutostart;

// Everything the running host owns; lives on run()'s stack until the loop ends.
struct Host {
  Host(const config::BuildConfig& build_config, const assets::AssetTable& asset_table)
      : config(build_config), assets(asset_table) {}

  const config::BuildConfig& config;
  const assets::AssetTable& assets;
  GtkApplication* app = nullptr;

  GioOpener opener;
  SteadyClock clock;
  GlibScheduler scheduler;
  std::unique_ptr<SecretKeychain> keychain;
  std::unique_ptr<XdgAutostart> autostart;
  platform::linux_desktop::CurlHttp http;
  std::unique_ptr<updater::Updater> updater;
  std::unique_ptr<updater::UpdateFacility> updates;
  ManagedState state;
  bridge::CommandTable commands;
  std::unique_ptr<bridge::Facilities> facilities;
  std::unique_ptr<bridge::Router> router;
  std::unique_ptr<WebShell> shell;
  // The tray's events pass through it, so they wait for the popover's page.
  std::unique_ptr<bridge::PopoverEventGate> popover_events;

  std::unique_ptr<LaunchHandler> launches;
  std::unique_ptr<tray::PopoverPresenter> popover;
  std::unique_ptr<SniTray> tray;
  std::unique_ptr<tray::TrayController> tray_controller;
  std::unique_ptr<X11GlobalShortcut> shortcut_facility;
  std::unique_ptr<shortcut::ShowHideShortcut> shortcut;
  SystemIdleSource idle_source;
  std::unique_ptr<idle::IdleWatcher> idle_watcher;
  // Sign-in's one-shot callback servers; they send to the windows, so they
  // stop before the shell goes.
  std::unique_ptr<auth_deeplink::LoopbackServers> loopback;
  // Declared last so they stop first: they read the state above.
  std::unique_ptr<PeriodicThread> ticker;
  std::unique_ptr<PeriodicThread> idle_thread;
};

std::string executable_path() {
  gchar* target = g_file_read_link("/proc/self/exe", nullptr);
  std::string path = target != nullptr ? target : "velmora-time";
  g_free(target);
  return path;
}

void quit(Host& host) { g_application_quit(G_APPLICATION(host.app)); }

void toggle_popover(Host& host) {
  if (host.popover) host.popover->toggle();
}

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

// The tray icon "main". Without a session bus there is nowhere to put it:
// the program still runs (second launches and the shortcut reach the
// popover) and set_visibility_mode says the icon is missing.
void build_tray(Host& host) {
  GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(host.app));
  if (bus == nullptr) {
    std::fputs("velmora-time: no session bus, so no tray icon\n", stderr);
    return;
  }
  auto tray = std::make_unique<SniTray>(bus, "main");
  if (auto failure = tray->start()) {
    std::fprintf(stderr, "velmora-time: no tray icon: %s\n", failure->c_str());
    return;
  }
  host.tray = std::move(tray);
  host.tray_controller = std::make_unique<tray::TrayController>(tray::TrayController::Parts{
      *host.tray, host.state.timer, *host.popover, *host.popover_events, host.opener, host.clock, host.scheduler, host.config,
      [&host] { quit(host); }});
  host.tray_controller->build();
  host.tray_controller->rebuild_menu();
}

// The setup step: runs once on the main thread before the event loop starts.
void setup(Host& host) {
  // This program has started, so the one it replaced is no longer needed.
  updater::remove_previous_program(host.updater->settings().executable_path);
  self_heal::arm(
      host.state.frontend_health,
      [&host] {
        self_heal::try_update(
            *host.updater,
            [&host] { return platform::linux_desktop::restart_process(host.updater->settings().executable_path); },
            self_heal::log_to_stderr);
      },
      self_heal::log_to_stderr);

  build_tray(host);

  host.ticker = timer::spawn_ticker(host.state.timer, [&host] {
    platform::linux_desktop::post_to_main([&host] {
      if (host.tray_controller) host.tray_controller->refresh();
    });
  });

  host.idle_watcher = std::make_unique<idle::IdleWatcher>(host.state.timer, host.state.idle, host.idle_source, *host.shell);
  host.idle_thread = idle::spawn(*host.idle_watcher);

  auth_deeplink::register_receiver(*host.launches, *host.shell);

  if (platform::AppWindow* main_window = host.shell->find("main")) host.shell->hide_on_close(*main_window);

  host.shell->create_window(host.app, popover_window_layout(host.config));

  // The web client replaces the default with the person's choice a moment
  // later; a default someone else holds is no reason not to start.
  host.shortcut_facility = std::make_unique<X11GlobalShortcut>();
  host.shortcut = std::make_unique<shortcut::ShowHideShortcut>(*host.shortcut_facility, [&host] { toggle_popover(host); });
  if (auto failure = host.shortcut->register_show_hide_shortcut(shortcut::kDefaultShortcut)) {
    std::fprintf(stderr, "velmora-time: the default shortcut %s is not available: %s\n", shortcut::kDefaultShortcut,
                 failure->c_str());
  }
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
  host.autostart = std::make_unique<XdgAutostart>(g_get_user_config_dir(), config.app_id, config.product_name,
                                                  executable_path());

  // 2. Managed state exists from here on (host.state).

  // 3. Host commands, then start the application. The tray, the popover and
  // the shortcut they act on are made by the setup step; until then the
  // commands find them missing.
  self_heal::register_commands(host.commands, host.state.frontend_health);
  keychain::register_commands(host.commands, *host.keychain, config.app_id);
  timer::register_commands(host.commands, host.state.timer, host.clock,
                           {[&host] {
                              if (!host.tray_controller) return;
                              host.tray_controller->refresh();
                              host.tray_controller->rebuild_menu();
                            },
                            [&host] {
                              if (host.tray_controller) host.tray_controller->rebuild_menu();
                            }});
  idle::register_commands(host.commands, host.state.idle);
  shortcut::register_commands(host.commands, [&host] { return host.shortcut.get(); });
  visibility::register_commands(
      host.commands, [&host]() -> platform::Tray* { return host.tray.get(); },
      [&host]() -> platform::WindowShell* { return host.shell.get(); });
  device::register_commands(host.commands, device::system_sources());
  host.loopback = std::make_unique<auth_deeplink::LoopbackServers>([&host](const auth_deeplink::SignInCallback& callback) {
    if (host.shell) auth_deeplink::emit_callback(*host.shell, callback);
  });
  auth_deeplink::register_commands(host.commands, *host.loopback);
  // The updater, registered before the setup step arms the watchdog that uses it.
  host.updater = std::make_unique<updater::Updater>(
      updater::UpdaterSettings{config.update_endpoint, config.update_public_key, config.version, executable_path()},
      host.http);
  host.updates = std::make_unique<updater::UpdateFacility>(updater::UpdateFacility::Parts{
      *host.updater,
      [](updater::UpdateFacility::Task task) { std::thread(std::move(task)).detach(); },
      [](updater::UpdateFacility::Task task) { platform::linux_desktop::post_to_main(std::move(task)); },
      [&host](nlohmann::json payload) {
        if (host.shell) host.shell->emit_to_all(updater::kProgressEvent, std::move(payload));
      },
      [&host] { return platform::linux_desktop::restart_process(host.updater->settings().executable_path); }});
  host.facilities =
      std::make_unique<bridge::Facilities>(config, host.opener, host.autostart.get(), host.updates.get());
  host.router = std::make_unique<bridge::Router>(
      host.commands, *host.facilities, [&host](std::string_view window, const std::string& event, bool listening) {
        if (host.popover_events) host.popover_events->listening(window, event, listening);
      });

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
  host.popover_events = std::make_unique<bridge::PopoverEventGate>(*host.shell);
  host.shell->on_page_started([&host](std::string_view window) {
    if (host.popover_events) host.popover_events->page_started(window);
  });
  host.shell->create_window(host.app, main_window_layout(config));
  host.popover = std::make_unique<tray::PopoverPresenter>(*host.shell);
  host.launches = std::make_unique<LaunchHandler>(*host.shell);
  host.launches->set_popover_placer([&host](platform::AppWindow& popover) { host.popover->position_once(popover); });

  // 4. The setup step.
  setup(host);

  // 5. The event loop. Hidden windows must not end the program: only the
  // tray's Quit does.
  g_application_hold(application);
  int status = g_application_run(application, argc, argv);
  host.idle_thread.reset();
  host.ticker.reset();
  host.shortcut.reset();
  host.shortcut_facility.reset();
  host.tray_controller.reset();
  host.tray.reset();
  host.loopback.reset();
  host.popover_events.reset();
  host.shell.reset();
  g_object_unref(host.app);
  return status;
}

}  // namespace startup

int run(int argc, char** argv) {
  return startup::run_application(config::build_config(), assets::embedded_assets(), argc, argv);
}

}  // namespace orvane_desktop_lib
