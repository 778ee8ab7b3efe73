/*
 * Hosts the app's windows: GTK windows holding WebKit views that share one web context with the
 * app scheme registered on it. WebShell owns that context and the windows. The scheme handler
 * serves pages from the asset table with the content-security policy attached. Each WebWindow
 * injects the bridge script, passes page messages and a one-shot reply callback to the shell's
 * message sink, and filters navigation. Events from any thread are queued onto the main loop and
 * evaluated in each window the target matches.
 */
#include "platform/linux/web_shell.hpp"

#include "lib/bridge/event_script.hpp"
#include "lib/bridge/origin.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <utility>

namespace orvane_desktop_lib::platform::linux_desktop {

namespace {

// A plain static_cast between GObject pointer types, without the runtime type check of GTK's cast
// macros.
template <typename T>
T* as(gpointer object) {
  return static_cast<T*>(object);
}

GtkWindow* gtk_window(GtkWidget* widget) { return as<GtkWindow>(widget); }
GtkWidget* widget_of(WebKitWebView* view) { return as<GtkWidget>(view); }

// The answer channel of one bridge call; answers at most once.
struct ReplyHandle {
  // Both references are taken in the constructor and dropped in the destructor. The reply
  // therefore stays usable as long as any copy of the callback from reply_to lives.
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  bool answered = false;

  ReplyHandle(WebKitScriptMessageReply* r, JSCContext* c)
      : reply(webkit_script_message_reply_ref(r)), context(as<JSCContext>(g_object_ref(c))) {}
  ~ReplyHandle() {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }
  ReplyHandle(const ReplyHandle&) = delete;
  ReplyHandle& operator=(const ReplyHandle&) = delete;
};

bridge::Reply reply_to(WebKitScriptMessageReply* reply, JSCContext* context) {
  // Shared, so all copies of the callback see one answered flag. The first call answers and any
  // later call returns at once.
  auto handle = std::make_shared<ReplyHandle>(reply, context);
  return [handle](bridge::CommandResult result) {
    if (handle->answered) return;
    handle->answered = true;
    // An error result answers with its text as an error message and sends no value.
    if (auto* error = std::get_if<bridge::CommandError>(&result)) {
      webkit_script_message_reply_return_error_message(handle->reply, error->text.c_str());
      return;
    }
    // Serialised compactly (indent -1), with invalid UTF-8 replaced instead of throwing. It is
    // then parsed back into a value in the page's own JS context.
    std::string text = std::get<nlohmann::json>(result).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    JSCValue* value = jsc_value_new_from_json(handle->context, text.c_str());
    webkit_script_message_reply_return_value(handle->reply, value);
    g_object_unref(value);
  };
}

void serve_not_found(WebKitURISchemeRequest* request, const std::string& policy) {
  static constexpr char body[] = "Not found";
  // sizeof body - 1 leaves out the terminating NUL, so 9 bytes are sent.
  GInputStream* stream = g_memory_input_stream_new_from_data(body, sizeof body - 1, nullptr);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, sizeof body - 1);
  webkit_uri_scheme_response_set_status(response, 404, "Not Found");
  webkit_uri_scheme_response_set_content_type(response, "text/plain");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_set_content_type(headers, "text/plain", nullptr);
  // The 404 carries the same policy header as served assets.
  soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

}  // namespace

// One app window: GTK window, web view and the view's own content manager
// (its own, so a bridge message tells which window sent it).
class WebWindow final : public AppWindow {
 public:
  WebWindow(WebShell& shell, std::string label) : shell_(shell), label_(std::move(label)) {}
  ~WebWindow() override {
    if (manager_ != nullptr) g_object_unref(manager_);
  }
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  std::string_view label() const override { return label_; }
  bool is_visible() const override { return gtk_widget_get_visible(window_) != FALSE; }
  void show() override { gtk_widget_show_all(window_); }
  void hide() override { gtk_widget_hide(window_); }
  void focus() override { gtk_window_present(gtk_window(window_)); }
  void set_title(const std::string& title) override { gtk_window_set_title(gtk_window(window_), title.c_str()); }

