/*
 * Turns accelerators into passive key grabs on the X root window and routes matching key events
 * back to their handlers. register_shortcut resolves the key name to a keycode, grabs it under
 * four lock variants inside one error trap, and installs the root-window filter on its first
 * success. The filter hands key presses and releases to dispatch, which strips the lock bits and
 * runs the first grab whose keycode and modifiers match exactly.
 */
#include "platform/linux/x11_shortcut.hpp"

#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <array>

namespace orvane_desktop_lib::platform::linux_desktop {

namespace {

Display* xdisplay(GdkDisplay* display) { return GDK_DISPLAY_XDISPLAY(display); }

// The modifier bit NumLock sits on (usually Mod2).
unsigned num_lock_mask(Display* display) {
  // Scans the eight modifier rows, each of max_keypermod keycodes, for NumLock's keycode: a match
  // in row 4 gives 1 << 4, which is Mod2Mask. When NumLock has no keycode, sits on no modifier, or
  // the map cannot be read, the result falls back to Mod2Mask.
  unsigned mask = 0;
  KeyCode num_lock = XKeysymToKeycode(display, XK_Num_Lock);
  XModifierKeymap* map = XGetModifierMapping(display);
  if (map == nullptr) return Mod2Mask;
  for (int modifier = 0; modifier < 8; ++modifier) {
    for (int index = 0; index < map->max_keypermod; ++index) {
      if (num_lock != 0 && map->modifiermap[modifier * map->max_keypermod + index] == num_lock) mask = 1U << modifier;
    }
  }
  XFreeModifiermap(map);
  return mask != 0 ? mask : Mod2Mask;
}

// Example: kControl | kAlt (6) becomes ControlMask | Mod1Mask, and bits other than the four are
// dropped.
unsigned x_modifiers(unsigned modifiers) {
  unsigned mask = 0;
  if ((modifiers & kShift) != 0) mask |= ShiftMask;
  if ((modifiers & kControl) != 0) mask |= ControlMask;
  if ((modifiers & kAlt) != 0) mask |= Mod1Mask;
  if ((modifiers & kSuper) != 0) mask |= Mod4Mask;
  return mask;
}

// Returning GDK_FILTER_REMOVE for a handled key keeps GDK from processing it further, and every
// other event goes on unchanged.
GdkFilterReturn filter(GdkXEvent* native, GdkEvent*, gpointer data) {
  auto* event = static_cast<XEvent*>(native);
  if (event->type != KeyPress && event->type != KeyRelease) return GDK_FILTER_CONTINUE;
  bool handled = static_cast<X11GlobalShortcut*>(data)->dispatch(event->type, event->xkey.keycode, event->xkey.state);
  return handled ? GDK_FILTER_REMOVE : GDK_FILTER_CONTINUE;
}

}  // namespace

// On a non-X11 display display_ stays null, so register_shortcut fails with a text and
// unregister_all does nothing.
X11GlobalShortcut::X11GlobalShortcut() {
  GdkDisplay* display = gdk_display_get_default();
  if (display != nullptr && GDK_IS_X11_DISPLAY(display)) {
    display_ = display;
    num_lock_ = num_lock_mask(xdisplay(display));
  }
}

X11GlobalShortcut::~X11GlobalShortcut() {
  unregister_all();
  // The filter holds this pointer, so it must be removed before the object goes away.
  if (filtering_) gdk_window_remove_filter(gdk_get_default_root_window(), filter, this);
}

unsigned X11GlobalShortcut::lock_masks_union() const { return LockMask | num_lock_; }

Failure X11GlobalShortcut::register_shortcut(const Accelerator& accelerator, std::function<void(KeyState)> handler) {
  if (display_ == nullptr) return std::string("global shortcuts need an X11 display");
  Display* display = xdisplay(display_);
  KeySym keysym = XStringToKeysym(accelerator.key.c_str());
  KeyCode keycode = keysym != NoSymbol ? XKeysymToKeycode(display, keysym) : 0;
  if (keycode == 0) return "the key \"" + accelerator.key + "\" is not on this keyboard";

  Grab grab{keycode, x_modifiers(accelerator.modifiers), std::move(handler)};
  // Example: Control+t with NumLock on Mod2 grabs Control, Control|Lock, Control|Mod2 and
  // Control|Lock|Mod2.
  const std::array<unsigned, 4> variants{0U, LockMask, num_lock_, LockMask | num_lock_};
  Window root = DefaultRootWindow(display);
  gdk_x11_display_error_trap_push(display_);
  for (unsigned variant : variants) {
    XGrabKey(display, keycode, grab.modifiers | variant, root, False, GrabModeAsync, GrabModeAsync);
  }
  // Pops after a sync, so a refused grab is reported here and not later.
  int error = gdk_x11_display_error_trap_pop(display_);
  if (error != 0) {
    // Some of the four grabs may have succeeded before the error, so all four are released.
    ungrab(grab);
    if (error == BadAccess) return std::string("the shortcut is already in use by another program");
    return "the shortcut could not be registered (X error " + std::to_string(error) + ")";
  }
  if (!filtering_) {
    gdk_window_add_filter(gdk_get_default_root_window(), filter, this);
    filtering_ = true;
  }
  grabs_.push_back(std::move(grab));
  return std::nullopt;
}

void X11GlobalShortcut::ungrab(const Grab& grab) {
  Display* display = xdisplay(display_);
  const std::array<unsigned, 4> variants{0U, LockMask, num_lock_, LockMask | num_lock_};
  gdk_x11_display_error_trap_push(display_);
  for (unsigned variant : variants) XUngrabKey(display, static_cast<int>(grab.keycode), grab.modifiers | variant, DefaultRootWindow(display));
  // Errors are ignored, since a variant that was never grabbed may fail to ungrab.
  gdk_x11_display_error_trap_pop_ignored(display_);
}

Failure X11GlobalShortcut::unregister_all() {
  if (display_ == nullptr) return std::nullopt;
  for (const auto& grab : grabs_) ungrab(grab);
  grabs_.clear();
  return std::nullopt;
}

bool X11GlobalShortcut::dispatch(int type, unsigned keycode, unsigned state) {
  // Keeps only Shift, Control, Mod1 and Mod4 once CapsLock and NumLock are removed. For example, a
  // press with Control|Mod2|Button1Mask gives ControlMask, which matches a Control grab. When two
  // grabs share a combination, the first one wins.
  unsigned relevant = state & ~lock_masks_union() & (ShiftMask | ControlMask | Mod1Mask | Mod4Mask);
  for (const auto& grab : grabs_) {
    if (grab.keycode != keycode || grab.modifiers != relevant) continue;
    // Copy: the handler may change the registrations.
    auto handler = grab.handler;
    handler(type == KeyPress ? KeyState::pressed : KeyState::released);
    return true;
  }
  return false;
}

}  // namespace orvane_desktop_lib::platform::linux_desktop
