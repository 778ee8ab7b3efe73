#!/usr/bin/env bash
# Runs every benchmark in bench/ in turn (by hand or `make bench`; never in `make test`).
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
status=0
for script in "$here"/*/run.sh; do
  echo "== $(basename "$(dirname "$script")")"
  bash "$script" || status=1
done
# The signed-in companion: start-up to the running timer and ten minutes of
# memory (needs the host tests' sign-in build and the Service).
echo "== host-startup (signed in)"
bash "$here/host-startup/signed-in.sh" || status=1
exit $status