  Failure start_dragging() override {
    if (!is_visible()) return std::string("the window is not shown");
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(window_));
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer == nullptr) return std::string("no pointer to drag the window with");
    gint x = 0;
    gint y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    // The pointer's root position stands in for the press point. gtk_get_current_event_time gives
    // 0 when no event is being handled.
    gtk_window_begin_move_drag(gtk_window(window_), GDK_BUTTON_PRIMARY, x, y, gtk_get_current_event_time());
    return std::nullopt;
  }

  // The task-bar and pager hints always move together, as in build.
  void set_listed_in_task_list(bool listed) override {
    gtk_window_set_skip_taskbar_hint(gtk_window(window_), listed ? FALSE : TRUE);
    gtk_window_set_skip_pager_hint(gtk_window(window_), listed ? FALSE : TRUE);
  }

  // Returns device pixels. Frame extents include the window manager's decorations; a frame of 1×1
  // or less means no real frame yet, so the client size is used. For example, 400×300 logical at
  // scale 2 reports 800×600.
  std::pair<int, int> outer_size() const override {
    int scale = gtk_widget_get_scale_factor(window_);
    GdkWindow* native = gtk_widget_get_window(window_);
    if (native != nullptr) {
      GdkRectangle frame{};
      gdk_window_get_frame_extents(native, &frame);
      if (frame.width > 1 && frame.height > 1) return {frame.width * scale, frame.height * scale};
    }
    int width = 0;
    int height = 0;
    gtk_window_get_size(gtk_window(window_), &width, &height);
    return {width * scale, height * scale};
  }

  // x and y are device pixels, converted to logical ones by integer division. At scale 2, 801
  // becomes 400.
  void move_to(int x, int y) override {
    int scale = gtk_widget_get_scale_factor(window_);
    gtk_window_move(gtk_window(window_), x / scale, y / scale);
  }

  // Empty while nothing has loaded.
  std::string page_url() const {
    const gchar* uri = webkit_web_view_get_uri(view_);
    return uri != nullptr ? uri : "";
  }

  void build(GtkApplication* app, const startup::WindowLayout& layout, WebKitWebContext* context,
             WebKitWebView* related, const std::string& bridge_source) {
    // Order matters here. The content manager, with its script and message handler, must exist
    // before the view is created with it. The load comes last, so the first page already gets the
    // script at document start.
    manager_ = webkit_user_content_manager_new();
    // The bridge script goes only into top frames whose URL matches the app pattern, not into
    // other pages the view may load.
    const gchar* allow_list[] = {bridge::kAppUrlPattern, nullptr};
    WebKitUserScript* script =
        webkit_user_script_new(bridge_source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
    webkit_user_content_manager_add_script(manager_, script);
    webkit_user_script_unref(script);
    // The signal detail selects only messages sent to the handler named velmora. Registering it
    // with reply lets on_message answer later through the callback.
    g_signal_connect(manager_, "script-message-with-reply-received::velmora", G_CALLBACK(on_message), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager_, "velmora", nullptr);

    // A related view shares the first view's web process; it does not
    // inherit the content manager, so each gets its own explicitly.
    GObject* view_object =
        related != nullptr
            ? as<GObject>(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "user-content-manager",
                                       manager_, nullptr))
            : as<GObject>(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                       manager_, nullptr));
    view_ = as<WebKitWebView>(view_object);
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    // Developer tools and script-opened windows are turned off; on_create also refuses every new
    // view.
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = gtk_window(window_);
    gtk_window_set_title(window, layout.title.c_str());
    gtk_window_set_role(window, layout.label.c_str());
    gtk_window_set_decorated(window, layout.decorated ? TRUE : FALSE);
    gtk_window_set_keep_above(window, layout.always_on_top ? TRUE : FALSE);
    gtk_window_set_skip_taskbar_hint(window, layout.skip_taskbar ? TRUE : FALSE);
    gtk_window_set_skip_pager_hint(window, layout.skip_taskbar ? TRUE : FALSE);
    // A resizable window only gets a default size. A fixed one gets a size request and is locked
    // at that size.
    if (layout.resizable) {
      gtk_window_set_default_size(window, layout.size.width, layout.size.height);
    } else {
      gtk_widget_set_size_request(window_, layout.size.width, layout.size.height);
      gtk_window_set_resizable(window, FALSE);
    }
    if (layout.min_size) {
      GdkGeometry hints{};
      hints.min_width = layout.min_size->width;
      hints.min_height = layout.min_size->height;
      gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    gtk_container_add(as<GtkContainer>(window_), widget_of(view_));
    gtk_widget_show(widget_of(view_));
    gtk_application_add_window(app, window);
    // Realized but not mapped: the window exists for the display server from
    // the start and shows without delay later.
    gtk_widget_realize(window_);
    // The entry URL is on the app scheme, so on_app_request serves it.
    webkit_web_view_load_uri(view_, std::string(bridge::kAppEntryUrl).c_str());
  }

  // Closing then only hides the window, because on_delete returns TRUE and stops the default
  // destroy.
  void hide_on_close() { g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this); }

  void deliver_event(EventTarget target, const std::string& script) {
    // bridge::delivers_event decides from the target, this window's label and its current URL. The
    // script runs without waiting for a result.
    if (!bridge::delivers_event(target, label_, page_url())) return;
    webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  }

  WebKitWebView* view() const { return view_; }

 private:
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                             gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    gchar* json = jsc_value_to_json(value, 0);
    std::string message = json != nullptr ? json : "";
    g_free(json);
    // message is the page's value as JSON text, or empty when it cannot be converted. TRUE marks
    // the message as handled here.
    self->shell_.on_message_(*self, self->page_url(), message, reply_to(reply, jsc_value_get_context(value)));
    return TRUE;
  }

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data) {
    // Response decisions and other types return FALSE, leaving them to WebKit's default handling.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      return FALSE;
    }
    auto* self = static_cast<WebWindow*>(data);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(as<WebKitNavigationPolicyDecision>(decision));
    const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    std::string url = uri != nullptr ? uri : "";
    auto verdict = bridge::decide_navigation(url);
    // New windows are never opened inside the program, even on its own origin.
    if (verdict == bridge::NavigationDecision::load_in_window && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
      webkit_policy_decision_use(decision);
      return TRUE;
    }
    // Everything not loaded here is refused. Links meant for outside go to the system opener, and
    // a failure there is only logged.
    webkit_policy_decision_ignore(decision);
    if (verdict == bridge::NavigationDecision::open_externally) {
      if (auto failure = self->shell_.opener_.open_url(url)) {
        std::fprintf(stderr, "velmora-time: could not open a link with the system: %s\n", failure->c_str());
      }
    }
    return TRUE;
  }

  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<WebWindow*>(data);
    // Only the start of a load is reported, with this window's label.
    if (event == WEBKIT_LOAD_STARTED && self->shell_.on_page_started_) self->shell_.on_page_started_(self->label_);
  }

  // Returning null refuses every request for a new web view.
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

  static gboolean on_delete(GtkWidget* widget, GdkEvent*, gpointer) {
    gtk_widget_hide(widget);
    return TRUE;
  }

  WebShell& shell_;
  std::string label_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitUserContentManager* manager_ = nullptr;
};

