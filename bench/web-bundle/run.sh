#!/usr/bin/env bash
# Web bundle budget: gzip sizes of what the desktop compact view ("/track")
# and the browser's "/day" and "/week" load before the first interaction
# (with each page's own chunk, the Week view's among them), and the largest
# lazily loaded chunk; then the time from navigation to an interactive Week
# grid with a twelve-row week, against the local reference Service in
# Chromium (week-interactive.mjs).
#
#   bench/web-bundle/run.sh [--no-build]
# WEB_DIST chooses the client build (default web/dist, built first unless
# --no-build); BUILD_DIR the Service's build directory (default build).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
web="$root/web"
dist="${WEB_DIST:-$web/dist}"
build="${BUILD_DIR:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac

if [ "${1:-}" != "--no-build" ]; then
  (cd "$web" && npx vite build --logLevel warn --outDir "$dist" --emptyOutDir)
fi

status=0
node "$here/measure.mjs" "$dist" "$root/bench/results/web-bundle.json" || status=$?
node "$here/week-interactive.mjs" "$dist" "$build/service/velmora-service" "$root/bench/results/web-week.json" || status=$?
exit "$status"
