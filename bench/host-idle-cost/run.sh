#!/usr/bin/env bash
# What the desktop host costs while it only mirrors a running timer: CPU time
# (utime + stime of /proc/PID/stat) and wake-ups (voluntary and involuntary
# context switches summed over /proc/PID/task/*/status) of the host process
# over SECONDS seconds (default 60), with a timer recording and every window
# hidden. The fixture build's page starts the recording through the bridge
# (fixture_driver.py plays the test listener). Goal: at most 0.2 % of one
# core. WebKit's own processes are listed for reference, not counted.
#
#   bench/host-idle-cost/run.sh            (BUILD_DIR defaults to build)
#   RECORDING=0 bench/host-idle-cost/run.sh   the same without a running timer
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
if [ -z "${VELMORA_SESSION_DIR:-}" ]; then
  exec "$root/scripts/desktop-session.sh" "$0" "$@"
fi

seconds="${SECONDS_MEASURED:-60}"
settle="${SETTLE_SECONDS:-15}"
port="${VELMORA_FIXTURE_PORT:-47311}"
host="${BUILD_DIR:-$root/build}/host/tests/velmora-time-fixture"
[ -x "$host" ] || { echo "no fixture build at $host (build the host tests first)" >&2; exit 1; }
work="$(mktemp -d -t velmora-idle-cost.XXXXXX)"
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

wait_until() { # wait_until SECONDS COMMAND...
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

recording="${RECORDING:-1}"
/usr/bin/python3 "$here/fixture_driver.py" "$port" "$work/reports.jsonl" "$recording" &
wait_until 10 bash -c "exec 3<>/dev/tcp/127.0.0.1/$port" 2>/dev/null || { echo "driver did not listen" >&2; exit 1; }

NO_AT_BRIDGE=1 "$host" 2>"$work/host.log" &
pid=$!
started() { grep -q '"step": *"start-recording".*"ok": *true' "$work/reports.jsonl" 2>/dev/null; }
wait_until 30 started || { echo "the page did not report the recording" >&2; cat "$work/host.log" >&2; exit 1; }
sleep "$settle"

hz=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
per_thread() { # "tid name switches cpu-ns" per thread of PID (schedstat: exact run time)
  for t in /proc/"$1"/task/*; do
    [ -r "$t/status" ] || continue  # a thread that just ended
    printf '%s %s %s %s\n' "${t##*/}" "$(tr ' ' _ <"$t/comm" 2>/dev/null)" \
      "$(awk '/^(voluntary|nonvoluntary)_ctxt_switches/ {s += $2} END {print s + 0}' "$t/status")" \
      "$(awk '{print $1}' "$t/schedstat" 2>/dev/null)"
  done
}
children() { ps -o pid= --ppid "$1" 2>/dev/null | tr -d ' '; }

declare -A child_start
for c in $(children "$pid"); do child_start[$c]=$(cpu_ticks "$c"); done
ticks0=$(cpu_ticks "$pid"); per_thread "$pid" >"$work/threads0"
t0=$(date +%s%N)
sleep "$seconds"
ticks1=$(cpu_ticks "$pid"); per_thread "$pid" >"$work/threads1"
t1=$(date +%s%N)
kill -0 "$pid" || { echo "the host ended during the measurement" >&2; exit 1; }

elapsed_ms=$(( (t1 - t0) / 1000000 ))
cpu_ms=$(( (ticks1 - ticks0) * 1000 / hz ))
# Per thread, so threads that end or start meanwhile count only for the
# switches they made inside the window (as far as they can still be seen).
wakeups=$(awk 'NR == FNR {before[$1] = $3; next} {s += $3 - before[$1]} END {print s + 0}' "$work/threads0" "$work/threads1")
echo "host-idle-cost: ${elapsed_ms} ms measured, $([ "$recording" = 0 ] && echo "not recording" || echo recording), windows hidden"
awk -v c="$cpu_ms" -v e="$elapsed_ms" -v w="$wakeups" 'BEGIN {
  printf "host CPU: %d ms = %.3f %% of one core (goal <= 0.2 %%)\n", c, 100 * c / e
  printf "host wake-ups: %d = %.2f per second\n", w, w * 1000 / e
}'
echo "by thread (name (tid): wake-ups, CPU ms from schedstat):"
awk 'NR == FNR {before[$1] = $3; cpu[$1] = $4; next}
  {d = $3 - before[$1]; c = ($4 - cpu[$1]) / 1e6; if (d > 0 || c > 0) printf "  %s (%s): %d, %.1f\n", $2, $1, d, c}' \
  "$work/threads0" "$work/threads1"
for c in "${!child_start[@]}"; do
  [ -r "/proc/$c/stat" ] || continue
  name=$(cat "/proc/$c/comm")
  echo "for reference, $name (not the host): $(( ($(cpu_ticks "$c") - child_start[$c]) * 1000 / hz )) ms CPU"
done
