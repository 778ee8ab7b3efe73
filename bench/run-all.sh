#!/usr/bin/env bash
# Runs every benchmark in bench/ in turn (by hand or `make bench`; never in `make test`).
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
status=0
for script in "$here"/*/run.sh; do
  echo "== $(basename "$(dirname "$script")")"
  bash "$script" || status=1
done
exit $status
