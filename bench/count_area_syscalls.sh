#!/bin/sh
# Counts the system calls the main thread of one run makes per file area,
# with strace -ff, on a board that board_run_bench wrote:
#
#   bench/count_area_syscalls.sh BOARD [VANTREL]
#
# BOARD is a board directory of board_run_bench (WORK/small after
# `board_run_bench --work WORK --boards small --runs 1`), VANTREL the
# binary (default build-rel/vantrel).  The run rewrites the board's
# listings as any run of the bench does.  Printed: the main thread's calls
# in all divided by the areas, the calls of one area in the middle of the
# board (from one area record's read to the next, the record being read
# once per area), their median over the areas, and the calls per area by
# name.
set -eu
board=${1:?usage: count_area_syscalls.sh BOARD [VANTREL]}
vantrel=${2:-build-rel/vantrel}
board=$(cd "$board" && pwd)
strace=$(command -v strace || echo /usr/bin/strace)
out=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-syscalls.XXXXXX")
trap 'rm -rf "$out"' EXIT

status=0
env -i VANTREL_DRIVE_C="$board" PATH="$board/no-programs" LANG=C \
  "$strace" -ff -qq -o "$out/t" "$vantrel" "$board/VANTREL.CFG" \
  >/dev/null 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  echo "count_area_syscalls: the run ended with $status" >&2
  exit 1
fi
main=$(grep -l '^execve(' "$out"/t.* | head -n 1)

# An area begins where its 256-byte record is read.
awk '
  /^\+\+\+ |^--- / { next }
  {
    total++
    name = $0
    sub(/\(.*/, "", name)
    if ($0 ~ /^pread64\(.*, 256, [0-9]+\) += 256$/) {
      if (areas > 0) gaps[areas - 1] = total - start
      start = total
      areas++
    }
    if (areas > 0) count[name]++
  }
  END {
    if (areas < 2) { print "count_area_syscalls: no areas found"; exit 1 }
    printf "areas: %d\n", areas
    printf "main thread: %d calls in all, %.1f per area\n", total, total / areas
    n = areas - 1
    for (i = 1; i < n; i++) {
      v = gaps[i]
      for (j = i - 1; j >= 0 && gaps[j] > v; j--) gaps[j + 1] = gaps[j]
      gaps[j + 1] = v
    }
    printf "from one area to the next: median %d, least %d, most %d\n",
      gaps[int(n / 2)], gaps[0], gaps[n - 1]
    for (name in count)
      if (count[name] / areas >= 0.05)
        printf "  %6.2f %s\n", count[name] / areas, name > names
  }' names="$out/names" "$main"
echo "per area by name, from the first record on:"
sort -rn "$out/names"

echo "one area in the middle:"
awk -v want="$(grep -cE '^pread64\(.*, 256, [0-9]+\) += 256$' "$main")" '
  /^pread64\(.*, 256, [0-9]+\) += 256$/ { area++ }
  area == int(want / 2) && !/^\+\+\+ |^--- / { print "  " substr($0, 1, 110) }
' "$main"
