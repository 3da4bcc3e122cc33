#!/usr/bin/env bash
# Records every file the programs write, to show that a change keeps them.
#
#   scripts/snapshot.sh record <build folder> <record folder>
#   scripts/snapshot.sh compare <record folder> <record folder>
#
# record puts a recording stand-in in place of each program of the build,
# runs the whole test suite and the bundled example in every mode of
# afscompute, and restores the programs.  Each run is filed under a key made
# of the program, its arguments and the working folder's files before the
# run, so two recordings compare run by run wherever the same inputs were
# given: exit status, standard output and error, and every file written or
# changed (timing records only by their presence).  The calendar clock is
# fixed, so the random generator is seeded alike in both recordings.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
programs=(afscompute afsslice afsray afsborder profilefit profilescan baselinefit)

record() {
    local build out
    build="$(cd "$1" && pwd)"
    mkdir -p "$2"
    out="$(cd "$2" && pwd)"
    rm -rf "$out/runs" "$out/nondeterministic"
    mkdir -p "$out/runs"
    gcc -O2 -shared -fPIC -o "$out/fixed_time.so" "$top/scripts/snapshot/fixed_time.c"
    local bin="$build/bin" p
    restore() {
        for p in "${programs[@]}"; do
            if [ -f "$bin/.$p.real" ]; then mv -f "$bin/.$p.real" "$bin/$p"; fi
        done
    }
    trap restore EXIT
    for p in "${programs[@]}"; do
        mv "$bin/$p" "$bin/.$p.real"
        sed "s/@NAME@/$p/" "$top/scripts/snapshot/wrapper.sh" >"$bin/$p"
        chmod +x "$bin/$p"
    done
    export AFS_SNAPSHOT_DIR="$out"
    ctest --test-dir "$build" -j"$(nproc)" >"$out/ctest.log" 2>&1 || echo "some tests failed (see $out/ctest.log)"

    # The bundled example in every mode of afscompute.
    local work mode
    work="$(mktemp -d)"
    "$bin/make_example" "$work/example" >/dev/null
    # (a build whose make_example has no mode-0 layout runs mode 0 on the example as it is)
    "$bin/make_example" "$work/example0" 0 >/dev/null 2>&1 || cp -r "$work/example" "$work/example0"
    for mode in -1 0 1 2 3 4 5 8; do
        rm -rf "$work/m"
        if [ "$mode" = 0 ]; then cp -r "$work/example0" "$work/m"; else cp -r "$work/example" "$work/m"; fi
        (cd "$work/m" && "$bin/afscompute" "$mode" >/dev/null 2>&1) || true
    done
    rm -rf "$work"
    restore
    trap - EXIT
    echo "recorded $(ls "$out/runs" | wc -l) distinct runs in $out"
    if [ -s "$out/nondeterministic" ]; then
        echo "runs whose outputs differed for the same inputs: $(sort -u "$out/nondeterministic" | wc -l)"
    fi
}

compare() {
    local a="$1/runs" b="$2/runs" same=0 differ=0 k
    for k in $(comm -12 <(ls "$a") <(ls "$b")); do
        if diff -r -q "$a/$k" "$b/$k" >/dev/null; then
            same=$((same + 1))
        else
            differ=$((differ + 1))
            echo "differs: $k ($(tr '\n' ' ' <"$a/$k/command"))"
            diff -r "$a/$k" "$b/$k" | head -20 || true
        fi
    done
    echo "runs compared: $((same + differ)), identical: $same, different: $differ," \
        "only in the first: $(comm -23 <(ls "$a") <(ls "$b") | wc -l)," \
        "only in the second: $(comm -13 <(ls "$a") <(ls "$b") | wc -l)"
    [ "$differ" -eq 0 ]
}

case "${1:-}" in
record) record "$2" "$3" ;;
compare) compare "$2" "$3" ;;
*) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
esac
