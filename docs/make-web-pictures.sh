#!/bin/sh
# Renders the README's pictures of the site that --html writes, from the
# program's own output on the sample board, as Debian's chromium shows it
# headless at a phone's width:
#
#   docs/pictures/web-index.png    index.html
#   docs/pictures/web-area-1.png   area-1.html
#
# Run it from a configured build (cmake -S . -B build && cmake --build
# build) with chromium installed (scripts/install-missing.sh --tests).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
VANTREL=$root/build/vantrel
MAKE_BOARD=$root/build/tests/make_board
PICTURE_DIR=$root/docs/pictures
for tool in "$VANTREL" "$MAKE_BOARD" /usr/bin/chromium; do
  [ -x "$tool" ] || { echo "make-web-pictures: $tool is missing" >&2; exit 1; }
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-web-pictures-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
board=$scratch/board
drives=$("$MAKE_BOARD" "$root/examples/sample-board.txt" "$board")
# shellcheck disable=SC2086  # one word per drive setting
(cd "$board" && env $drives "$VANTREL" --html "$scratch/site" VANTREL.CFG) \
  </dev/null >"$scratch/run.log" 2>&1 || { cat "$scratch/run.log" >&2; exit 1; }

for page in index area-1; do
  # As root the browser's sandbox cannot start; a fresh profile, and none
  # of the browser's own traffic.
  HOME=$scratch /usr/bin/chromium --headless --no-sandbox --disable-gpu \
    --disable-background-networking --disable-component-update \
    --disable-sync --no-first-run --user-data-dir="$scratch/profile" \
    --window-size=412,760 --screenshot="$scratch/web-$page.png" \
    "file://$scratch/site/$page.html" >"$scratch/chromium.log" 2>&1 ||
    { cat "$scratch/chromium.log" >&2; exit 1; }
done
mkdir -p "$PICTURE_DIR"
cp "$scratch"/web-*.png "$PICTURE_DIR"/
echo "make-web-pictures: web-index.png and web-area-1.png in $PICTURE_DIR"
