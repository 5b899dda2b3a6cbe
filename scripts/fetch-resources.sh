#!/usr/bin/env bash
# Fetches the resources that Debian does not package into build/resources-cache/ (kept out of git):
# RobotoMono-Regular.ttf and its licence, from the npm package @expo-google-fonts/roboto-mono.
# Does nothing when they are already there. Configuring only reads them; it never fetches them.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cache="$top/build/resources-cache"
package="@expo-google-fonts/roboto-mono@0.4.2"
font="$cache/RobotoMono-Regular.ttf"
licence="$cache/RobotoMono-LICENSE.txt"

[ -s "$font" ] && [ -s "$licence" ] && exit 0

mkdir -p "$cache"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Without the registry the build still goes on; the font is then missing from the bundle and the build says so.
if ! (cd "$work" && npm pack "$package" --silent >/dev/null 2>&1); then
  echo "fetch-resources: could not fetch $package; RobotoMono-Regular.ttf stays missing" >&2
  exit 0
fi
tarball=$(ls "$work"/*.tgz)
tar -xzf "$tarball" -C "$work" package/400Regular/RobotoMono_400Regular.ttf package/LICENSE_FONT
# Move into place only when complete, so an interrupted fetch is retried next time.
cp "$work/package/400Regular/RobotoMono_400Regular.ttf" "$font.tmp" && mv "$font.tmp" "$font"
cp "$work/package/LICENSE_FONT" "$licence.tmp" && mv "$licence.tmp" "$licence"
echo "Fetched $font"
