#!/usr/bin/env bash
# Service benchmark. Against a database of 100 000 entries and with 64
# keep-alive connections for 30 s each:
#   1. nginx serving a static JSON file as large as the week's reply (the
#      ceiling on this machine);
#   2. an authenticated GET of one person's week of entries;
#   3. timer start/stop pairs, one person per connection.
# Prints requests per second, p50/p99 latency, errors and the Service's
# memory (resident set at start and end of each run, and its peak), and
# writes bench/results/service.json.
#   bench/service/run.sh [--duration SECONDS]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${BUILD_DIR:-$root/build}"
service="$build/service/velmora-service"
duration=30
connections=64
entries=100000
[ "${1:-}" = "--duration" ] && duration="$2"

for tool in wrk nginx sqlite3 curl g++; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
[ -x "$service" ] || { echo "bench: build the Service first ($service)" >&2; exit 1; }

work="$(mktemp -d -t velmora-bench.XXXXXX)"
service_pid=""
nginx_pid=""
cleanup() {
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null || true
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  [ -n "${VELMORA_BENCH_KEEP:-}" ] && echo "bench: kept $work" || rm -rf "$work"
}
trap cleanup EXIT

port=18787
nginx_port=18788
base="http://127.0.0.1:$port"

"$service" --listen "127.0.0.1:$port" --db "$work/service.db" --demo --dev-sign-in --quiet >"$work/service.log" 2>&1 &
service_pid=$!
deadline=$((SECONDS + 20))
until curl -fsS -o /dev/null "$base/api/auth/availability" 2>/dev/null; do
  [ $SECONDS -lt $deadline ] || { echo "bench: the Service did not start" >&2; cat "$work/service.log" >&2; exit 1; }
  sleep 0.2
done

# Sixty-four more people (one per connection of the timer run), then 100 000 entries spread over everyone and two years.
sqlite3 "$work/service.db" >/dev/null <<'SQL'
PRAGMA busy_timeout = 10000;
CREATE TEMP TABLE n(i INTEGER PRIMARY KEY);
WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c WHERE i < 99999) INSERT INTO n SELECT i FROM c;
INSERT INTO users (id, email, name)
  SELECT lower(substr(h,1,8)||'-'||substr(h,9,4)||'-4'||substr(h,14,3)||'-8'||substr(h,18,3)||'-'||substr(h,21,12)),
         'bench' || i || '@demo.velmora.test', 'Bench person ' || i
  FROM (SELECT hex(randomblob(16)) AS h, i FROM n WHERE i < 64);
INSERT INTO memberships (org_id, user_id, role, has_access_to_all_future_projects)
  SELECT (SELECT id FROM orgs), id, 'member', 1 FROM users WHERE email LIKE 'bench%';
CREATE TEMP TABLE people AS SELECT id, row_number() OVER (ORDER BY email) - 1 AS k FROM users;
INSERT INTO time_entries (id, org_id, user_id, project_id, task_id, spent_date, hours_seconds, notes,
                          billable, productive, paid, is_running, created_at, updated_at)
  SELECT lower(substr(h,1,8)||'-'||substr(h,9,4)||'-4'||substr(h,14,3)||'-8'||substr(h,18,3)||'-'||substr(h,21,12)),
         (SELECT id FROM orgs), p.id, (SELECT id FROM projects WHERE name = 'Website redesign'),
         (SELECT id FROM tasks WHERE name = 'Client meeting'),
         date('now', '-' || ((i / 67) % 730) || ' days'), 1800 + (i % 8) * 900, 'Bench entry ' || i,
         1, 1, 1, 0, CAST(strftime('%s','now') AS INTEGER) * 1000, CAST(strftime('%s','now') AS INTEGER) * 1000
  FROM (SELECT hex(randomblob(16)) AS h, i FROM n) JOIN people p ON p.k = i % (SELECT count(*) FROM people);
SQL
total="$(sqlite3 "$work/service.db" 'SELECT count(*) FROM time_entries')"

