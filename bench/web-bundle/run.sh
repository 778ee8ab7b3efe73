#!/usr/bin/env bash
# Web bundle budget: gzip sizes of what the desktop compact view ("/track")
# and the browser's "/day" and "/week" load before the first interaction, and the
# largest lazily loaded chunk. Builds the client first unless --no-build.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
web="$root/web"

if [ "${1:-}" != "--no-build" ]; then
  (cd "$web" && npx vite build --logLevel warn)
fi

node "$here/measure.mjs" "$web/dist" "$root/bench/results/web-bundle.json"
