#!/usr/bin/env bash
# Builds Vantrel (Release, in build/), writes the sample board of
# examples/sample-board.txt into a scratch directory (a new one from mktemp,
# or the directory given as $1) and runs the program on it, as a sysop
# would from the board's drive C:.  Then says where every output went.
# Nothing in the repository is changed apart from build/.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$repo/scripts/install-missing.sh"

jobs=$(nproc 2>/dev/null || echo 2)
echo "== Building Vantrel in $repo/build"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# Warnings are not errors here (scripts/test.sh makes them so): this build
# only has to run.  The compiler's output is shown only when it fails.
if ! { cmake -S "$repo" -B "$repo/build" -DCMAKE_BUILD_TYPE=Release \
         -DVANTREL_WERROR=OFF -DVANTREL_SANITIZE=OFF &&
       cmake --build "$repo/build" -j "$jobs" --target vantrel make_board; } \
       >"$log" 2>&1; then
  cat "$log" >&2
  echo "The build failed." >&2
  exit 1
fi

if [ $# -ge 1 ]; then
  board=$1
  mkdir -p "$board"
else
  board=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-sample-XXXXXX")
fi
board=$(cd "$board" && pwd)

echo "== Writing the sample board into $board"
# make_board prints the VANTREL_DRIVE_X=DIR settings the board needs.
mapfile -t drives < <("$repo/build/tests/make_board" "$repo/examples/sample-board.txt" "$board")
for d in "${drives[@]}"; do echo "   $d"; done

echo "== Running: vantrel $board/VANTREL.CFG"
set +e
(cd "$board" && env "${drives[@]}" "$repo/build/vantrel" "$board/VANTREL.CFG")
code=$?
set -e
echo
echo "== Vantrel ended with exit code $code"

# Shows a host file under its DOS name: C: is $board, D: is $board/CDROM.
dos_name() {
  local rel=${1#"$board"/}
  case "$rel" in
    CDROM/*) rel=${rel#CDROM/}; printf 'D:\\%s' "${rel//\//\\}" ;;
    *) printf 'C:\\%s' "${rel//\//\\}" ;;
  esac
}
show() {
  local title=$1
  shift
  echo "-- $title"
  local found=0 f
  while IFS= read -r f; do
    found=1
    printf '   %-34s %9s bytes  %s\n' "$(dos_name "$f")" "$(stat -c %s "$f")" "$f"
  done < <(find "$board" -type f \( "$@" \) | sort)
  [ $found -eq 1 ] || echo "   (none)"
}

show "Message-area bulletins (plain .BBS and colour .CLR)" -iname 'MGlst*'
show "File-area bulletins" -iname 'Filst*'
show "File listings with their headers, and the backups of the old ones" \
  -iname 'SFFILES.*'
show "Master list and its archive" -iname 'ALLFILES.*'

# The master-list area's listing ends with the two entries of this run, and
# the archive is tested with the archiver that made it.
master_listing=$(find "$board/FILES/MASTER" -maxdepth 1 -type f -iname 'SFFILES.BBS' | head -n 1)
if [ -n "$master_listing" ]; then
  echo "-- The entries in $(dos_name "$master_listing")"
  tr -d '\r' <"$master_listing" | grep -a '^ALLFILES\.' | sed 's/^/   /'
fi
archive=$(find "$board/FILES/MASTER" -maxdepth 1 -type f \( -iname 'ALLFILES.ZIP' -o -iname 'ALLFILES.ARJ' \) | head -n 1)
if [ -n "$archive" ]; then
  echo "-- Testing $(dos_name "$archive")"
  case "$archive" in
    *.[Zz][Ii][Pp]) unzip -t "$archive" | sed 's/^/   /' ;;
    *) arj t "$archive" | tail -n 2 | sed 's/^/   /' ;;
  esac
fi
echo
echo "The bulletins are CP437 text; to read one on a UTF-8 terminal:"
echo "   iconv -f CP437 -t UTF-8 $board/SF/TEXT/Filst10.CLR"
exit "$code"
