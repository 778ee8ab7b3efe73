#!/usr/bin/env bash
# `make run`: starts the reference Service (when built) with a demo workspace
# and the desktop companion configured for it. Without a display, the
# companion runs on a virtual one with a private session bus and keyring.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
service="$build/service/velmora-service"
host="$build/host/velmora-time"
listen="127.0.0.1:8787"

service_pid=""
cleanup() { [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null || true; }
trap cleanup EXIT INT TERM

if [ -x "$service" ]; then
  "$service" --listen "$listen" --web-root "$root/web/dist" --demo --dev-sign-in &
  service_pid=$!
  deadline=$((SECONDS + 20))
  until curl -fsS -o /dev/null "http://$listen/api/auth/availability"; do
    kill -0 "$service_pid" 2>/dev/null || { echo "run: the Service exited during start-up" >&2; exit 1; }
    [ $SECONDS -lt $deadline ] || { echo "run: the Service did not answer within 20 s" >&2; exit 1; }
    sleep 0.2
  done
  echo "run: the full web application is at http://$listen/"
fi

# The browser hands sign-in links back through the desktop entry, so it is
# (re)installed first: on the person's desktop, or inside the virtual
# session's private home.
install_entry="$root/scripts/install-desktop-entry.sh"
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  "$install_entry" "$host"
  "$host"
else
  "$root/scripts/desktop-session.sh" --keep-display --home "$build/run-home" \
    bash -c '"$1" "$2" && exec "$2"' install-and-run "$install_entry" "$host"
fi
