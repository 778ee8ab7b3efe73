#!/usr/bin/env bash
# Service benchmark. Every configuration starts from the same data, seeded
# through the Service's own storage code (velmora-bench-seed): the demo
# workspace, 64 more people and 100 000 entries over everyone and two years.
# With 64 keep-alive connections for 30 s each it measures
#   - nginx serving a static JSON file as large as the week's reply (the
#     ceiling on this machine);
#   - an authenticated GET of one person's week of entries;
#   - timer start/stop pairs, one person per connection;
# for SQLite with one Service process, PostgreSQL with one, and PostgreSQL
# with two processes on the same database (half of the connections to each).
# For each: requests per second, p50/p99 latency, errors, CPU time per request
# of the Service processes plus the database server's (from /proc, so it
# holds up on a busy machine, unlike throughput and latency), the ratio to
# nginx, and the load average. Writes bench/results/service.json.
#   bench/service/run.sh [--duration SECONDS]
# The memory soak instead: timer pairs on SQLite for SECONDS (default 600),
# sampling the Service's private memory every 10 s; writes
# bench/results/service-soak.json.
#   bench/service/run.sh --soak [SECONDS]
# The client portfolio instead: GET /clients/summary as an admin over 500
# clients (each with a primary contact), 2 000 projects and 200 000 entries
# (a tenth non-billable, a quarter invoiced), 16 keep-alive connections for
# the duration; then the same with the entries doubled, to see the reply's
# cost grow at most in step with them. ENGINES: sqlite (default), postgres
# or both. Writes bench/results/service-clients-summary.json.
#   bench/service/run.sh --clients-summary [ENGINES] [--duration SECONDS]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${BUILD_DIR:-$root/build}"
service="$build/service/velmora-service"
seeder="$build/service/velmora-bench-seed"
# shellcheck source=../lib/pss.sh
. "$root/bench/lib/pss.sh"
duration=30
soak=""
summary_engines=""
connections=64
entries=100000
while [ $# -gt 0 ]; do
  case "$1" in
    --duration) duration="$2"; shift 2 ;;
    --soak)
      soak=600
      if [[ "${2:-}" =~ ^[0-9]+$ ]]; then soak="$2"; shift; fi
      shift ;;
    --clients-summary)
      summary_engines=sqlite
      if [[ "${2:-}" =~ ^(sqlite|postgres|both)$ ]]; then summary_engines="$2"; shift; fi
      shift ;;
    *) echo "usage: $0 [--duration SECONDS] | --soak [SECONDS] | --clients-summary [sqlite|postgres|both]" >&2; exit 2 ;;
  esac
done

for tool in wrk nginx curl g++ python3; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
[ -x "$service" ] && [ -x "$seeder" ] || { echo "bench: build the Service first ($service, $seeder)" >&2; exit 1; }

work="$(mktemp -d -t velmora-bench.XXXXXX)"
service_pids=()
nginx_pid=""
pg_dir=""
cleanup() {
  local p
  for p in "${service_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  [ -n "$pg_dir" ] && "$root/scripts/postgres-test-cluster.sh" stop "$pg_dir" || true
  [ -n "${VELMORA_BENCH_KEEP:-}" ] && echo "bench: kept $work" || rm -rf "$work"
}
trap cleanup EXIT

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}
load_average() { cut -d' ' -f1-3 /proc/loadavg; }
monday="$(date -u -d "$(date -u +%F) -$(( $(date -u +%u) - 1 )) days" +%F)"
sunday="$(date -u -d "$monday +6 days" +%F)"
week_path="/api/time-entries?from=$monday&to=$sunday"
g++ -O2 -std=c++20 -o "$work/timer_pairs" "$here/timer_pairs.cpp" -lcpp-httplib -lpthread

# ---- databases and Service processes

# seed TARGET [MORE SEEDER OPTIONS]: fills an empty database; sets project and
# task (the timers' target).
seed() {
  local ids target="$1"
  shift
  ids="$("$seeder" --db "$target" --people "$connections" --entries "$entries" "$@")"
  read -r project task <<<"$ids"
}

# A fresh PostgreSQL cluster; sets pg_url and pg_dir.
start_postgres() {
  pg_dir="$work/pg"
  pg_url="$("$root/scripts/postgres-test-cluster.sh" start "$pg_dir")"
}
stop_postgres() {
  "$root/scripts/postgres-test-cluster.sh" stop "$pg_dir"
  pg_dir=""
}
# The database server's processes: the postmaster and its children.
postgres_pids() {
  [ -n "$pg_dir" ] || return 0
  local main
  main="$(head -n 1 "$pg_dir/data/postmaster.pid")"
  echo "$main" $(ps -o pid= --ppid "$main")
}

