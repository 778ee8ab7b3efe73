#!/usr/bin/env bash
# Start-up cost of the desktop companion against the engine's own floor.
#
# For our host (build/host/velmora-time, embedding web/dist), as medians of
# RUNS runs: exec -> both windows exist (as X windows of the process), exec ->
# the client's frontend_ready (the host notes the first one on stderr), and the
# PSS of the host plus its WebKit processes once both windows have loaded.
# For the floor, Debian's MiniBrowser loads the same client over loopback HTTP:
# exec -> the page's last request (the client has run and fetched what it
# needs), and its PSS with that one window loaded.
#
#   bench/host-startup/run.sh            (RUNS=5 by default)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
if [ -z "${VELMORA_SESSION_DIR:-}" ]; then
  exec "$root/scripts/desktop-session.sh" "$0" "$@"
fi
# shellcheck source=../lib/pss.sh
source "$root/bench/lib/pss.sh"

runs="${RUNS:-5}"
host="${BUILD_DIR:-$root/build}/host/velmora-time"
dist="$root/web/dist"
minibrowser=/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser
settle="${SETTLE_SECONDS:-3}"
work="$(mktemp -d -t velmora-bench.XXXXXX)"
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

now_ms() { date +%s%3N; }

wait_until() { # wait_until SECONDS COMMAND...
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.005
  done
}

windows_of() { xdotool search --pid "$1" 2>/dev/null | wc -l; }
has_two_windows() { [ "$(windows_of "$1")" -ge 2 ]; }

stop() { kill "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; }

host_windows=(); host_ready=(); host_pss=()
for i in $(seq "$runs"); do
  log="$work/host-$i.log"
  start=$(now_ms)
  "$host" 2> >(while IFS= read -r line; do echo "$(now_ms) $line"; done >"$log") &
  pid=$!
  wait_until 30 has_two_windows "$pid" || { echo "host: windows did not appear" >&2; exit 1; }
  host_windows+=($(($(now_ms) - start)))
  wait_until 30 grep -q "reported ready" "$log" || { echo "host: no frontend_ready" >&2; cat "$log" >&2; exit 1; }
  ready_at=$(grep "reported ready" "$log" | head -n1 | cut -d' ' -f1)
  host_ready+=($((ready_at - start)))
  sleep "$settle"
  host_pss+=("$(pss_tree "$pid")")
  stop "$pid"
done

port=$((20000 + RANDOM % 20000))
node "$root/bench/lib/static-server.mjs" "$dist" "$port" >"$work/requests.log" &
wait_until 10 curl -fsS -o /dev/null "http://127.0.0.1:$port/app.html" 2>/dev/null
floor_load=(); floor_pss=()
for i in $(seq "$runs"); do
  start=$(now_ms)
  "$minibrowser" "http://127.0.0.1:$port/app.html" >/dev/null 2>&1 &
  pid=$!
  # The page has finished asking once it has been quiet for a while.
  last_request() { awk -v s="$start" '$1 >= s { t = $1 } END { printf "%.0f\n", t }' "$work/requests.log"; }
  has_request() { [ "$(last_request)" != 0 ]; }
  wait_until 30 has_request || { echo "floor: MiniBrowser made no request" >&2; exit 1; }
  while :; do
    last=$(last_request)
    [ $(($(now_ms) - last)) -ge $((settle * 1000)) ] && break
    sleep 0.1
  done
  floor_load+=($((last - start)))
  floor_pss+=("$(pss_tree "$pid")")
  stop "$pid"
done
[ -n "${BENCH_VERBOSE:-}" ] && cat "$work/requests.log"

hw=$(median "${host_windows[@]}"); hr=$(median "${host_ready[@]}"); hp=$(median "${host_pss[@]}")
fl=$(median "${floor_load[@]}"); fp=$(median "${floor_pss[@]}")
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "runs: $runs (medians)"
echo "host: exec -> both windows created      ${hw} ms"
echo "host: exec -> frontend_ready            ${hr} ms   ($(ratio "$hr" "$fl")x the floor's page load; goal <= 1.20x)"
echo "host: PSS, both windows loaded          $((hp / 1024)) MiB ($(ratio "$hp" "$fp")x the floor's one window; goal <= 1.15x)"
echo "floor (MiniBrowser): exec -> page load  ${fl} ms"
echo "floor (MiniBrowser): PSS, one window    $((fp / 1024)) MiB"
