#!/bin/sh
# Renders the README's pictures of every bulletin family and listing header
# in each of the seven styles, from the program's own output on the sample
# board:
#
#   docs/make-pictures.sh
#
# For each style 1 to 7 the sample board is built afresh, the three style
# lines of its configuration are set to that style, vantrel runs once on it,
# and Debian's ansilove turns the CP437 and ANSI text into PNG files:
#
#   docs/pictures/message-bulletin-style<N>-plain.png   MGlst<level>.BBS
#   docs/pictures/message-bulletin-style<N>-colour.png  MGLst<level>.CLR
#   docs/pictures/file-bulletin-style<N>-plain.png      Filst<level>.BBS
#   docs/pictures/file-bulletin-style<N>-colour.png     Filst<level>.CLR
#   docs/pictures/listing-header-style<N>-plain.png     top of a rewritten
#                                                       SFFILES.BBS
#
# Run it from a configured build (cmake -S . -B build && cmake --build
# build). The pictures are replaced only when every one of them was made.
set -eu

# --- What the script relies on; change here if the board or the build moves.
# The configuration file that make_board writes, relative to the board.
CONFIG_NAME=VANTREL.CFG
# Configuration lines holding the listing-header, message-bulletin and
# file-bulletin styles ("Y <style>" each).
HEADER_STYLE_LINE=9
MESSAGE_STYLE_LINE=10
FILE_STYLE_LINE=11
# Security level whose bulletins are pictured; empty: the level with the
# largest bulletin, so that the picture shows the most rows.
PICTURE_LEVEL=""
# Lines of text kept in a picture, so that the pictures stay small.
BULLETIN_LINES=30
HEADER_LINES=20
# ansilove's code-page 437 font of the 80x25 text mode.
FONT=80x25

root=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$root/build}
VANTREL=${VANTREL:-$BUILD_DIR/vantrel}
MAKE_BOARD=${MAKE_BOARD:-$BUILD_DIR/tests/make_board}
SAMPLE_BOARD=${SAMPLE_BOARD:-$root/examples/sample-board.txt}
PICTURE_DIR=$root/docs/pictures

export LC_ALL=C

fail() {
  echo "make-pictures: $*" >&2
  exit 1
}