# start_services DB COUNT: COUNT Service processes on one database; sets
# ports (space separated), base (the first one's URL) and service_pids.
start_services() {
  local db="$1" count="$2" i port
  ports=""
  for i in $(seq 1 "$count"); do
    port="$(free_port)"
    "$service" --listen "127.0.0.1:$port" --db "$db" --secret-key-file "$work/service.key" \
      --dev-sign-in --quiet >"$work/service-$port.log" 2>&1 &
    service_pids+=($!)
    ports="$ports $port"
    local deadline=$((SECONDS + 30))
    until curl -fsS -o /dev/null "http://127.0.0.1:$port/api/auth/availability" 2>/dev/null; do
      [ $SECONDS -lt $deadline ] || { echo "bench: the Service did not start" >&2; cat "$work/service-$port.log" >&2; exit 1; }
      sleep 0.2
    done
  done
  ports="${ports# }"
  base="http://127.0.0.1:${ports%% *}"
}
stop_services() {
  local p
  for p in "${service_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${service_pids[@]}"; do while kill -0 "$p" 2>/dev/null; do sleep 0.1; done; done
  service_pids=()
}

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
# The member's token for the week read, one person per connection for the timers.
sign_in_everyone() {
  token="$(access_token member@demo.velmora.test)"
  [ -n "$token" ] || { echo "bench: sign-in failed" >&2; exit 1; }
  : >"$work/tokens"
  local i
  for i in $(seq 0 $((connections - 1))); do echo "$(access_token "bench$i@demo.velmora.test")" >>"$work/tokens"; done
}

# ---- measuring

# CPU time (clock ticks) used so far by the given processes, with what their
# exited children used: with the machine shared, CPU per request is steadier
# than requests per second.
ticks() {
  local t=0 p
  for p in "$@"; do
    [ -r "/proc/$p/stat" ] || continue
    t=$((t + $(awk '{print $14 + $15 + $16 + $17}' "/proc/$p/stat")))
  done
  echo "$t"
}
hz="$(getconf CLK_TCK)"
# us_per_request TICKS REQUESTS
us_per_request() { awk -v t="$1" -v n="$2" -v hz="$hz" 'BEGIN { printf "%.1f", (n > 0 ? t * 1e6 / hz / n : 0) }'; }
to_ms() { # wrk latency such as 812.00us, 1.23ms, 2.01s
  awk -v v="$1" 'BEGIN { n = v + 0; if (v ~ /us$/) n /= 1000; else if (v ~ /ms$/) n = n; else if (v ~ /s$/) n *= 1000; printf "%.2f", n }'
}

# wrk_start NAME THREADS CONNECTIONS URL [HEADER]: runs wrk in the background;
# wait_wrk waits for every wrk so started. (Not `jobs`: a subshell lists its
# parent's jobs too, the Services among them.)
wrk_pids=()
wrk_start() {
  local name="$1" threads="$2" conns="$3" url="$4"
  # A reply slower than wrk's 2 s default would count as an error and be
  # left out of the percentiles; slow workloads set wrk_timeout.
  local timeout=(${wrk_timeout:+--timeout "$wrk_timeout"})
  if [ -n "${5:-}" ]; then
    wrk -t"$threads" -c"$conns" -d"${duration}s" --latency "${timeout[@]}" -H "$5" "$url" >"$work/$name.wrk" &
  else
    wrk -t"$threads" -c"$conns" -d"${duration}s" --latency "${timeout[@]}" "$url" >"$work/$name.wrk" &
  fi
  wrk_pids+=($!)
}
wait_wrk() {
  local p
  for p in "${wrk_pids[@]}"; do wait "$p"; done
  wrk_pids=()
}
# wrk_result NAME: "rps p50 p99 errors requests"
wrk_result() {
  local f="$work/$1.wrk" non2xx sock
  non2xx="$(awk '/Non-2xx or 3xx responses:/ {print $NF}' "$f")"
  sock="$(awk '/Socket errors:/ {gsub(",", ""); print $4 + $6 + $8 + $10}' "$f")"
  echo "$(awk '/^Requests\/sec:/ {print $2}' "$f")" \
    "$(to_ms "$(awk '$1 == "50%" {print $2}' "$f")")" \
    "$(to_ms "$(awk '$1 == "99%" {print $2}' "$f")")" \
    "$(( ${non2xx:-0} + ${sock:-0} ))" \
    "$(awk '/requests in/ {print $1}' "$f")"
}

