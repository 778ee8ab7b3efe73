#!/usr/bin/env bash
# Project dashboard benchmark: one project with 100 000 entries (Website
# redesign of the demo workspace, over two years, across phases and people).
# Times the dashboard reply and nginx serving a static file of the same
# size, each the median of seven sequential requests after one warm-up,
# and compares them (goal: the dashboard within 3x nginx). Writes
# bench/results/project-dashboard.json.
#   bench/project-dashboard/run.sh [--runs N]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${BUILD_DIR:-$root/build}"
service="$build/service/velmora-service"
runs=7
entries=100000
[ "${1:-}" = "--runs" ] && runs="$2"

for tool in nginx sqlite3 curl python3; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
[ -x "$service" ] || { echo "bench: build the Service first ($service)" >&2; exit 1; }

work="$(mktemp -d -t velmora-dashboard-bench.XXXXXX)"
service_pid=""
nginx_pid=""
cleanup() {
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null || true
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  [ -n "${VELMORA_BENCH_KEEP:-}" ] && echo "bench: kept $work" || rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
port="$(free_port)"
nginx_port="$(free_port)"
base="http://127.0.0.1:$port"

"$service" --listen "127.0.0.1:$port" --db "$work/service.db" --demo --dev-sign-in --quiet >"$work/service.log" 2>&1 &
service_pid=$!
deadline=$((SECONDS + 20))
until curl -fsS -o /dev/null "$base/api/auth/availability" 2>/dev/null; do
  [ $SECONDS -lt $deadline ] || { echo "bench: the Service did not start" >&2; cat "$work/service.log" >&2; exit 1; }
  sleep 0.2
done

# 100 000 entries on one project, over the demo people, its three phases and two years.
sqlite3 "$work/service.db" >/dev/null <<SQL
PRAGMA busy_timeout = 10000;
CREATE TEMP TABLE n(i INTEGER PRIMARY KEY);
WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c WHERE i < $entries - 1) INSERT INTO n SELECT i FROM c;
CREATE TEMP TABLE people AS SELECT user_id AS id, row_number() OVER (ORDER BY user_id) - 1 AS k FROM memberships;
CREATE TEMP TABLE site AS SELECT id FROM projects WHERE name = 'Website redesign';
CREATE TEMP TABLE site_phases AS
  SELECT phase_id AS id, row_number() OVER (ORDER BY sort_order) - 1 AS k FROM project_phases
  WHERE project_id = (SELECT id FROM site);
INSERT INTO time_entries (id, org_id, user_id, project_id, phase_id, task_id, spent_date, hours_seconds, notes,
                          billable, productive, paid, is_running, invoice_id, created_at, updated_at)
  SELECT lower(substr(h,1,8)||'-'||substr(h,9,4)||'-4'||substr(h,14,3)||'-8'||substr(h,18,3)||'-'||substr(h,21,12)),
         (SELECT id FROM orgs), p.id, (SELECT id FROM site),
         (SELECT id FROM site_phases WHERE k = i % 4), (SELECT id FROM tasks WHERE name = 'Client meeting'),
         date('now', '-' || ((i / 137) % 730) || ' days'), 1800 + (i % 8) * 900, 'Bench entry ' || i,
         1, 1, 1, 0, CASE WHEN i % 3 = 0 THEN 'inv-' || (i / 1000) END,
         CAST(strftime('%s','now') AS INTEGER) * 1000, CAST(strftime('%s','now') AS INTEGER) * 1000
  FROM (SELECT hex(randomblob(16)) AS h, i FROM n) JOIN people p ON p.k = i % (SELECT count(*) FROM people);
SQL
total="$(sqlite3 "$work/service.db" "SELECT count(*) FROM time_entries WHERE project_id = (SELECT id FROM projects WHERE name = 'Website redesign')")"
project="$(sqlite3 "$work/service.db" "SELECT id FROM projects WHERE name = 'Website redesign'")"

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
token="$(access_token manager@demo.velmora.test)"
[ -n "$token" ] || { echo "bench: sign-in failed" >&2; exit 1; }

dashboard_url="$base/api/projects/$project/dashboard"
curl -fsS -H "Authorization: Bearer $token" -o "$work/dashboard.json" "$dashboard_url"
bytes="$(wc -c <"$work/dashboard.json")"
python3 - "$work/dashboard.json" "$total" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
listed = sum(len(b["entries"]) for b in d["histogram"])
assert listed == int(sys.argv[2]), f"the histogram lists {listed} entries, not {sys.argv[2]}"
assert sum(b["seconds"] for b in d["histogram"]) == d["totals"]["totalSeconds"]
PY

mkdir -p "$work/static" "$work/nginx"
head -c "$bytes" /dev/zero | tr '\0' ' ' >"$work/static/same-size.json"
chmod 755 "$work" "$work/static"
chmod 644 "$work/static/same-size.json"
cat >"$work/nginx/nginx.conf" <<CONF
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 64; }
http {
  access_log off;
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
until curl -fsS -o /dev/null "http://127.0.0.1:$nginx_port/same-size.json" 2>/dev/null; do
  [ $SECONDS -lt $deadline ] || { echo "bench: nginx did not start" >&2; exit 1; }
  sleep 0.2
done

# median_ms URL [HEADER]: one warm-up, then the median of $runs timed requests.
median_ms() {
  local times=() i
  curl -fsS -o /dev/null ${2:+-H "$2"} "$1"
  for i in $(seq "$runs"); do
    times+=("$(curl -fsS -o /dev/null -w '%{time_total}' ${2:+-H "$2"} "$1")")
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ a[NR] = $1 } END { printf "%.1f", a[int((NR + 1) / 2)] * 1000 }'
}

nginx_ms="$(median_ms "http://127.0.0.1:$nginx_port/same-size.json")"
dashboard_ms="$(median_ms "$dashboard_url" "Authorization: Bearer $token")"
ratio="$(awk -v a="$dashboard_ms" -v b="$nginx_ms" 'BEGIN { printf "%.1f", (b > 0 ? a / b : 0) }')"
goal="$(awk -v r="$ratio" 'BEGIN { print (r <= 3) ? "met" : "not met" }')"
echo "bench: $total entries on one project; the dashboard reply is $bytes bytes"
echo "nginx, same size:  ${nginx_ms} ms (median of $runs)"
echo "dashboard:         ${dashboard_ms} ms (median of $runs), ${ratio}x nginx"
echo "goal (within 3x nginx): $goal (load average now: $(cut -d' ' -f1-3 /proc/loadavg))"

mkdir -p "$root/bench/results"
cat >"$root/bench/results/project-dashboard.json" <<JSON
{
  "entries": $total,
  "replyBytes": $bytes,
  "runs": $runs,
  "nginxMedianMs": $nginx_ms,
  "dashboardMedianMs": $dashboard_ms,
  "ratioToNginx": $ratio,
  "goal": "$goal"
}
JSON
