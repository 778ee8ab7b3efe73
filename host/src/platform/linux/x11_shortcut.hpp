#pragma once

#include "platform/platform.hpp"

#include <functional>
#include <vector>

typedef struct _GdkDisplay GdkDisplay;

namespace orvane_desktop_lib::platform::linux_desktop {

// Global shortcuts as passive key grabs on the X root window, through GDK's
// own display connection so presses arrive on the main loop. Each grab is
// made for every combination of CapsLock and NumLock, which would otherwise
// make the shortcut fail while either is on. Another client's grab of the
// same keys shows as BadAccess, only after a round trip: GDK's error trap
// syncs and reports it. Needs an X11 display (also XWayland-less sessions
// fail plainly). Main thread only.
class X11GlobalShortcut final : public GlobalShortcut {
 public:
  X11GlobalShortcut();
  ~X11GlobalShortcut() override;
  X11GlobalShortcut(const X11GlobalShortcut&) = delete;
  X11GlobalShortcut& operator=(const X11GlobalShortcut&) = delete;

  Failure register_shortcut(const Accelerator& accelerator, std::function<void(KeyState)> handler) override;
  Failure unregister_all() override;

  // For the event filter.
  bool dispatch(int type, unsigned keycode, unsigned state);

 private:
  struct Grab {
    unsigned keycode;
    unsigned modifiers;
    std::function<void(KeyState)> handler;
  };
  void ungrab(const Grab& grab);
  unsigned lock_masks_union() const;

  GdkDisplay* display_ = nullptr;
  unsigned num_lock_ = 0;
  bool filtering_ = false;
  std::vector<Grab> grabs_;
};

}  // namespace orvane_desktop_lib::platform::linux_desktop
