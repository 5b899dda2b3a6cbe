#!/usr/bin/env bash
# Rules of the source tree: includes never climb out of a folder with "../", tests build the product through its
# targets (no test CMakeLists.txt names a product source), and the tests share one temporary-folder helper.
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
exit $status