# Results, one line per run: "config workload rps p50 p99 errors cpu_total cpu_service cpu_db load"
: >"$work/results"
declare -A rps p99 cpu

# measure CONFIG WORKLOAD COMMAND...: runs COMMAND (which prints "rps p50 p99
# errors requests") and charges the CPU time of the Service and database
# processes to its requests.
measure() {
  local config="$1" workload="$2"; shift 2
  local db_pids s0 d0 r_rps r_p50 r_p99 r_err r_n s_cpu d_cpu total load
  db_pids="$(postgres_pids)"
  s0="$(ticks "${service_pids[@]}")"
  d0="$(ticks $db_pids)"
  read -r r_rps r_p50 r_p99 r_err r_n < <("$@")
  load="$(load_average)"
  s_cpu="$(us_per_request $(( $(ticks "${service_pids[@]}") - s0 )) "$r_n")"
  # Backends that started during the run count whole, those that ended are in the postmaster's children's time.
  db_pids="$(printf '%s\n' $db_pids $(postgres_pids) | sort -u)"
  d_cpu="$(us_per_request $(( $(ticks $db_pids) - d0 )) "$r_n")"
  total="$(awk -v a="$s_cpu" -v b="$d_cpu" 'BEGIN { printf "%.1f", a + b }')"
  echo "$config $workload $r_rps $r_p50 $r_p99 $r_err $total $s_cpu $d_cpu $load" >>"$work/results"
  rps[$config.$workload]="$r_rps"; p99[$config.$workload]="$r_p99"; cpu[$config.$workload]="$total"
  printf '%-14s %-12s %9s req/s  p50 %6s ms  p99 %6s ms  errors %s  CPU %6s us/request (Service %s + database %s)  load %s\n' \
    "$config" "$workload" "$r_rps" "$r_p50" "$r_p99" "$r_err" "$total" "$s_cpu" "$d_cpu" "$load"
}

# The measured runs as JSON list elements, one a line.
runs_json() {
  awk '{ printf "%s    {\"config\": \"%s\", \"workload\": \"%s\", \"rps\": %s, \"p50Ms\": %s, \"p99Ms\": %s, \"errors\": %s, \"cpuUsPerRequest\": %s, \"serviceCpuUs\": %s, \"databaseCpuUs\": %s, \"loadAverage\": \"%s %s %s\"}",
         (NR > 1 ? ",\n" : ""), $1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12 } END { print "" }' "$work/results"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
judge() { awk "BEGIN { print ($1) ? \"met\" : \"not met\" }"; }

# The week read: one wrk per Service process, the connections split evenly.
# With two, throughput and requests add up, p50 is their mean and p99 the
# larger (both see the same load, so it bounds the merged p99).
week_read() {
  local n=0 port name
  for port in $ports; do n=$((n + 1)); done
  for port in $ports; do
    wrk_start "read-$port" $((2 / n > 0 ? 2 / n : 1)) $((connections / n)) "http://127.0.0.1:$port$week_path" \
      "Authorization: Bearer $token"
  done
  wait_wrk
  for port in $ports; do wrk_result "read-$port"; done |
    awk '{ r += $1; p50 += $2; if ($3 > p99) p99 = $3; e += $4; n += $5; k++ }
         END { printf "%.2f %.2f %.2f %d %d\n", r, p50 / k, p99, e, n }'
}

timer_pairs() {
  "$work/timer_pairs" "${ports// /,}" "$duration" "$work/tokens" "$project" "$task" "$(date -u +%F)"
}

# ---- the soak