namespace {

// Points into WebShell's own members, so it is valid only while the WebShell lives.
struct SchemeData {
  const assets::AssetTable* assets;
  const std::string* policy;
};

void on_app_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto* scheme = static_cast<const SchemeData*>(data);
  const gchar* uri = webkit_uri_scheme_request_get_uri(request);
  const gchar* path = webkit_uri_scheme_request_get_path(request);
  std::optional<assets::Asset> asset;
  // Paths are looked up only for requests on the embedded origin. Anything else, or an unknown
  // path, gets the 404.
  if (uri != nullptr && path != nullptr && bridge::is_embedded_origin(uri)) asset = scheme->assets->find(path);
  if (!asset) return serve_not_found(request, *scheme->policy);

  auto size = static_cast<gint64>(asset->bytes.size());
  // The asset bytes move to the heap and the GBytes owns them. Its free function deletes the
  // string once the last reference goes, so the bytes are never copied.
  auto* bytes = new std::string(std::move(asset->bytes));
  GBytes* data_bytes = g_bytes_new_with_free_func(bytes->data(), bytes->size(),
                                                  [](gpointer owned) { delete static_cast<std::string*>(owned); }, bytes);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(data_bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, asset->content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // The response's MIME type does not show up as a header by itself; the
  // page's own fetches read it from there.
  soup_message_headers_set_content_type(headers, asset->content_type.c_str(), nullptr);
  soup_message_headers_append(headers, "Content-Security-Policy", scheme->policy->c_str());
  // nosniff holds the view to the declared content type.
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(data_bytes);
}

// One queued event: the shell, the target and the finished script. The idle source's destroy
// function frees it.
struct PendingEvent {
  WebShell* shell;
  EventTarget target;
  std::string script;
};

}  // namespace

