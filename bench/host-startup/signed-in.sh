#!/usr/bin/env bash
# The signed-in companion with a running timer: start-up to the Track view
# showing that timer, and memory over a long-running timer.
#
# Programs: velmora-time-signin (the shipped program and web client, pointed
# at a Service on 127.0.0.1:47312; built with the host tests) and
# velmora-service --demo on a fresh database, both from BUILD_DIR.
#
# Once: the demo member signs in the way a person does (the popover's
# sign-in button, the Service's development sign-in page playing the browser,
# the "velmoratime:" link handed back through the desktop entry), and a timer
# is started on the Service from the member's first favourite.
#
# Start-up, as the median of RUNS cold starts of the signed-in program:
# exec -> the tray title shows the running timer. That is the moment the
# client has restored the session from the keyring, loaded the Track view,
# found the running timer and told the host (timer_set_recording); the host's
# tray item then announces its new title on the session bus. dbus-monitor
# timestamps that signal (XAyatanaNewLabel); nothing polls the program.
#
# Memory: the last start stays up with the popover showing the running timer
# (animated clock and all) for SOAK_MINUTES (10), after SETTLE_SECONDS (30)
# for its first paint; the PSS of the host and its WebKit processes
# (bench/lib/pss.sh) is sampled every SAMPLE_SECONDS (30).
# Printed: the first and last sample, the range, and the growth from the
# median of the first three samples to the median of the last three, against
# the noise: the spread (max - min) of the first three minutes' samples, or 2%
# of the start, whichever is larger.
#
#   bench/host-startup/signed-in.sh      (RUNS=5, SOAK_MINUTES=10, SAMPLE_SECONDS=30, SETTLE_SECONDS=30)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
if [ -z "${VELMORA_SESSION_DIR:-}" ]; then
  exec "$root/scripts/desktop-session.sh" "$0" "$@"
fi
# shellcheck source=../lib/pss.sh
source "$root/bench/lib/pss.sh"

runs="${RUNS:-5}"
soak_minutes="${SOAK_MINUTES:-10}"
sample_seconds="${SAMPLE_SECONDS:-30}"
settle="${SETTLE_SECONDS:-30}"
build="${BUILD_DIR:-$root/build}"
program="$build/host/tests/velmora-time-signin"
service="$build/service/velmora-service"
port=47312
origin="http://127.0.0.1:$port"
app_id=com.velmora.time
for exe in "$program" "$service"; do
  [ -x "$exe" ] || { echo "signed-in: $exe is missing (build the host tests and the Service into $build)" >&2; exit 1; }
done
if curl -fsS -o /dev/null "$origin/api/auth/availability" 2>/dev/null; then
  echo "signed-in: port $port is taken (a desktop test running?)" >&2
  exit 1
fi

work="$(mktemp -d -t velmora-bench-signed-in.XXXXXX)"
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

now_ms() { date +%s%3N; }

wait_until() { # wait_until SECONDS COMMAND...
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.05
  done
}

stop() { kill "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; }
json_field() { node -e 'let s="";process.stdin.on("data",d=>s+=d).on("end",()=>{const v=new Function("x","return x"+process.argv[1])(JSON.parse(s));console.log(typeof v==="string"?v:JSON.stringify(v))})' "$1"; }

"$service" --listen "127.0.0.1:$port" --db "$work/service.db" --demo --dev-sign-in --quiet 2>"$work/service.log" &
wait_until 20 curl -fsS -o /dev/null "$origin/api/auth/availability" 2>/dev/null || { echo "signed-in: the Service did not start" >&2; exit 1; }

# The session's browser records the URLs it is given; the program's desktop
# entry takes "velmoratime:" links.
mkdir -p "$XDG_DATA_HOME/applications"
cat >"$work/record-url.sh" <<EOF
#!/bin/sh
printf '%s\n' "\$1" >> '$work/opened-urls.txt'
EOF
chmod +x "$work/record-url.sh"
cat >"$XDG_DATA_HOME/applications/velmora-bench-recorder.desktop" <<EOF
[Desktop Entry]
Type=Application
Name=URL recorder
NoDisplay=true
Exec=$work/record-url.sh %u
MimeType=x-scheme-handler/http;x-scheme-handler/https;
EOF
printf '[Default Applications]\nx-scheme-handler/http=velmora-bench-recorder.desktop\nx-scheme-handler/https=velmora-bench-recorder.desktop\n' \
  >"$XDG_CONFIG_HOME/mimeapps.list"
"$root/scripts/install-desktop-entry.sh" "$program" "$app_id" >/dev/null

export NO_AT_BRIDGE=1
launch() { # launch LOG: starts the program, its stderr timestamped into LOG
  "$program" 2> >(while IFS= read -r line; do echo "$(now_ms) $line"; done >"$1") &
  pid=$!
}
ready() { grep -q "reported ready" "$1"; }
popover_of() { xdotool search --pid "$1" 2>/dev/null | while read -r w; do
  xprop -id "$w" WM_WINDOW_ROLE 2>/dev/null | grep -q '"popover"' && echo "$w"; done | head -n1; }
start_opened() { grep -q "/api/auth/smartsheet/start?" "$work/opened-urls.txt" 2>/dev/null; }

# --- Sign in once ------------------------------------------------------------
launch "$work/signin.log"
wait_until 30 ready "$work/signin.log" || { echo "signed-in: no frontend_ready" >&2; cat "$work/signin.log" >&2; exit 1; }
"$program" 2>/dev/null  # a second launch shows the popover
popover="$(popover_of "$pid")"
[ -n "$popover" ] || { echo "signed-in: no popover window" >&2; exit 1; }
for _ in 1 2 3 4; do
  start_opened && break
  xdotool windowfocus "$popover" key Return 2>/dev/null || true
  wait_until 4 start_opened || true
done
for y in $(seq 40 20 520); do
  start_opened && break
  xdotool mousemove --window "$popover" 190 "$y" click 1
  wait_until 2 start_opened || true
done
start_opened || { echo "signed-in: the program never opened the sign-in page" >&2; exit 1; }
start_url="$(grep "/api/auth/smartsheet/start?" "$work/opened-urls.txt" | tail -n1)"
attempt="$(curl -fsS "$start_url" | grep -o 'name="attempt" value="[^"]*"' | head -n1 | sed 's/.*value="//; s/"$//')"
link="$(curl -sS -o /dev/null -w '%{redirect_url}' -H "Origin: $origin" -H "Referer: $start_url" \
  --data-urlencode "attempt=$attempt" --data-urlencode "email=member@demo.velmora.test" \
  "$origin/api/auth/smartsheet/callback")"
case "$link" in velmoratime://*) ;; *) echo "signed-in: the sign-in page gave no link" >&2; exit 1 ;; esac
gio open "$link"
signed_in() { [ -n "$(secret-tool lookup service "$app_id" account refresh_token 2>/dev/null)" ]; }
wait_until 30 signed_in || { echo "signed-in: no tokens in the keyring" >&2; exit 1; }

token="$(secret-tool lookup service "$app_id" account access_token)"
favourite="$(curl -fsS -H "Authorization: Bearer $token" "$origin/api/favourites" | json_field '[0]')"
body="$(printf '%s' "$favourite" | node -e 'let s="";process.stdin.on("data",d=>s+=d).on("end",()=>{const f=JSON.parse(s);
  const d=new Date();const day=`${d.getFullYear()}-${String(d.getMonth()+1).padStart(2,"0")}-${String(d.getDate()).padStart(2,"0")}`;
  console.log(JSON.stringify({project_id:f.projectId,task_id:f.taskId,phase_id:f.phaseId,billable:f.billable,spent_date:day}))})')"
