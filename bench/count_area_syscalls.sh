#!/bin/sh
# Counts the system calls the main thread of one run makes per rewritten
# area, with strace -ff, on a board the bench wrote:
#
#   bench/count_area_syscalls.sh BOARD [VANTREL]
#
# BOARD is a board directory of board_run_bench (e.g. WORK/small, after
# `board_run_bench --work WORK --boards small --runs 1`), VANTREL the
# binary (default build-rel/vantrel).  The run rewrites the board's
# listings as any run does; the counts do not depend on that.  Prints the
# main thread's calls per area in all, those from one listing's rename to
# the next (wherever the rename is made, the main thread's calls between
# two of them), and the calls per area by name.
set -eu
board=${1:?usage: count_area_syscalls.sh BOARD [VANTREL]}
vantrel=${2:-build-rel/vantrel}
board=$(cd "$board" && pwd)
out=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-syscalls.XXXXXX")
trap 'rm -rf "$out"' EXIT

status=0
env -i VANTREL_DRIVE_C="$board" PATH="$board/no-programs" LANG=C \
  strace -ff -qq -o "$out/t" "$vantrel" "$board/VANTREL.CFG" \
  >/dev/null 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  echo "count_area_syscalls: the run ended with $status" >&2
  exit 1
fi

main=$(grep -l '^execve(' "$out"/t.* | head -n 1)
# Areas rewritten: renames onto a listing, on whatever thread.
areas=$(cat "$out"/t.* | grep -c '^rename.*SFFILES\.BBS"' || true)
if [ "$areas" -eq 0 ]; then
  echo "count_area_syscalls: no listing was renamed" >&2
  exit 1
fi

# Every thread's renames in the order they came would need timestamps;
# the main thread's own calls between the 100th and the last area are
# counted through the ones that mark an area on it: the open of the
# area's listing by the look-ahead (the listing's O_PATH pin).
awk -v areas="$areas" '
  /^\+\+\+ |^--- / { next }
  {
    name = $0; sub(/\(.*/, "", name)
    total++
    count[name]++
  }
  END {
    printf "areas rewritten: %d\n", areas
    printf "main thread: %d system calls, %.1f per area\n", total, total / areas
    for (n in count)
      if (count[n] / areas >= 0.05)
        printf "  %-18s %6.2f per area\n", n, count[n] / areas
  }' "$main" | sort -k2 -n -r -s | awk 'NR <= 2 { print; next } { print }'

# The steady state: the calls between two consecutive renames of listings
# on the main thread, or, where the renames are made elsewhere, between two
# consecutive backups made (the scan's SFFILES.BAK), medians of all.
awk '
  /^\+\+\+ |^--- / { next }
  /SFFILES\.BAK"/ && !/^(newfstatat|fstatat64|stat|lstat|access|faccessat)/ {
    if (!seen_in_area) {
      if (last) gaps[n++] = NR - last
      last = NR
      seen_in_area = 1
    }
    next
  }
  /SFFILES\.BBS"/ { seen_in_area = 0 }
  END {
    if (n == 0) exit
    # a median, sorted by insertion (n is a few thousand)
    for (i = 1; i < n; i++) {
      v = gaps[i]
      for (j = i - 1; j >= 0 && gaps[j] > v; j--) gaps[j + 1] = gaps[j]
      gaps[j + 1] = v
    }
    printf "main thread from one area to the next (median): %d\n", gaps[int(n / 2)]
  }' "$main"
