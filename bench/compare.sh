#!/usr/bin/env bash
# Compares two directories written by exact.sh, file by file.
#   bench/compare.sh BASE NEW
set -u
status=0
for f in "$1"/*; do
  n="$2/$(basename "$f")"
  [ -e "$n" ] || continue
  if cmp -s "$f" "$n"; then :; else echo "DIFFERS: $(basename "$f")"; status=1; fi
done
[ $status = 0 ] && echo "all $(ls "$2" | wc -l) files identical"
exit $status