scratch=""
cleanup() {
  if [ -n "$scratch" ] && [ -d "$scratch" ]; then
    rm -rf "$scratch"
  fi
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM

[ -x "$VANTREL" ] || fail "no vantrel at $VANTREL; build first or set VANTREL"
[ -x "$MAKE_BOARD" ] ||
  fail "no make_board at $MAKE_BOARD; build first or set MAKE_BOARD"
[ -f "$SAMPLE_BOARD" ] || fail "no sample board description at $SAMPLE_BOARD"
if ! command -v ansilove >/dev/null 2>&1; then
  if [ "$(id -u)" -eq 0 ]; then
    apt-get install -y ansilove >&2 || fail "ansilove cannot be installed"
  else
    fail "ansilove is missing; install Debian's ansilove package"
  fi
fi

scratch=$(mktemp -d)
new_pictures=$scratch/pictures
mkdir -p "$new_pictures"

# set_style CONFIG LINE STYLE: the value of that line (the text before its
# ';' comment) becomes "Y STYLE"; the comment and the CR LF end stay.
set_style() {
  awk -v line="$2" -v value="Y $3" '
    NR == line {
      end = ""
      if (sub(/\r$/, "")) end = "\r"
      cut = index($0, ";")
      $0 = (cut > 0) ? value " " substr($0, cut) : value
      $0 = $0 end
    }
    { print }
  ' "$1" >"$1.new"
  mv "$1.new" "$1"
}

# find_file DIR NAME: the file of that name under DIR, letter case ignored
# as the board's DOS paths ignore it; empty when there is none.
find_file() {
  find "$1" -type f -iname "$2" | sort | head -n 1
}

# level_of DIR PREFIX: $PICTURE_LEVEL, or the level of the largest
# PREFIX<level>.BBS under DIR (ties go to the first name in sort order).
level_of() {
  if [ -n "$PICTURE_LEVEL" ]; then
    echo "$PICTURE_LEVEL"
    return
  fi
  best=$(find "$1" -type f -iname "$2*.bbs" | sort |
    while read -r f; do
      echo "$(wc -c <"$f") $f"
    done | sort -s -k1,1nr | head -n 1 | cut -d' ' -f2-)
  [ -n "$best" ] || return 0
  name=$(basename "$best" | cut -c"$((${#2} + 1))"-)
  echo "${name%.*}"
}

# render TEXTFILE LINES PICTURE: the first LINES lines as a PNG.  A
# bulletin opens with a form feed, which clears the caller's screen; the
# picture starts on that clean screen, so the form feed is left out rather
# than drawn as a CP437 glyph.
render() {
  head -n "$2" "$1" | tr -d '\014' >"$scratch/picture.ans"
  ansilove -q -t ans -f "$FONT" -o "$3" "$scratch/picture.ans" >/dev/null ||
    fail "ansilove failed on $1"
}

# picture_bulletins BOARD STYLE FAMILY PLAIN_PREFIX COLOUR_PREFIX
picture_bulletins() {
  level=$(level_of "$1" "$4")
  [ -n "$level" ] || fail "style $2: no $4*.BBS was written"
  plain=$(find_file "$1" "$4$level.bbs")
  colour=$(find_file "$1" "$5$level.clr")
  [ -n "$plain" ] || fail "style $2: no $4$level.BBS was written"
  [ -n "$colour" ] || fail "style $2: no $5$level.CLR was written"
  render "$plain" "$BULLETIN_LINES" "$new_pictures/$3-style$2-plain.png"
  render "$colour" "$BULLETIN_LINES" "$new_pictures/$3-style$2-colour.png"
}

# picture_header BOARD STYLE: the first listing that the run changed, which
# is one that received a header (areas skipped by line 14 stay as they are).
picture_header() {
  listing=$(cd "$1" && find . -type f -iname sffiles.bbs | sort |
    while read -r f; do
      if ! cmp -s "$1/$f" "$pristine/$f"; then
        echo "$1/$f"
        break
      fi
    done)
  [ -n "$listing" ] || fail "style $2: no listing received a header"
  render "$listing" "$HEADER_LINES" "$new_pictures/listing-header-style$2-plain.png"
}

# A board as make_board leaves it, to tell which listings a run rewrote.
pristine=$scratch/pristine
mkdir -p "$pristine"
"$MAKE_BOARD" "$SAMPLE_BOARD" "$pristine" >/dev/null ||
  fail "make_board failed on $SAMPLE_BOARD"

for style in 1 2 3 4 5 6 7; do
  board=$scratch/style$style
  mkdir -p "$board"
  # make_board prints the VANTREL_DRIVE_X=DIR settings the board needs (C:
  # and the CD-ROM's D:); the scratch paths hold no blanks.
  drives=$("$MAKE_BOARD" "$SAMPLE_BOARD" "$board") ||
    fail "make_board failed on $SAMPLE_BOARD"
  config=$board/$CONFIG_NAME
  [ -f "$config" ] || fail "make_board wrote no $CONFIG_NAME"
  set_style "$config" "$HEADER_STYLE_LINE" "$style"
  set_style "$config" "$MESSAGE_STYLE_LINE" "$style"
  set_style "$config" "$FILE_STYLE_LINE" "$style"

  # Standard output is not a terminal, so no status screen is drawn; any
  # error line goes to the log.
  # shellcheck disable=SC2086  # one word per drive setting
  if ! (cd "$board" && env $drives "$VANTREL" "$config") \
    </dev/null >"$scratch/style$style.log" 2>&1; then
    cat "$scratch/style$style.log" >&2
    fail "style $style: vantrel failed"
  fi

  picture_bulletins "$board" "$style" message-bulletin MGlst MGLst
  picture_bulletins "$board" "$style" file-bulletin Filst Filst
  picture_header "$board" "$style"
  echo "make-pictures: style $style done" >&2
done

mkdir -p "$PICTURE_DIR"
rm -f "$PICTURE_DIR"/message-bulletin-style*.png \
  "$PICTURE_DIR"/file-bulletin-style*.png \
  "$PICTURE_DIR"/listing-header-style*.png
cp "$new_pictures"/*.png "$PICTURE_DIR"/
echo "make-pictures: $(find "$new_pictures" -name '*.png' | wc -l) pictures in $PICTURE_DIR"
