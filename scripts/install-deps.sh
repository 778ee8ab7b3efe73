#!/usr/bin/env bash
# Installs whatever the build, the program and the tests need and is not there yet.
# Idempotent: when everything is present it only checks and returns quickly.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
  # toolchain and tests
  build-essential cmake pkg-config ninja-build git
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev
  # desktop host
  libgtk-3-dev libwebkit2gtk-4.1-dev libdbusmenu-glib-dev
  libsecret-1-dev gnome-keyring libsecret-tools
  libx11-dev libxss-dev
  libsodium-dev minisign libcurl4-openssl-dev zlib1g-dev
  # reference service
  libsqlite3-dev nlohmann-json3-dev libboost-dev libssl-dev libcpp-httplib-dev
  libpq-dev postgresql libicu-dev
  # running and testing the desktop program
  xvfb xauth xdotool x11-utils imagemagick dbus dbus-x11 at-spi2-core
  desktop-file-utils xdg-utils
  # the tray icon drawn from its SVG, and a real tray panel for its test
  librsvg2-common lxqt-panel
  # browser tests and the web toolchain's runtime
  chromium nodejs npm
  # benchmarks
  nginx-light wrk sqlite3 python3 curl
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    # nodejs/npm may come from elsewhere on the machine; a working node is enough.
    case "$p" in
      nodejs) command -v node >/dev/null 2>&1 && continue ;;
      npm) command -v npm >/dev/null 2>&1 && continue ;;
    esac
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "install-deps: installing ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: missing packages and not root; run as root or install them yourself" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The web client's packages, exactly as locked.
if [ -f "$root/web/package-lock.json" ]; then
  stamp="$root/web/node_modules/.velmora-lock-stamp"
  if [ ! -f "$stamp" ] || ! cmp -s "$root/web/package-lock.json" "$stamp"; then
    echo "install-deps: npm ci in web/"
    (cd "$root/web" && npm ci --no-audit --no-fund --loglevel=error)
    cp "$root/web/package-lock.json" "$stamp"
  fi
fi