WebShell::WebShell(const assets::AssetTable& assets, std::string content_security_policy, Opener& opener,
                   MessageSink on_message)
    : assets_(assets),
      content_security_policy_(std::move(content_security_policy)),
      opener_(opener),
      on_message_(std::move(on_message)) {
  context_ = webkit_web_context_new();
  // The document-viewer model keeps WebKit's caching to a minimum for pages served from memory.
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  std::string scheme(bridge::kAppScheme);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  // Registered as secure so its pages count as a secure context, and as CORS-enabled so pages can
  // fetch from it.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  // WebKit frees SchemeData through the destroy function when the context releases the scheme.
  auto* data = new SchemeData{&assets_, &content_security_policy_};
  webkit_web_context_register_uri_scheme(context_, scheme.c_str(), on_app_request, data,
                                         [](gpointer owned) { delete static_cast<SchemeData*>(owned); });
}

WebShell::~WebShell() {
  // The windows go first, each releasing its content manager, before the context they were built
  // on.
  windows_.clear();
  if (context_ != nullptr) g_object_unref(context_);
}

AppWindow& WebShell::create_window(GtkApplication* app, const startup::WindowLayout& layout) {
  auto window = std::make_unique<WebWindow>(*this, layout.label);
  // Every later window is related to the first one's view, so all windows share one web process.
  WebKitWebView* related = windows_.empty() ? nullptr : windows_.front()->view();
  window->build(app, layout, context_, related, std::string(bridge::bridge_script()));
  windows_.push_back(std::move(window));
  // windows_ holds unique_ptrs, so the returned reference stays valid as the list grows.
  return *windows_.back();
}

void WebShell::hide_on_close(AppWindow& window) {
  for (auto& candidate : windows_) {
    // A window this shell did not create is left alone.
    if (candidate.get() == &window) candidate->hide_on_close();
  }
}

AppWindow* WebShell::find(std::string_view label) {
  for (auto& window : windows_) {
    if (window->label() == label) return window.get();
  }
  return nullptr;
}

void WebShell::emit(EventTarget target, std::string event, nlohmann::json payload) {
  // The script is built on the caller's thread; only its evaluation moves to the main loop.
  auto* pending = new PendingEvent{this, target, bridge::event_script(event, payload)};
  // Events may come from any thread; the views live on the main thread.
  // Always queued: invoking directly would run on the caller's thread
  // whenever no loop owns the context (before start-up ends, after Quit).
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* event_data = static_cast<PendingEvent*>(data);
        // The shell must still be alive when the main loop runs this.
        event_data->shell->deliver(event_data->target, event_data->script);
        return G_SOURCE_REMOVE;
      },
      pending, [](gpointer data) { delete static_cast<PendingEvent*>(data); });
}

void WebShell::deliver(EventTarget target, const std::string& script) {
  // Each window filters by target itself, so one event can reach several windows.
  for (auto& window : windows_) window->deliver_event(target, script);
}

}  // namespace orvane_desktop_lib::platform::linux_desktop
