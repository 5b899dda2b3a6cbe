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
count=$(find "$top/tests" -name TempDir.h | wc -l)
[ "$count" -eq 1 ] || fail "tests/ holds $count TempDir.h"
exit $status