# access_token EMAIL: signs in through the browser flow and renews once.
access_token() {
  local page attempt cookie
  page="$(curl -fsS "$base/api/auth/smartsheet/start?region=us")"
  attempt="$(printf '%s' "$page" | sed -n 's/.*name="attempt" value="\([^"]*\)".*/\1/p')"
  cookie="$(curl -fsS -o /dev/null -D - -H "Origin: $base" \
    --data-urlencode "attempt=$attempt" --data-urlencode "email=$1" \
    "$base/api/auth/smartsheet/callback" | sed -n 's/^Set-Cookie: \([^;]*\);.*/\1/p')"
  curl -fsS -X POST -H "Cookie: $cookie" "$base/api/auth/refresh" |
    sed -n 's/.*"access_token":"\([^"]*\)".*/\1/p'
}

token="$(access_token member@demo.velmora.test)"
[ -n "$token" ] || { echo "bench: sign-in failed" >&2; exit 1; }
monday="$(date -u -d "$(date -u +%F) -$(( $(date -u +%u) - 1 )) days" +%F)"
sunday="$(date -u -d "$monday +6 days" +%F)"
week_path="/api/time-entries?from=$monday&to=$sunday"
curl -fsS -H "Authorization: Bearer $token" "$base$week_path" >"$work/week.json"
week_bytes="$(wc -c <"$work/week.json")"
week_count="$(grep -o '"id"' "$work/week.json" | wc -l)"

mkdir -p "$work/static" "$work/nginx"
cp "$work/week.json" "$work/static/week.json"
# nginx workers run as an unprivileged user: they must be able to read it.
chmod 755 "$work" "$work/static"
chmod 644 "$work/static/week.json"
cat >"$work/nginx/nginx.conf" <<CONF
worker_processes auto;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  keepalive_requests 1000000;
  types { application/json json; }
  client_body_temp_path $work/nginx;
  proxy_temp_path $work/nginx;
  fastcgi_temp_path $work/nginx;
  uwsgi_temp_path $work/nginx;
  scgi_temp_path $work/nginx;
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/static;
  }
}
CONF
nginx -c "$work/nginx/nginx.conf" -p "$work/nginx" -g 'daemon off;' &
nginx_pid=$!
deadline=$((SECONDS + 10))
until curl -fsS -o /dev/null "http://127.0.0.1:$nginx_port/week.json" 2>/dev/null; do
  [ $SECONDS -lt $deadline ] || { echo "bench: nginx did not start" >&2; exit 1; }
  sleep 0.2
done

# Heap and other private memory; the database file mapped for reading counts
# in the resident set too, but that is the page cache, shared and reclaimable.
rss_kb() { awk '/^RssAnon:/ {print $2}' "/proc/$service_pid/status"; }
hwm_kb() { awk '/^VmHWM:/ {print $2}' "/proc/$service_pid/status"; }
to_ms() { # wrk latency such as 812.00us, 1.23ms, 2.01s
  awk -v v="$1" 'BEGIN { n = v + 0; if (v ~ /us$/) n /= 1000; else if (v ~ /ms$/) n = n; else if (v ~ /s$/) n *= 1000; printf "%.2f", n }'
}

# CPU time (clock ticks) used so far by the given processes: with the
# machine shared, CPU per request is steadier than requests per second.
ticks() { local t=0 p; for p in "$@"; do t=$((t + $(awk '{print $14 + $15}' "/proc/$p/stat"))); done; echo "$t"; }
hz="$(getconf CLK_TCK)"
# us_per_request TICKS_BEFORE TICKS_AFTER WRK_NAME
us_per_request() {
  local n
  n="$(awk '/requests in/ {print $1}' "$work/$3.wrk")"
  awk -v a="$1" -v b="$2" -v n="$n" -v hz="$hz" 'BEGIN { printf "%.1f", (n > 0 ? (b - a) * 1e6 / hz / n : 0) }'
}

# run_wrk NAME URL [HEADER]: prints "rps p50 p99 errors"
run_wrk() {
  local out
  if [ -n "${3:-}" ]; then
    out="$(wrk -t2 -c"$connections" -d"${duration}s" --latency -H "$3" "$2")"
  else
    out="$(wrk -t2 -c"$connections" -d"${duration}s" --latency "$2")"
  fi
  printf '%s\n' "$out" >"$work/$1.wrk"
  local rps p50 p99 non2xx sock
  rps="$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")"
  p50="$(to_ms "$(awk '$1 == "50%" {print $2}' <<<"$out")")"
  p99="$(to_ms "$(awk '$1 == "99%" {print $2}' <<<"$out")")"
  non2xx="$(awk '/Non-2xx or 3xx responses:/ {print $NF}' <<<"$out")"
  sock="$(awk '/Socket errors:/ {gsub(",", ""); print $4 + $6 + $8 + $10}' <<<"$out")"
  echo "$rps $p50 $p99 $(( ${non2xx:-0} + ${sock:-0} ))"
}