if [ -n "$soak" ]; then
  # Access tokens last 15 minutes and the timer driver does not renew them.
  [ "$soak" -le 840 ] || { echo "bench: a soak longer than 840 s would outlive its access tokens" >&2; exit 2; }
  seed "$work/soak.db"
  start_services "$work/soak.db" 1
  sign_in_everyone
  pid="${service_pids[0]}"
  interval=10
  echo "bench: timer pairs on SQLite for ${soak}s; the Service's private memory every ${interval}s (load $(load_average))"
  "$work/timer_pairs" "$ports" "$soak" "$work/tokens" "$project" "$task" "$(date -u +%F)" >"$work/soak.out" &
  driver=$!
  : >"$work/soak.samples"
  started=$SECONDS
  while kill -0 "$driver" 2>/dev/null; do
    echo "$((SECONDS - started)) $(private_kb "$pid") $(pss_tree "$pid")" >>"$work/soak.samples"
    tail -n 1 "$work/soak.samples" | awk '{ printf "  %4ds  private %6d KiB  Pss %6d KiB\n", $1, $2, $3 }'
    sleep "$interval"
  done
  wait "$driver"
  read -r s_rps s_p50 s_p99 s_err s_n <"$work/soak.out"
  # Levelling off: the growth over the last third of the run against the first third.
  read -r first_growth last_growth <<<"$(awk '{ t[NR] = $1; m[NR] = $2 } END {
      a = int(NR / 3); b = NR - a; printf "%d %d\n", m[a + 1] - m[1], m[NR] - m[b] }' "$work/soak.samples")"
  verdict="$(awk -v f="$first_growth" -v l="$last_growth" 'BEGIN { print (l <= 1024 || l * 4 <= f) ? "levels off" : "still growing" }')"
  echo "soak: $s_n requests, $s_rps req/s, p99 $s_p99 ms, errors $s_err; private memory grew $first_growth KiB in the first third, $last_growth KiB in the last: $verdict (load $(load_average))"
  mkdir -p "$root/bench/results"
  {
    echo "{"
    echo "  \"seconds\": $soak, \"requests\": $s_n, \"rps\": $s_rps, \"p99Ms\": $s_p99, \"errors\": $s_err,"
    echo "  \"growthFirstThirdKiB\": $first_growth, \"growthLastThirdKiB\": $last_growth, \"verdict\": \"$verdict\","
    echo "  \"samples\": ["
    awk '{ printf "%s    {\"second\": %d, \"privateKiB\": %d, \"pssKiB\": %d}", (NR > 1 ? ",\n" : ""), $1, $2, $3 } END { print "" }' "$work/soak.samples"
    echo "  ]"
    echo "}"
  } >"$root/bench/results/service-soak.json"
  exit 0
fi

# ---- the client portfolio

if [ -n "$summary_engines" ]; then
  connections=16
  wrk_timeout=60s
  summary_clients=500
  summary_projects=2000
  summary_path="/api/clients/summary"
  summary_read() {
    wrk_start summary 2 "$connections" "$base$summary_path" "Authorization: Bearer $token"
    wait_wrk
    wrk_result summary
  }
  # summary_run CONFIG DB: seeds DB with $entries entries and measures.
  summary_run() {
    seed "$2" --clients "$summary_clients" --projects "$summary_projects"
    start_services "$2" 1
    token="$(access_token admin@demo.velmora.test)"
    [ -n "$token" ] || { echo "bench: sign-in failed" >&2; exit 1; }
    curl -fsS -H "Authorization: Bearer $token" "$base$summary_path" >"$work/summary-$1.json"
    echo "bench: $1: $entries entries, a reply of $(wc -c <"$work/summary-$1.json") bytes; $connections connections, ${duration}s"
    measure "$1" clients-summary summary_read
    stop_services
  }
  configs=()
  for engine in sqlite postgres; do
    [ "$summary_engines" = both ] || [ "$summary_engines" = "$engine" ] || continue
    for entries in 200000 400000; do
      config="$engine-$((entries / 1000))k"
      if [ "$engine" = sqlite ]; then
        summary_run "$config" "$work/summary-$config.db"
      else
        start_postgres
        summary_run "$config" "$pg_url"
        stop_postgres
      fi
      configs+=("$config")
    done
  done
  p50_of() { awk -v c="$1" '$1 == c { print $4 }' "$work/results"; }
  echo "goals (load average now $(load_average)):"
  goals=""
  for engine in sqlite postgres; do
    [ -n "${p99[$engine-200k.clients-summary]:-}" ] || continue
    growth="$(ratio "$(p50_of "$engine-400k")" "$(p50_of "$engine-200k")")"
    g1="$(judge "${p99[$engine-200k.clients-summary]} < 250")"
    g2="$(judge "$growth <= 2")"
    echo "  $engine: p99 < 250 ms with 200 000 entries: $g1 (${p99[$engine-200k.clients-summary]} ms); doubling the entries at most doubles p50: $g2 (${growth}x)"
    goals="$goals${goals:+, }\"$engine\": {\"p99Under250Ms\": \"$g1\", \"p50GrowthOnDoubling\": $growth, \"atMostDoubles\": \"$g2\"}"
  done
  mkdir -p "$root/bench/results"
  {
    echo "{"
    echo "  \"clients\": $summary_clients, \"projects\": $summary_projects, \"connections\": $connections, \"durationSeconds\": $duration,"
    echo "  \"runs\": ["
    runs_json
    echo "  ],"
    echo "  \"goals\": { $goals }"
    echo "}"
  } >"$root/bench/results/service-clients-summary.json"
  exit 0