curl -fsS -o /dev/null -H "Authorization: Bearer $token" -H "Content-Type: application/json" -d "$body" \
  "$origin/api/time-entries/timer/start"
stop "$pid"

# --- Cold starts to the running timer ----------------------------------------
dbus-monitor --session "type='signal',member='XAyatanaNewLabel'" 2>/dev/null \
  | while IFS= read -r line; do echo "$(now_ms) $line"; done >"$work/signals.log" &
wait_until 10 test -s "$work/signals.log" || true  # dbus-monitor notes its own connection first
title_after() { awk -v s="$1" '$1 >= s && /member=XAyatanaNewLabel/ { print $1; exit }' "$work/signals.log"; }
has_title_after() { [ -n "$(title_after "$1")" ]; }
startup=()
for i in $(seq "$runs"); do
  log="$work/run-$i.log"
  start=$(now_ms)
  launch "$log"
  wait_until 60 has_title_after "$start" || { echo "signed-in: run $i never showed the timer" >&2; cat "$log" >&2; exit 1; }
  startup+=($(($(title_after "$start") - start)))
  [ "$i" -lt "$runs" ] && stop "$pid"
done

# --- Memory over a running timer, popover showing -----------------------------
"$program" 2>/dev/null  # shows the popover of the running program
sleep "$settle"  # the popover's first paint and the view's first refresh
samples=()
count=$((soak_minutes * 60 / sample_seconds))
for n in $(seq 0 "$count"); do
  [ "$n" -gt 0 ] && sleep "$sample_seconds"
  kill -0 "$pid" 2>/dev/null || { echo "signed-in: the program ended during the soak" >&2; exit 1; }
  samples+=("$(pss_tree "$pid")")
done
stop "$pid"

first="${samples[0]}"; last="${samples[-1]}"
early=$((3 * 60 / sample_seconds)); [ "$early" -ge 3 ] || early=3
head_median=$(median "${samples[@]:0:3}")
tail_median=$(median "${samples[@]: -3}")
min=$(printf '%s\n' "${samples[@]}" | sort -n | head -n1)
max=$(printf '%s\n' "${samples[@]}" | sort -n | tail -n1)
early_sorted=($(printf '%s\n' "${samples[@]:0:$early}" | sort -n))
noise=$((early_sorted[-1] - early_sorted[0]))
floor=$((first / 50))
[ "$noise" -ge "$floor" ] || noise=$floor
growth=$((tail_median - head_median))
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
verdict="within noise"
[ "$growth" -gt "$noise" ] && verdict="GROWS beyond noise"

echo "runs: $runs (median)"
echo "signed-in: exec -> Track view showing the running timer   $(median "${startup[@]}") ms   (runs: ${startup[*]})"
echo "signed-in: PSS with a running timer, ${soak_minutes} min, every ${sample_seconds} s"
echo "  start $(mib "$first") MiB, end $(mib "$last") MiB, range $(mib "$min")-$(mib "$max") MiB"
echo "  samples (MiB): $(for k in "${samples[@]}"; do mib "$k"; printf ' '; done)"
echo "  growth (median of last 3 - median of first 3) $(mib "$growth") MiB; noise $(mib "$noise") MiB: $verdict"
