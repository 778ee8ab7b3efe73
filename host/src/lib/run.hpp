#pragma once

namespace orvane_desktop_lib {

// Brings the host up (single instance, state, commands, windows) and runs its
// event loop; returns the process's exit status once the loop ends. A second
// launch hands its arguments to the running process and returns 0 at once.
int run(int argc, char** argv);

}  // namespace orvane_desktop_lib
