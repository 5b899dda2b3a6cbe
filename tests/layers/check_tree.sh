#!/usr/bin/env bash
# Rules of the source tree: includes never climb out of a folder with "../", a layer's files include nothing of the
# layers above it and name their own folder, tests build the product through its targets (no test CMakeLists.txt
# names a product source), and the tests share one temporary-folder helper.
set -u
top=$1
status=0
fail() { echo "$1"; status=1; }

if out=$(grep -rn '#include "\.\./' "$top/Plugins" "$top/framework" "$top/tools" "$top/tests"); then
  fail "includes with ../:"$'\n'"$out"
fi
if out=$(grep -rnE '(Plugins|\.\.)/[^ ]*\.(cpp|cc|c)\b' --include=CMakeLists.txt "$top/tests"); then
  fail "test CMakeLists.txt naming product sources:"$'\n'"$out"
fi
if out=$(grep -rnw --include='*.cpp' --include='*.h' --include='*.inc' mkdtemp "$top/tests" |
         grep -v "^$top/tests/support/TempDir.h:"); then
  fail "temporary folders made without tests/support/TempDir.h:"$'\n'"$out"
fi
# Folder of the plug-in, then what its files may not include ("." is the plug-in class's own folder). A quoted
# include finds its includer's folder first, so the include path alone would let the plug-in class reach the editor.
plugin=$top/Plugins/Norvo
while read -r dir banned; do
  for prefix in $banned; do
    if out=$(find "$plugin/$dir" -maxdepth 1 \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' \) -print0 |
             xargs -0 grep -n "#include \"$prefix"); then
      fail "$dir/ reaches up to $prefix:"$'\n'"$out"
    fi
  done
done <<LAYERS
model dsp/ presets/ sysex/ controls/ editor/ _Shared/ Norvo.h
dsp presets/ sysex/ controls/ editor/ _Shared/ Norvo.h
presets dsp/ sysex/ controls/ editor/ _Shared/ Norvo.h
sysex dsp/ presets/ controls/ editor/ _Shared/ Norvo.h
. controls/ editor/ _Shared/
controls sysex/ editor/ Norvo.h
../_Shared/Controls model/ dsp/ presets/ sysex/ controls/ editor/ Norvo.h
LAYERS
# A neighbour in the same folder is included by its folder's name too ("dsp/Lfo.h", not "Lfo.h").
for dir in model dsp presets sysex controls editor; do
  for f in "$plugin/$dir"/*.cpp "$plugin/$dir"/*.h; do
    [ -e "$f" ] || continue
    for h in $(grep -o '#include "[^"/]*"' "$f" | sed 's/#include "//;s/"//'); do
      [ -f "$plugin/$dir/$h" ] && fail "$f includes \"$h\" without its folder"
    done
  done
done
exit $status
