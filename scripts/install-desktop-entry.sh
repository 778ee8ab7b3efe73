#!/usr/bin/env bash
# Registers the desktop program for the current user: its .desktop entry (with
# the absolute path of EXECUTABLE), its icon, and the handler for
# "velmoratime:" URLs, so the browser hands sign-in callbacks back to it.
# Everything goes under $XDG_DATA_HOME and $XDG_CONFIG_HOME, so inside
# scripts/desktop-session.sh it stays in that session's private home.
#
#   scripts/install-desktop-entry.sh EXECUTABLE [APP_ID]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
packaging="$root/host/packaging"
[ $# -ge 1 ] || { echo "usage: $0 EXECUTABLE [APP_ID]" >&2; exit 2; }
executable="$(realpath -- "$1")"
app_id="${2:-com.velmora.time}"
[ -x "$executable" ] || { echo "install-desktop-entry: $executable is not an executable" >&2; exit 1; }
# Exec takes a quoted path; characters that need escaping inside the quotes
# are refused rather than guessed at.
case "$executable" in
  *[\"\`\$\\]* | *$'\n'*) echo "install-desktop-entry: unsupported characters in $executable" >&2; exit 1 ;;
esac

data_home="${XDG_DATA_HOME:-$HOME/.local/share}"
config_home="${XDG_CONFIG_HOME:-$HOME/.config}"
applications="$data_home/applications"
mkdir -p "$applications" "$config_home"

entry="$applications/$app_id.desktop"
staging="$(mktemp -d)"
trap 'rm -rf "$staging"' EXIT
sed -e "s|^Exec=.*|Exec=\"$executable\" %u|" -e "s|^Icon=.*|Icon=$app_id|" \
  "$packaging/com.velmora.time.desktop" > "$staging/$app_id.desktop"
desktop-file-validate "$staging/$app_id.desktop"
mv "$staging/$app_id.desktop" "$entry"

for size in 128 256; do
  icons="$data_home/icons/hicolor/${size}x${size}/apps"
  mkdir -p "$icons"
  cp "$packaging/icons/com.velmora.time-$size.png" "$icons/$app_id.png"
done

update-desktop-database "$applications"
XDG_CONFIG_HOME="$config_home" XDG_DATA_HOME="$data_home" \
  xdg-mime default "$app_id.desktop" x-scheme-handler/velmoratime
echo "install-desktop-entry: velmoratime: links open $executable ($entry)"
