#!/usr/bin/env bash
# Runs a command inside a private desktop session: a virtual display (unless
# one is given and usable), a private session bus and an unlocked keyring.
# Everything the session writes (keyrings, autostart entries, caches) goes to
# a temporary home so the person's own desktop is never touched.
#
#   scripts/desktop-session.sh [--keep-display] [--home DIR] COMMAND [ARG...]
#
# --keep-display uses $DISPLAY when it answers (for `make run` on a desktop).
# --home DIR keeps the session's home (keyring, web storage) in DIR across runs.
set -euo pipefail

keep_display=0
home_dir=""
while [ $# -gt 0 ]; do
  case "$1" in
    --keep-display) keep_display=1; shift ;;
    --home) home_dir="$2"; shift 2 ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: $0 [--keep-display] [--home DIR] COMMAND [ARG...]" >&2; exit 2; }

session_dir="$(mktemp -d -t velmora-session.XXXXXX)"
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$session_dir"
}
trap cleanup EXIT

wait_for() { # wait_for SECONDS COMMAND...: polls until COMMAND succeeds
  local deadline=$((SECONDS + $1)); shift
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

if [ $keep_display -eq 1 ] && [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  :
else
  display=""
  for n in $(seq 90 190); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
  done
  [ -n "$display" ] || { echo "desktop-session: no free display number" >&2; exit 1; }
  Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >"$session_dir/xvfb.log" 2>&1 &
  xvfb_pid=$!
  export DISPLAY="$display"
  if ! wait_for 20 xdpyinfo; then
    echo "desktop-session: Xvfb did not start on $display" >&2
    cat "$session_dir/xvfb.log" >&2
    exit 1
  fi
  [ $keep_display -eq 1 ] && echo "desktop-session: no usable display, started a virtual one on $DISPLAY"
fi

export HOME="${home_dir:-$session_dir/home}"
mkdir -p "$HOME"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
export XDG_CACHE_HOME="$HOME/.cache" XDG_STATE_HOME="$HOME/.local/state"
export XDG_RUNTIME_DIR="$session_dir/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
export VELMORA_SESSION_DIR="$session_dir"

# Inside the private bus: unlock a fresh login keyring, start its Secret
# Service, then run the command. Only the daemon's stdout is evaluated.
dbus-run-session -- bash -c '
  set -euo pipefail
  printf %s "velmora-test-session" | gnome-keyring-daemon --unlock >/dev/null 2>&1
  eval "$(gnome-keyring-daemon --start --components=secrets 2>/dev/null)"
  export GNOME_KEYRING_CONTROL SSH_AUTH_SOCK 2>/dev/null || true
  exec "$@"
' velmora-session "$@"
