#!/usr/bin/env bash
# Builds with tests and runs the whole suite, then once more under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${NORVO_JOBS:-$(nproc)}
"$top/scripts/deps.sh"
[ -x "$top/scripts/fetch-resources.sh" ] && "$top/scripts/fetch-resources.sh"

run_suite() { # build-dir, extra cmake args...
  local dir=$1; shift
  cmake -S "$top" -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

run_suite "$top/build/test" -DCMAKE_BUILD_TYPE=RelWithDebInfo

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_suite "$top/build/asan" -DCMAKE_BUILD_TYPE=Debug -DNORVO_SANITIZE=address,undefined -DNORVO_BUILD_BENCH=OFF

# The fuzz targets (state restore, presets, envelope presets, sysex banks, settings), each for a
# bounded time from its seed corpus, built with clang's libFuzzer under ASan and UBSan.
if command -v clang++ >/dev/null; then
  CC=clang CXX=clang++ cmake -S "$top" -B "$top/build/fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DNORVO_FUZZ=ON -DNORVO_SANITIZE=address,undefined -DNORVO_BUILD_BENCH=OFF
  cmake --build "$top/build/fuzz" -j "$jobs" --target fuzz_targets
  ctest --test-dir "$top/build/fuzz" --output-on-failure -j "$jobs" -L fuzz
fi

# The concurrency test alone under ThreadSanitizer.
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
cmake -S "$top" -B "$top/build/tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DNORVO_SANITIZE=thread -DNORVO_BUILD_BENCH=OFF
cmake --build "$top/build/tsan" -j "$jobs" --target test_concurrency
ctest --test-dir "$top/build/tsan" --output-on-failure -R concurrency
