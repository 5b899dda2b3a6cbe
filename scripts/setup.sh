#!/usr/bin/env bash
# Fresh machine: install what the build needs, build in Release and install the
# plug-in bundle into ~/.vst3/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
[ -x "$top/scripts/fetch-resources.sh" ] && "$top/scripts/fetch-resources.sh"
cmake -S "$top" -B "$top/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNORVO_BUILD_TESTS=OFF
cmake --build "$top/build/release"
if [ -d "$top/build/release/Norvo.vst3" ]; then
  mkdir -p "$HOME/.vst3"
  rm -rf "$HOME/.vst3/Norvo.vst3"
  cp -a "$top/build/release/Norvo.vst3" "$HOME/.vst3/"
  echo "Installed $HOME/.vst3/Norvo.vst3"
fi
# The user manual goes where the editor's "User Manual" item looks for it: the settings folder.
manual="$top/build/release/manual/Norvo Manual.pdf"
if [ -f "$manual" ]; then
  if [ -n "${NORVO_SETTINGS_DIR:-}" ]; then
    settings="$NORVO_SETTINGS_DIR"
  elif [ "${XDG_DATA_HOME:-}" != "" ] && [ "${XDG_DATA_HOME#/}" != "$XDG_DATA_HOME" ]; then
    settings="$XDG_DATA_HOME/Tallowerk/Norvo"
  else
    settings="$HOME/.local/share/Tallowerk/Norvo"
  fi
  mkdir -p "$settings"
  cp "$manual" "$settings/"
  echo "Installed $settings/Norvo Manual.pdf"
fi