fi

# ---- nginx, the ceiling

seed "$work/sqlite.db"
start_services "$work/sqlite.db" 1
sign_in_everyone
curl -fsS -H "Authorization: Bearer $token" "$base$week_path" >"$work/week.json"
week_bytes="$(wc -c <"$work/week.json")"
week_count="$(grep -o '"spentDate"' "$work/week.json" | wc -l)"

nginx_port="$(free_port)"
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

echo "bench: $entries entries; the week has $week_count entries, $week_bytes bytes; $connections connections, ${duration}s each"
nginx_static() {
  wrk_start nginx 2 "$connections" "http://127.0.0.1:$nginx_port/week.json"
  wait_wrk
  wrk_result nginx
}
nginx_workers="$(ps -o pid= --ppid "$nginx_pid" | tr '\n' ' ')"
saved_pids=("${service_pids[@]}")
service_pids=($nginx_workers)
measure nginx static nginx_static
service_pids=("${saved_pids[@]}")
kill "$nginx_pid"; wait "$nginx_pid" 2>/dev/null || true; nginx_pid=""

# ---- the Service: SQLite, PostgreSQL, PostgreSQL with two processes

memory_line() { echo "  private memory of the Service: $1 -> $(private_kb "${service_pids[0]}") KiB"; }
mem0="$(private_kb "${service_pids[0]}")"
measure sqlite-1 week-read week_read
measure sqlite-1 timer-pairs timer_pairs
memory_line "$mem0"
stop_services

for count in 1 2; do
  start_postgres
  seed "$pg_url"
  start_services "$pg_url" "$count"
  sign_in_everyone
  mem0="$(private_kb "${service_pids[0]}")"
  measure "postgres-$count" week-read week_read
  measure "postgres-$count" timer-pairs timer_pairs
  memory_line "$mem0"
  stop_services
  stop_postgres
done

# ---- goals

read_ratio="$(ratio "${rps[sqlite-1.week-read]}" "${rps[nginx.static]}")"
echo
echo "ratios to nginx (throughput; CPU per request, nginx ${cpu[nginx.static]} us):"
for key in sqlite-1.week-read sqlite-1.timer-pairs postgres-1.week-read postgres-1.timer-pairs postgres-2.week-read postgres-2.timer-pairs; do
  printf '  %-24s %sx throughput, %sx CPU per request\n' "$key" "$(ratio "${rps[$key]}" "${rps[nginx.static]}")" \
    "$(ratio "${cpu[$key]}" "${cpu[nginx.static]}")"
done
echo "goals (load average now $(load_average)):"
g1="$(judge "$read_ratio >= 0.5 && ${p99[sqlite-1.week-read]} < 5")"
echo "  SQLite week read >= 0.5x nginx, p99 < 5 ms: $g1 (${read_ratio}x, p99 ${p99[sqlite-1.week-read]} ms)"
goals="\"sqliteWeekRead\": \"$g1\""
for w in week-read timer-pairs; do
  c="$(ratio "${cpu[postgres-1.$w]}" "${cpu[sqlite-1.$w]}")"
  t="$(ratio "${rps[postgres-2.$w]}" "${rps[postgres-1.$w]}")"
  g2="$(judge "$c <= 2")"
  g3="$(judge "$t >= 0.9")"
  g4="$(judge "${p99[postgres-1.$w]} < 20 && ${p99[postgres-2.$w]} < 20")"
  echo "  $w: PostgreSQL CPU per request <= 2x SQLite's: $g2 (${c}x); two processes >= 0.9x one: $g3 (${t}x); p99 < 20 ms: $g4 (${p99[postgres-1.$w]}, ${p99[postgres-2.$w]} ms)"
  goals="$goals, \"$w\": {\"postgresCpuRatio\": $c, \"postgresCpu\": \"$g2\", \"twoProcessRatio\": $t, \"twoProcesses\": \"$g3\", \"postgresP99\": \"$g4\"}"
done

mkdir -p "$root/bench/results"
{
  echo "{"
  echo "  \"entries\": $entries, \"connections\": $connections, \"durationSeconds\": $duration,"
  echo "  \"weekReply\": { \"entries\": $week_count, \"bytes\": $week_bytes },"
  echo "  \"runs\": ["
  runs_json
  echo "  ],"
  echo "  \"goals\": { $goals }"
  echo "}"
} >"$root/bench/results/service.json"
