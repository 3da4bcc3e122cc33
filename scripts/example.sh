#!/usr/bin/env bash
# Installs what is missing, builds, writes the bundled three-component
# example into a fresh working folder and runs afscompute mode 4 on it.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/deps.sh"
"$top/scripts/build.sh" build
work="$top/build/example"
rm -rf "$work"
"$top/build/bin/make_example" "$work" >/dev/null
cd "$work"
"$top/build/bin/afscompute" 4
echo
echo "afscompute finished in $work"
echo "  results:  $work/wrap/AFS.txt"
echo "  unknowns: $work/wrap/AFScor1.txt .. AFScor3.txt"
echo "  log:      $work/wrap/AFScomputation.log"
echo "  timing:   $work/wrap/tim.txt"
if [ -f wrap/AFS.txt ]; then
  # header: 1 endflag / 2 count1 / count2 count3 / funcalls bisections / 0 0
  read -r _ endflag < <(sed -n 1p wrap/AFS.txt)
  read -r _ c1 < <(sed -n 2p wrap/AFS.txt)
  read -r c2 c3 < <(sed -n 3p wrap/AFS.txt)
  read -r calls bis < <(sed -n 4p wrap/AFS.txt)
  echo "summary: polygon points per component: $c1 $c2 $c3; function calls $calls; bisections $bis; end flag $endflag"
fi
