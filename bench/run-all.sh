#!/usr/bin/env bash
# Builds the benchmarks in Release and runs each program with repetitions, then prints one table: every
# "Ours / Reference" ratio (of the medians of all repetitions) beside its goal. Each program's whole output is kept
# in <build>/bench-results/<program>.txt.
#
#   bench/run-all.sh                      every program
#   bench/run-all.sh expr_bench vault_bench
#
# KORVEX_BENCH_BUILD_DIR (default build-release), KORVEX_BENCH_REPETITIONS (default 3), KORVEX_JOBS (build jobs,
# default every core). Ends with 1 when a program failed; a missed goal is shown, not an error. Times on a loaded
# machine are noisy: the ratios, both sides run in one process, are what to read.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${KORVEX_BENCH_BUILD_DIR:-$root/build-release}
repetitions=${KORVEX_BENCH_REPETITIONS:-3}
jobs=${KORVEX_JOBS:-$(nproc)}
programs=(expr_bench iview_bench doc_save_bench tree_query_bench entry_grid_bench vault_bench print_bench xlsx_bench
          packet_bench import_bench maintenance_bench sign_in_bench server_bench)
[ $# -gt 0 ] && programs=("$@")

export LC_ALL=${LC_ALL:-C.UTF-8} TZ=${TZ:-UTC} QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVEX_FUZZ=OFF >/dev/null || exit 1
cmake --build "$build" -j "$jobs" --target "${programs[@]}" || exit 1

# The goal of a case as "<= x", or "-" when it has none. The print's goal is 0.6 of the reference's speed; a save of
# one line has its goal on CPU time (on disk its wall time is mostly the wait for the disk).
goal() {
    case "$1|$2" in
    "expr_bench|Prepared numeric set against muparser"*) echo 2 ;;
    "expr_bench|Prepared numeric set with new texts every row"*) echo 3 ;;
    "expr_bench|Prepared date set"*) echo 2 ;;
    "expr_bench|Prepared Upper(name)"*) echo 3 ;;
    "iview_bench|IView run of"*) echo 3 ;;
    "iview_bench|GroupGrid by text"*) echo 2 ;;
    "doc_save_bench|1 line a document, on disk, CPU time") echo 2 ;;
    "doc_save_bench|50 lines a document, synchronous=OFF on both sides"*) echo 2.5 ;;
    "doc_save_bench|50 lines a document in a company of 100,000 documents, synchronous=OFF"*) echo 2.5 ;;
    "doc_save_bench|every line's quantity changed"*) echo 3 ;;
    "entry_grid_bench|Load of a stored"*) echo 3 ;;
    "vault_bench|"*) echo 3 ;;
    "print_bench|"*) echo 1.67 ;;
    *) echo - ;;
    esac
}

results=$build/bench-results
mkdir -p "$results"
failed=0
rows=()
for p in "${programs[@]}"; do
    out=$results/$p.txt
    echo "== $p (--benchmark_repetitions=$repetitions)" >&2
    "$build/bench/$p" --benchmark_repetitions="$repetitions" >"$out" 2>&1
    rc=$?
    if [ $rc -ne 0 ]; then
        rows+=("$p|FAILED (exit $rc), see $out|-|-")
        failed=1
        continue
    fi
    # A ratio line follows the line that names its case.
    while IFS=$'\t' read -r label ratio; do
        rows+=("$p|$label|$ratio|$(goal "$p" "$label")")
    done < <(awk '/^Ours \/ Reference = / { sub(/ \(medians of [0-9]+ runs\)$/, "", last);
                                             print last "\t" $5; next }
                  NF { last = $0 }' "$out")
done

echo
printf '%-18s %-84s %8s %6s  %s\n' program case ratio goal met
for r in "${rows[@]}"; do
    IFS='|' read -r p label ratio g <<<"$r"
    met=-
    if [ "$g" != - ] && [ "$ratio" != - ]; then
        met=$(awk -v r="$ratio" -v g="$g" 'BEGIN { print (r <= g) ? "yes" : "NO" }')
    fi
    printf '%-18s %-84s %8s %6s  %s\n' "$p" "${label:0:84}" "$ratio" "$g" "$met"
done
exit $failed
