#!/usr/bin/env bash
# Runs every test suite of the project, even after one fails, and ends with
# one line that sums all of them: "N passed, N failed".
# Expects `make build` to have run.
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
results="$(mktemp -d -t velmora-results.XXXXXX)"
trap 'rm -rf "$results"' EXIT

total_passed=0
total_failed=0
suites_broken=()

tally() { # tally SUITE PASSED FAILED
  echo "== $1: $2 passed, $3 failed"
  total_passed=$((total_passed + $2))
  total_failed=$((total_failed + $3))
}

# ctest prints "NN% tests passed, F tests failed out of T".
ctest_suite() { # ctest_suite NAME [WRAPPER...] -- CTEST-ARGS...
  local name="$1"; shift
  local wrapper=()
  while [ "$1" != "--" ]; do wrapper+=("$1"); shift; done
  shift
  local log="$results/$name.log"
  "${wrapper[@]}" ctest --test-dir "$build" --output-on-failure "$@" 2>&1 | tee "$log"
  local status=${PIPESTATUS[0]}
  local line
  line="$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)"
  if [ -n "$line" ]; then
    local failed total
    failed="$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")"
    total="$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")"
    tally "$name" $((total - failed)) "$failed"
  elif grep -q "No tests were found" "$log" && [ "$status" -eq 0 ]; then
    tally "$name" 0 0
  else
    suites_broken+=("$name"); tally "$name" 0 1
  fi
}

# Vitest and Playwright write JSON reports; read the counts from them.
json_suite() { # json_suite NAME REPORT-FILE KIND DIR COMMAND...
  local name="$1" report="$2" kind="$3" dir="$4"; shift 4
  rm -f "$report"
  (cd "$dir" && "$@") 2>&1 | tee "$results/$name.log"
  local counts
  counts="$(node -e '
    const [file, kind] = process.argv.slice(1);
    const r = JSON.parse(require("fs").readFileSync(file, "utf8"));
    if (kind === "vitest") {
      console.log(r.numPassedTests, r.numFailedTests + (r.numRuntimeErrorTestSuites || 0) + (r.numFailedTestSuites && !r.numFailedTests ? r.numFailedTestSuites : 0));
    } else {
      const s = r.stats;
      console.log(s.expected + s.flaky, s.unexpected);
    }' "$report" "$kind" 2>/dev/null)"
  if [ -n "$counts" ]; then
    # shellcheck disable=SC2086
    tally "$name" $counts
  else
    suites_broken+=("$name"); tally "$name" 0 1
  fi
}

# --timeout is the backstop for a test that names no timeout of its own.
ctest_suite "C++ unit and service tests" -- -LE desktop -j2 --timeout 600
# The Service's tests once more on PostgreSQL: a throw-away cluster, one
# fresh database per test (the fixture reads VELMORA_TEST_DB).
pg_dir="$(mktemp -d -t velmora-pg.XXXXXX)"
trap '"$root/scripts/postgres-test-cluster.sh" stop "$pg_dir" >/dev/null 2>&1; rm -rf "$results"' EXIT
if pg_url="$("$root/scripts/postgres-test-cluster.sh" start "$pg_dir")"; then
  ctest_suite "Service tests on PostgreSQL" env "VELMORA_TEST_DB=$pg_url" -- -L service -j2 --timeout 600
  "$root/scripts/postgres-test-cluster.sh" stop "$pg_dir"
else
  suites_broken+=("Service tests on PostgreSQL"); tally "Service tests on PostgreSQL" 0 1
fi
ctest_suite "desktop integration tests" "$root/scripts/desktop-session.sh" -- -L desktop --timeout 600

json_suite "web unit tests" "$results/vitest.json" vitest "$root/web" \
  npx vitest run --reporter=default --reporter=json --outputFile.json="$results/vitest.json"

if [ -f "$root/web/playwright.config.ts" ]; then
  json_suite "browser end-to-end tests" "$results/e2e.json" playwright "$root/web" \
    env PLAYWRIGHT_JSON_OUTPUT_NAME="$results/e2e.json" npx playwright test --reporter=list,json
fi

((${#suites_broken[@]})) && echo "suites that did not report: ${suites_broken[*]}"
echo "$total_passed passed, $total_failed failed"
[ "$total_failed" -eq 0 ]
