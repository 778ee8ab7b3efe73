#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time.
#   fuzz/run.sh [SECONDS-PER-TARGET] [TARGET...]      (default 60 s, every target)
# Corpora grow in fuzz/corpus-<target>/ (not committed), seeded from
# fuzz/seeds/<target>/; a crash leaves its input in fuzz/artifacts/ and makes
# the script fail.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
build="$root/build-fuzz"
seconds="${1:-60}"; shift || true

CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j 2

targets=("$@")
[ ${#targets[@]} -gt 0 ] || mapfile -t targets < "$build/targets.txt"

mkdir -p "$here/artifacts"
failed=()
for t in "${targets[@]}"; do
  corpus="$here/corpus-$t"
  mkdir -p "$corpus"
  seeds=()
  [ -d "$here/seeds/$t" ] && seeds=("$here/seeds/$t")
  echo "== fuzz_$t for ${seconds}s"
  if ! "$build/fuzz_$t" "$corpus" "${seeds[@]}" -max_total_time="$seconds" \
      -artifact_prefix="$here/artifacts/$t-" -print_final_stats=1 2>"$build/$t.log"; then
    failed+=("$t")
    tail -n 40 "$build/$t.log"
  else
    grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)' "$build/$t.log" || true
  fi
done

if ((${#failed[@]})); then
  echo "fuzz: crashes or sanitizer reports in: ${failed[*]}"
  exit 1
fi
echo "fuzz: no crash in ${#targets[@]} target(s)"
