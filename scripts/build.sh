#!/usr/bin/env bash
# Configures and builds the project into the given folder (default: build).
# Extra arguments go to cmake's configure step. The build's output is kept
# in <folder>/build.log and shown only when the build fails.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-build}"; shift || true
mkdir -p "$top/$dir"
log="$top/$dir/build.log"
echo "building $dir ..."
if ! { cmake -S "$top" -B "$top/$dir" "$@" && cmake --build "$top/$dir" -j"$(nproc)"; } >"$log" 2>&1; then
  cat "$log"
  echo "build failed ($log)" >&2
  exit 1
fi
