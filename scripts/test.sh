#!/usr/bin/env bash
# Checks that every .h and .cc file under src/, tests/, bench/ and fuzz/ is
# formatted as .clang-format says, that no file under src/ includes a
# header of a folder above its own (src/files/ and src/host/ stand side by
# side, and src/board/ sees src/files/ only), and that src/ and tests/ pass the
# readability checks of .clang-tidy.  Builds Vantrel and runs every test
# twice: a normal build in build/ and a build with address and
# undefined-behaviour sanitizers in build-asan/, both with warnings as
# errors.  Then builds the fuzz targets with Clang in build-fuzz/, replays
# their corpora and fuzzes each for 15 seconds (fuzz/README.md has the
# longer runs).  Last, builds the Debian package and has lintian check it
# (scripts/check-deb.sh --lintian-only; the install on a clean Debian is
# the slower check, run by hand).  Installs what is missing first (as
# root).  The tests run a third time, under the thread sanitizer, in
# build-tsan/.
# The build type is set, so that what scripts/run-sample.sh left in build/
# (a Release build) does not carry over.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$repo"
"$repo/scripts/install-missing.sh" --tests

# The format first, so that a badly formatted file fails in seconds and not
# after the builds.  The version is pinned: another clang-format lays out
# some lines differently.
echo "== Format (clang-format-14, .clang-format)"
mapfile -t sources < <(find src tests bench fuzz -type f \( -name '*.h' -o -name '*.cc' \) | sort)
if ! clang-format-14 --dry-run --Werror "${sources[@]}"; then
  echo "Not formatted: run clang-format-14 -i on the files named above." >&2
  exit 1
fi

# One include root lets any file include any header, so the layers are
# checked here: a file under src/ includes only its own folder and the
# folders below it, and the two passes never include each other.
echo "== Layers (#include in src/)"
if ! find src -type f \( -name '*.h' -o -name '*.cc' \) | sort | xargs awk '
  BEGIN { rank["support"] = 0; rank["files"] = 1; rank["host"] = 1
          rank["board"] = 2; rank["core"] = 3
          rank["msglists"] = 4; rank["fileareas"] = 4; rank["run"] = 5 }
  FNR == 1 { split(FILENAME, part, "/"); own = part[2] }
  match($0, /^[ \t]*#[ \t]*include[ \t]*"[a-z_]+\//) {
    used = substr($0, RSTART, RLENGTH); sub(/.*"/, "", used); sub(/\/$/, "", used)
    if (used in rank && used != own && (rank[used] >= rank[own] ||
                                        (own == "board" && used == "host"))) {
      print FILENAME ":" FNR ": includes " used "/ from " own "/: " $0
      bad = 1
    }
  }
  END { exit bad }'; then
  echo "Includes pointing up a layer (or across the passes): see above." >&2
  exit 1
fi

# VANTREL_JOBS caps the parallel jobs on a shared machine.
jobs=${VANTREL_JOBS:-$(nproc 2>/dev/null || echo 2)}

echo "== Build and test (build/)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Debug -DVANTREL_WERROR=ON -DVANTREL_SANITIZE=OFF \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
# The readability checks of .clang-tidy, on the Debug build's compile
# commands, before the build itself. The version is pinned as the format's
# is: another clang-tidy finds other things.
echo "== Readability (clang-tidy-14, .clang-tidy)"
if ! run-clang-tidy-14 -clang-tidy-binary clang-tidy-14 -p build -j "$jobs" -quiet \
    "$repo/src/" "$repo/tests/" >build/clang-tidy.log 2>&1; then
  sed 's/\x1b\[[0-9;]*m//g' build/clang-tidy.log |
    grep -Ev '^clang-tidy-14 |warnings? generated|^Suppressed |header-filter' >&2 || true
  echo "clang-tidy found the above (whole output in build/clang-tidy.log)." >&2
  exit 1
fi
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs")

echo "== Build and test with sanitizers (build-asan/)"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DVANTREL_SANITIZE=ON -DVANTREL_WERROR=ON
cmake --build build-asan -j "$jobs"
(cd build-asan && ctest --output-on-failure -j "$jobs")

# The file layer's helper threads under ThreadSanitizer: a reported race
# fails the test it shows in (the binary ends with status 66).
echo "== Build and test with the thread sanitizer (build-tsan/)"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DVANTREL_TSAN=ON -DVANTREL_WERROR=ON
cmake --build build-tsan -j "$jobs"
(cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j "$jobs")

echo "== Fuzz targets (build-fuzz/)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVANTREL_FUZZ=ON -DVANTREL_TESTS=OFF -DVANTREL_WERROR=ON
cmake --build build-fuzz -j "$jobs" --target fuzzers
fuzz/run.sh -t 15 -j "$jobs" build-fuzz

echo "== Debian package, checked by lintian (build-release/, out/)"
VANTREL_JOBS=$jobs scripts/check-deb.sh --lintian-only

echo "== All tests passed"
