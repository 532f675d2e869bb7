#!/usr/bin/env bash
# Runs fuzz targets (ini, sqldialect, branding, evaluator, designloader, markuptag, rtfreader) from their seed corpora in testing/fuzz/corpus.
#   run-fuzz.sh [--build DIR] --runs N TARGET...      N inputs from seed 1, the same every time (the tests)
#   run-fuzz.sh [--build DIR] --seconds N TARGET...   N seconds each; new inputs are kept in DIR/fuzz/corpus
# DIR is the main build folder (default: build). A failing input is written to DIR/fuzz/crash-TARGET-*.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=build runs="" seconds=""
while [[ $# -gt 0 ]]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    *) break ;;
  esac
done
if [[ $# -eq 0 || ( -z $runs && -z $seconds ) ]]; then
  sed -n '2,5p' "$0" >&2
  exit 2
fi
build=$(cd "$build" && pwd)
# Profile and branding targets write a file per input: on a memory file system that costs little.
if [[ -d /dev/shm && -w /dev/shm ]]; then export TMPDIR=/dev/shm; fi
status=0
for target in "$@"; do
  program=$build/fuzz/fuzz_$target
  seeds=$here/corpus/$target
  [[ -x $program && -d $seeds ]] || { echo "no fuzz target $target in $build/fuzz" >&2; exit 2; }
  if [[ -n $runs ]]; then
    # New inputs go to a folder of this run only, so every run starts from the same seeds.
    work=$(mktemp -d)
    # -reload=0: the corpus folder is not re-read on a timer, so the run is the same every time.
    "$program" -seed=1 -runs="$runs" -reload=0 -artifact_prefix="$build/fuzz/crash-$target-" "$work" "$seeds" || status=1
    rm -rf "$work"
  else
    mkdir -p "$build/fuzz/corpus/$target"
    "$program" -max_total_time="$seconds" -artifact_prefix="$build/fuzz/crash-$target-" \
      "$build/fuzz/corpus/$target" "$seeds" || status=1
  fi
done
exit $status
