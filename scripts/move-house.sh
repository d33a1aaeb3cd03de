#!/usr/bin/env bash
# Moves the file layer and the host's devices out of src/support/ into
# folders of their own, once, on a clean checkout:
#
#   src/files/    the DiskInterface seam and its layers, the real layer and
#                 its rooms, board paths, the work directory, the lock, the
#                 text files, the append buffer, the bulletin rows, hashing,
#                 the archive descriptions, the site's and the log's host
#                 files
#   src/host/     the screen, the terminal and the window, held lines,
#                 processes, privileges, signals
#   src/support/  what is left: status, formatting, line templates, UniqueFd,
#                 the clock, CP437 and UTF-8, the shown text
#
# It git-mv's the sources and their tests (tests/files/, tests/host/),
# rewrites every #include "support/X.h" of a moved header and every path
# "support/X.h", "support/X.cc", "support/X_test.cc" in the sources, the
# scripts and the documents, renames the include guards, gives CMake the
# two libraries, and sets the layer check of scripts/test.sh and the map
# of HACKING.md to the new floors:
#
#   run > msglists | fileareas > core > board > files | host > support
#
# files/ and host/ stand side by side: neither includes the other.  The
# edits are made with sed over include lines and known lines, not with
# patches, so small changes elsewhere in those files do not stop it.  A
# source in src/support/ that is named in none of the lists below stops
# the script before anything is moved: add it to the list it belongs to.
# Run it from anywhere in the checkout; then build, run ctest and
# scripts/test.sh, and commit.  The script has done its work once it has
# run; delete it in the same commit.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$repo"

files_modules=(
  disk_interface disk_hints host_tools forwarding_disk withholding_disk
  byte_files
  real_disk_interface real_files pinned_name case_blind_resolver name_index
  look_ahead worker_pool board_paths work_directory directory_lock
  text_file append_buffer bulletin_rows sha256 archive_description
  host_output host_output_path host_sync log_file
)
host_modules=(
  screen terminal window_change held_lines
  process real_process privileges stop_signals
)
support_modules=(
  status format line_template unique_fd clock cp437 utf8 shown_text
)

die() {
  echo "move-house: $*" >&2
  exit 1
}

[[ -d src/support ]] || die "no src/support/ here"
[[ ! -e src/files && ! -e src/host ]] || die "src/files/ or src/host/ exists already"
if [[ -n "$(git status --porcelain)" ]]; then
  die "the checkout has uncommitted changes; commit or stash them first"
fi

