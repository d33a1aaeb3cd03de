#!/usr/bin/env bash
# Runs the fuzz targets of a fuzz build.  For each target it first replays
# every input of fuzz/corpus/<target>/, then fuzzes for a while on a copy of
# that corpus in a work directory, so that the repository is never written
# to.  Any crash, sanitizer report, timeout or failed check ends it with a
# non-zero exit code; the input that did it is kept under
# BUILD_DIR/fuzz-findings/<target>/ and the target's log beside it.
#
#   fuzz/run.sh [-t SECONDS] [-w WORK_DIR] [-j JOBS] [BUILD_DIR [TARGET...]]
#
#   BUILD_DIR  the build configured with -DVANTREL_FUZZ=ON (build-fuzz)
#   TARGET     settings, listing, records, description (default: all of them)
#   -t         seconds of fuzzing per target after the replay (15; 0 only
#              replays)
#   -w         keep the grown corpora in WORK_DIR/<target>/ (default: a
#              scratch directory that is removed at the end)
#   -j         targets fuzzed at the same time (default: all)
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=15
work=
jobs=0
while getopts "t:w:j:" opt; do
  case $opt in
    t) seconds=$OPTARG ;;
    w) work=$OPTARG ;;
    j) jobs=$OPTARG ;;
    *) echo "usage: fuzz/run.sh [-t SECONDS] [-w WORK_DIR] [-j JOBS] [BUILD_DIR [TARGET...]]" >&2
       exit 2 ;;
  esac
done
shift $((OPTIND - 1))
build=${1:-$repo/build-fuzz}
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(settings listing records description)
build=$(cd "$build" && pwd)

if [ -z "$work" ]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-fuzz.XXXXXX")
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"
findings=$build/fuzz-findings

# The longest input each target is given: a listing needs room for a few
# dozen lines, a configuration for its sixteen, a record file for a few
# records.
max_len() {
  case $1 in
    listing) echo 8192 ;;
    description) echo 16384 ;;
    settings) echo 4096 ;;
    *) echo 2048 ;;
  esac
}

# Replays the corpus and fuzzes one target; the log goes to the findings.
# Runs in a background subshell, so it looks at each exit status itself.
run_target() {
  set +e
  local target=$1
  local binary=$build/fuzz/${target}_fuzzer
  local corpus=$repo/fuzz/corpus/$target
  local out=$findings/$target
  local log=$findings/$target.log
  mkdir -p "$out" "$work/$target"
  if [ ! -x "$binary" ]; then
    echo "fuzz: no $binary; build the fuzz targets first" >&2
    return 1
  fi
  local common=(-timeout=10 -rss_limit_mb=2048 -artifact_prefix="$out/")
  local dict=()
  [ -f "$repo/fuzz/$target.dict" ] && dict=(-dict="$repo/fuzz/$target.dict")
  local status stage=replay
  echo "== $target: replaying $corpus" >"$log"
  "$binary" "${common[@]}" "$corpus"/* >>"$log" 2>&1
  status=$?
  if [ $status -eq 0 ] && [ "$seconds" -gt 0 ]; then
    stage=fuzz
    echo "== $target: fuzzing for $seconds s" >>"$log"
    for seed in "$corpus"/*; do
      [ -e "$work/$target/${seed##*/}" ] || cp "$seed" "$work/$target/"
    done
    "$binary" "${common[@]}" "${dict[@]}" -max_len="$(max_len "$target")" \
      -max_total_time="$seconds" -print_final_stats=1 "$work/$target" >>"$log" 2>&1
    status=$?
  fi
  if [ $status -ne 0 ] || grep -q -e '^SUMMARY: ' -e 'runtime error:' "$log"; then
    echo "fuzz: $target FAILED (exit $status); its log: $log" >&2
    tail -n 40 "$log" >&2
    if [ $stage = replay ]; then
      echo "fuzz: the corpus input that failed:" \
        "$(sed -n 's/^Running: //p' "$log" | tail -n 1)" >&2
    else
      echo "fuzz: the input that failed is in $out/" >&2
    fi
    return 1
  fi
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  echo "fuzz: $target passed ($(ls "$corpus" | wc -l) inputs replayed${runs:+, $runs runs in $seconds s of fuzzing})"
}

failed=0
pids=()
for target in "${targets[@]}"; do
  if [ "$jobs" -gt 0 ] && [ ${#pids[@]} -ge "$jobs" ]; then
    wait "${pids[0]}" || failed=1
    pids=("${pids[@]:1}")
  fi
  run_target "$target" &
  pids+=($!)
done
for pid in "${pids[@]}"; do
  wait "$pid" || failed=1
done
exit $failed
