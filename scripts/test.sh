#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite twice:
# once in the normal build and once with AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/deps.sh"
jobs="$(nproc)"

"$top/scripts/build.sh" build
ctest --test-dir "$top/build" -j"$jobs" --output-on-failure

"$top/scripts/build.sh" build-asan -DAFS_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$top/build-asan" -j"$jobs" --output-on-failure
echo "all tests passed (normal and sanitizer builds)"