# Every source of src/support/ belongs to exactly one list.
declare -A folder_of=()
for m in "${files_modules[@]}"; do folder_of[$m]=files; done
for m in "${host_modules[@]}"; do folder_of[$m]=host; done
for m in "${support_modules[@]}"; do folder_of[$m]=support; done
unknown=()
for f in src/support/*.h src/support/*.cc; do
  m=$(basename "$f")
  m=${m%.*}
  [[ -n "${folder_of[$m]:-}" ]] || unknown+=("$f")
done
if ((${#unknown[@]})); then
  die "not in any list of this script (add each to the list it belongs to): ${unknown[*]}"
fi

moved=()
for m in "${files_modules[@]}" "${host_modules[@]}"; do
  if [[ -e src/support/$m.h || -e src/support/$m.cc ]]; then
    moved+=("$m")
  else
    echo "move-house: note: src/support/$m.{h,cc} is not there; skipped" >&2
  fi
done

echo "== Moving the sources and their tests"
mkdir -p src/files src/host tests/files tests/host
for m in "${moved[@]}"; do
  to=${folder_of[$m]}
  for ext in h cc; do
    [[ -e src/support/$m.$ext ]] && git mv "src/support/$m.$ext" "src/$to/$m.$ext"
  done
  [[ -e tests/support/${m}_test.cc ]] && git mv "tests/support/${m}_test.cc" "tests/$to/${m}_test.cc"
done
# Empty folders are no use to git and confuse the globs.
rmdir --ignore-fail-on-non-empty tests/files tests/host

echo "== Rewriting includes, paths and include guards"
# One sed program: a path of a moved module, after a character that cannot
# be part of a longer folder name, gets its new folder.  That covers the
# include lines and the paths in comments, documents and scripts alike.
sed_program=$(mktemp)
trap 'rm -f "$sed_program"' EXIT
for m in "${moved[@]}"; do
  to=${folder_of[$m]}
  printf 's#(^|[^A-Za-z0-9_./-])((src|tests)/)?support/%s((_test)?\\.(h|cc)|\\.\\{h,cc\\})#\\1\\2%s/%s\\4#g\n' \
    "$m" "$to" "$m" >>"$sed_program"
  guard=$(echo "$m" | tr '[:lower:]' '[:upper:]')
  printf 's#VANTREL_SUPPORT_%s_H_#VANTREL_%s_%s_H_#g\n' \
    "$guard" "$(echo "$to" | tr '[:lower:]' '[:upper:]')" "$guard" >>"$sed_program"
done
mapfile -t texts < <(git ls-files -- src tests bench fuzz docs scripts packaging \
  '*.md' 'CMakeLists.txt' '.clang-tidy' |
  grep -Ev '^tests/fixtures/listings/|^fuzz/corpus/|^scripts/move-house\.sh$' |
  grep -E '\.(h|cc|md|txt|sh|py|1|cmake)$|CMakeLists\.txt$|\.clang-tidy$')
for f in "${texts[@]}"; do
  [[ -f "$f" ]] || continue
  # Only files that name support/ at all are rewritten (no needless writes).
  if grep -q 'support/\|VANTREL_SUPPORT_' "$f"; then
    sed -E -i -f "$sed_program" "$f"
  fi
done

# An edit of a known line; stops the script when the line is not found, so
# that nothing is half done silently.
edit() {
  local file=$1 pattern=$2 program=$3
  grep -qE "$pattern" "$file" || die "$file: no line matching: $pattern"
  sed -E -i "$program" "$file"
}

echo "== CMake: the libraries vantrel_files and vantrel_host"
edit CMakeLists.txt '^vantrel_folder_library\(board vantrel_support\)$' \
  's/^vantrel_folder_library\(board vantrel_support\)$/vantrel_folder_library(files vantrel_support)\nvantrel_folder_library(host vantrel_support)\nvantrel_folder_library(board vantrel_files)/'
edit CMakeLists.txt '^vantrel_folder_library\(core vantrel_board\)$' \
  's/^vantrel_folder_library\(core vantrel_board\)$/vantrel_folder_library(core vantrel_board vantrel_host)/'
# Hashing and the archive descriptions moved with their libraries.
edit CMakeLists.txt 'target_link_libraries\(vantrel_support PUBLIC PkgConfig::(NETTLE|LIBARCHIVE)\)' \
  's/target_link_libraries\(vantrel_support PUBLIC PkgConfig::(NETTLE|LIBARCHIVE)\)/target_link_libraries(vantrel_files PUBLIC PkgConfig::\1)/'
edit CMakeLists.txt '^# run > msglists, fileareas > core > board > support\.' \
  's/^# run > msglists, fileareas > core > board > support\. The binary is a thin$/# run > msglists, fileareas > core > board > files, host > support (files and\n# host side by side, neither including the other). The binary is a thin/'
if grep -q 'vantrel_support' bench/CMakeLists.txt; then
  sed -E -i 's/\bvantrel_support\b/vantrel_files/g' bench/CMakeLists.txt
fi
edit tests/CMakeLists.txt '^  \$\{CMAKE_CURRENT_SOURCE_DIR\}/support/\*_test\.cc$' \
  's#^  \$\{CMAKE_CURRENT_SOURCE_DIR\}/support/\*_test\.cc$#&\n  ${CMAKE_CURRENT_SOURCE_DIR}/files/*_test.cc\n  ${CMAKE_CURRENT_SOURCE_DIR}/host/*_test.cc#'

echo "== scripts/test.sh: the layer check"
edit scripts/test.sh 'rank\["support"\] = 0; rank\["board"\] = 1; rank\["core"\] = 2' \
  's/rank\["support"\] = 0; rank\["board"\] = 1; rank\["core"\] = 2/rank["support"] = 0; rank["files"] = 1; rank["host"] = 1\n          rank["board"] = 2; rank["core"] = 3/'
edit scripts/test.sh 'rank\["msglists"\] = 3; rank\["fileareas"\] = 3; rank\["run"\] = 4' \
  's/rank\["msglists"\] = 3; rank\["fileareas"\] = 3; rank\["run"\] = 4/rank["msglists"] = 4; rank["fileareas"] = 4; rank["run"] = 5/'
# The two side by side are held apart as the passes are; the board's
# readers see the file layer only.
edit scripts/test.sh 'if \(used in rank && used != own && rank\[used\] >= rank\[own\]\) \{' \
  's/if \(used in rank && used != own && rank\[used\] >= rank\[own\]\) \{/if (used in rank \&\& used != own \&\& (rank[used] >= rank[own] ||\n                                        (own == "board" \&\& used == "host"))) {/'
edit scripts/test.sh '^# header of a folder above its own, and that src/ and tests/ pass the$' \
  's/^# header of a folder above its own, and that src\/ and tests\/ pass the$/# header of a folder above its own (src\/files\/ and src\/host\/ stand side by\n# side, and src\/board\/ sees src\/files\/ only), and that src\/ and tests\/ pass the/'

echo "== HACKING.md and README.md: the map of the house"
# A document's line that another change may have reworded: a miss is told,
# to be mended by hand, and the move goes on.
doc_edit() {
  local file=$1 pattern=$2 program=$3
  if grep -qE "$pattern" "$file"; then
    sed -E -i "$program" "$file"
  else
    echo "move-house: note: $file has no line matching: $pattern; mend it by hand" >&2
  fi
}
hacking_edit() { doc_edit HACKING.md "$@"; }
hacking_edit '^\| `src/support/` \| ' \
  's#^\| `src/support/` \| .*$#| `src/files/` | the file layer: `DiskInterface` and its layers (forwarding, withholding), the host file layer (`RealDiskInterface` and its rooms), board paths, work directories, the lock, text files, bulletin rows, hashing, the archive descriptions, the site'"'"'s and the log'"'"'s host files |\n| `src/host/` | the host'"'"'s devices: the screen, the terminal and the window, held lines, child processes, the account switch, signals |\n| `src/support/` | what every floor uses: `Status`, formatting and case folding, the line templates and the renderer, `UniqueFd`, the clock, CP437 and UTF-8, the shown text |#'
hacking_edit 'The two passes sit side by side and never include each other\. `src/board/` uses nothing but$' \
  's#^The two passes sit side by side and never include each other\. `src/board/` uses nothing but$#The two passes sit side by side and never include each other, and so do `src/files/` and\n`src/host/`, both above `src/support/`. `src/board/` uses nothing but `src/files/` and#'
hacking_edit 'platform, and every POSIX call, stays in `src/support/`; above it the code sees board paths, DOS$' \
  's#platform, and every POSIX call, stays in `src/support/`; above it the code sees board paths, DOS$#platform, and every POSIX call, stays in `src/files/`, `src/host/` and `src/support/`; above them\nthe code sees board paths, DOS#'
hacking_edit '^Each folder is one static library named after it \(`vantrel_support`, `vantrel_board`,$' \
  's#^Each folder is one static library named after it \(`vantrel_support`, `vantrel_board`,$#Each folder is one static library named after it (`vantrel_support`, `vantrel_files`,\n`vantrel_host`, `vantrel_board`,#'
hacking_edit '^Above `src/support/` nothing opens a host file\.' \
  's#^Above `src/support/` nothing opens a host file\.#Above `src/files/` nothing opens a host file.#'
hacking_edit 'one allowed kind is the flag a signal handler sets, and it lives in support/ \(stop_signals\.cc,$' \
  's#one allowed kind is the flag a signal handler sets, and it lives in support/ \(stop_signals\.cc,$#one allowed kind is the flag a signal handler sets, and it lives in host/ (stop_signals.cc,#'
hacking_edit 'own tests in tests/support/:$' 's#own tests in tests/support/:$#own tests in tests/files/:#'

hacking_edit '`UniqueFd`, unique_fd\.h\)' 's#`UniqueFd`, unique_fd\.h\)#`UniqueFd`, support/unique_fd.h)#'
doc_edit README.md '^\| `src/board/` \| .*uses only `src/support/` \|$' \
  's#uses only `src/support/` \|$#uses only `src/files/` and `src/support/` |#'
doc_edit README.md '^\| `src/support/` \| ' \
  's#^\| `src/support/` \| .*$#| `src/files/` | the DOS file layer on the host and its layers, text files, bulletin rows, the host files of the site and the log |\n| `src/host/` | the screen and the terminal, child processes, signals, a root run'"'"'s switch to the board'"'"'s account |\n| `src/support/` | status, formatting, the line templates, the clock, CP437 and UTF-8 |#'

echo "== Format (include order after the rename)"
if command -v clang-format-14 >/dev/null; then
  mapfile -t sources < <(find src tests bench fuzz -type f \( -name '*.h' -o -name '*.cc' \))
  clang-format-14 -i "${sources[@]}"
else
  echo "move-house: note: clang-format-14 not found; run it before committing" >&2
fi

echo "== Left to check"
# Any include or path of a moved module still under support/ is a miss.
left=$(git grep -nE "support/($(IFS='|'; echo "${moved[*]}"))(_test)?\.(h|cc)\b" -- \
  src tests bench fuzz '*.md' docs scripts ':!scripts/move-house.sh' || true)
if [[ -n "$left" ]]; then
  echo "$left" >&2
  die "paths above still name support/ for a moved module"
fi
echo "Moved ${#moved[@]} modules. Now: cmake, build, ctest, scripts/test.sh; then git rm scripts/move-house.sh and commit."
