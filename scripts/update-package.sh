#!/usr/bin/env bash
# Builds the program from the current tree, signs it and publishes it as an
# update: the artifact, its signature and updater.json go into a downloads
# folder that the reference Service serves with --downloads DIR.
#   scripts/update-package.sh SECRET_KEY [DOWNLOADS_DIR] [BASE_URL]
# SECRET_KEY is a minisign secret key (minisign asks for its password, if it
# has one). BASE_URL is where DOWNLOADS_DIR is reachable, by default the web
# origin the build was configured with followed by /downloads.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
secret_key="${1:?usage: update-package.sh SECRET_KEY [DOWNLOADS_DIR] [BASE_URL]}"
downloads="${2:-$build/downloads}"
[ -f "$secret_key" ] || { echo "update-package: no secret key at $secret_key" >&2; exit 1; }

[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -G Ninja
cmake --build "$build" --target velmora-time -j "${JOBS:-2}"

cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
version="$(cache_value CMAKE_PROJECT_VERSION)"
base_url="${3:-$(cache_value VELMORA_WEB_ORIGIN)/downloads}"
target="linux-x86_64"
name="velmora-time-$version-$target"

mkdir -p "$downloads"
# Written under a temporary name first so a half-copied artifact is never served.
cp "$build/host/velmora-time" "$downloads/.$name.tmp"
mv -f "$downloads/.$name.tmp" "$downloads/$name"
# The manifest is not signed: the trusted comment, which the signature covers,
# is what ties the artifact to its version, target and file name, and the
# program refuses an update whose manifest says otherwise.
minisign -S -s "$secret_key" -m "$downloads/$name" -x "$downloads/$name.minisig" \
  -t "velmora-time version:$version target:$target file:$name"

python3 - "$downloads" "$name" "$version" "$target" "$base_url" <<'PY'
import datetime, json, os, sys
downloads, name, version, target, base_url = sys.argv[1:]
with open(os.path.join(downloads, name + ".minisig")) as f:
    signature = f.read()
manifest = {
    "version": version,
    "pub_date": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ"),
    "platforms": {target: {"url": base_url.rstrip("/") + "/" + name, "signature": signature}},
}
tmp = os.path.join(downloads, ".updater.json.tmp")
with open(tmp, "w") as f:
    json.dump(manifest, f, indent=2)
os.replace(tmp, os.path.join(downloads, "updater.json"))
PY
echo "update-package: $downloads/updater.json offers $version ($downloads/$name)"