echo "bench: $total entries; the week has $week_count entries, $week_bytes bytes; $connections connections, ${duration}s each"

nginx_workers="$(ps -o pid= --ppid "$nginx_pid" | tr '\n' ' ')"
t0="$(ticks $nginx_workers)"
read -r n_rps n_p50 n_p99 n_err < <(run_wrk nginx "http://127.0.0.1:$nginx_port/week.json")
n_cpu="$(us_per_request "$t0" "$(ticks $nginx_workers)" nginx)"
echo "nginx static:      $n_rps req/s  p50 ${n_p50} ms  p99 ${n_p99} ms  errors $n_err  CPU ${n_cpu} us/request"

rss_read_start="$(rss_kb)"
t0="$(ticks "$service_pid")"
read -r r_rps r_p50 r_p99 r_err < <(run_wrk read "$base$week_path" "Authorization: Bearer $token")
r_cpu="$(us_per_request "$t0" "$(ticks "$service_pid")" read)"
rss_read_end="$(rss_kb)"
ratio="$(awk -v a="$r_rps" -v b="$n_rps" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')"
cpu_ratio="$(awk -v a="$r_cpu" -v b="$n_cpu" 'BEGIN { printf "%.2f", (a > 0 ? b / a : 0) }')"
echo "service week read: $r_rps req/s  p50 ${r_p50} ms  p99 ${r_p99} ms  errors $r_err  (${ratio}x nginx)  CPU ${r_cpu} us/request (${cpu_ratio}x nginx's efficiency)  private RSS ${rss_read_start} -> ${rss_read_end} KiB"

# One person per connection for the timer pairs.
: >"$work/tokens"
for i in $(seq 0 $((connections - 1))); do echo "$(access_token "bench$i@demo.velmora.test")" >>"$work/tokens"; done
project="$(sqlite3 "$work/service.db" "SELECT id FROM projects WHERE name = 'Website redesign'")"
task="$(sqlite3 "$work/service.db" "SELECT id FROM tasks WHERE name = 'Client meeting'")"
g++ -O2 -std=c++20 -o "$work/timer_pairs" "$here/timer_pairs.cpp" -lcpp-httplib -lpthread
rss_timer_start="$(rss_kb)"
read -r t_rps t_p50 t_p99 t_err t_total < <("$work/timer_pairs" "$port" "$duration" "$work/tokens" "$project" "$task" "$(date -u +%F)")
rss_timer_end="$(rss_kb)"
peak="$(hwm_kb)"
echo "service timer pairs: $t_rps req/s  p50 ${t_p50} ms  p99 ${t_p99} ms  errors $t_err  private RSS ${rss_timer_start} -> ${rss_timer_end} KiB"
echo "service peak resident set (with the mapped database): $peak KiB"

goal_ok="$(awk -v r="$ratio" -v p="$r_p99" -v e="$r_err" 'BEGIN { print (r >= 0.3 && p < 10 && e == 0) ? "met" : "not met" }')"
echo "goal (read >= 0.3x nginx, p99 < 10 ms, no errors): $goal_ok (load average now: $(cut -d' ' -f1-3 /proc/loadavg))"

mkdir -p "$root/bench/results"
cat >"$root/bench/results/service.json" <<JSON
{
  "entries": $total,
  "connections": $connections,
  "durationSeconds": $duration,
  "weekReply": { "entries": $week_count, "bytes": $week_bytes },
  "nginxStatic": { "rps": $n_rps, "p50Ms": $n_p50, "p99Ms": $n_p99, "errors": $n_err, "cpuUsPerRequest": $n_cpu },
  "weekRead": { "rps": $r_rps, "p50Ms": $r_p50, "p99Ms": $r_p99, "errors": $r_err, "ratioToNginx": $ratio,
                "cpuUsPerRequest": $r_cpu, "cpuEfficiencyRatio": $cpu_ratio,
                "privateRssStartKiB": $rss_read_start, "privateRssEndKiB": $rss_read_end },
  "timerPairs": { "rps": $t_rps, "p50Ms": $t_p50, "p99Ms": $t_p99, "errors": $t_err, "requests": $t_total,
                  "privateRssStartKiB": $rss_timer_start, "privateRssEndKiB": $rss_timer_end },
  "peakRssKiB": $peak,
  "goal": "$goal_ok"
}
JSON
