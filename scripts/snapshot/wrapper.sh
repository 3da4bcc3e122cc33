#!/usr/bin/env bash
# Stands in for one program while outputs are recorded (see snapshot.sh).
# Runs the real program with the fixed calendar time and files what it wrote
# under a key made of the program, its arguments and every file, folder and
# link of the working folder before the run.
set -u
name="@NAME@"
real="$(dirname "$0")/.$name.real"
snap="${AFS_SNAPSHOT_DIR:?AFS_SNAPSHOT_DIR is not set}"
# A test's own preload (the fault shim) goes to the program only, after the
# fixed clock; the faults it is asked for are part of the run's inputs.
preload="${LD_PRELOAD:-}"
unset LD_PRELOAD
faults="$(env | grep '^AFS_FAULT_' | LC_ALL=C sort)"

listing() {
    find . -type f ! -name .stdout ! -name .stderr -print0 | LC_ALL=C sort -z | xargs -0r sha1sum
}
# Folders and links (a folder or a link in place of a result file is an input too).
others() {
    find . -mindepth 1 ! -type f -printf '%y %p %l\n' | LC_ALL=C sort
}
before="$(listing)"
key="$({ echo "$name"; printf '%s\n' "$@"; echo "$before"; others; if [ -n "$faults" ]; then echo "$faults"; fi; } | sha1sum | cut -c1-20)"
tmp="$(mktemp -d "$snap/tmp.XXXXXX")"
LD_PRELOAD="$snap/fixed_time.so${preload:+:$preload}" "$real" "$@" >"$tmp/stdout" 2>"$tmp/stderr"
status=$?
cat "$tmp/stdout"
cat "$tmp/stderr" >&2

{ echo "$name"; printf 'arg %s\n' "$@"; } >"$tmp/command"
echo "$status" >"$tmp/status"
after="$(listing)"
# Every file that is new or changed; timing records only by their presence.
mkdir -p "$tmp/files"
# (comm wants its lines sorted as wholes; the listings are sorted by path)
comm -13 <(echo "$before" | LC_ALL=C sort) <(echo "$after" | LC_ALL=C sort) | while read -r _ f; do
    dest="$tmp/files/${f#./}"
    mkdir -p "$(dirname "$dest")"
    case "$(basename "$f")" in
    tim.txt | timPLA.txt) echo "timing record" >"$dest" ;;
    *) cp "$f" "$dest" ;;
    esac
done
comm -23 <(echo "$before" | awk '{print $2}' | LC_ALL=C sort) <(echo "$after" | awk '{print $2}' | LC_ALL=C sort) >"$tmp/removed"

if ! mv -T "$tmp" "$snap/runs/$key" 2>/dev/null; then
    # Same inputs seen before: the outputs must agree.
    if ! diff -r -q "$tmp" "$snap/runs/$key" >/dev/null; then
        echo "$key" >>"$snap/nondeterministic"
    fi
    rm -rf "$tmp"
fi
exit "$status"
