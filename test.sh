#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless.
#   ./test.sh              the Debug build in build (KORVEX_BUILD_DIR), with the fuzz targets
#   ./test.sh --sanitize   the same suite built with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan
#                          (KORVEX_ASAN_BUILD_DIR); the first report of either ends the test that made it
# KORVEX_JOBS is the number of parallel jobs of the build and of ctest (default: every core).
# The server suites run against a PostgreSQL cluster of this run (scripts/pg-cluster.sh), stopped at the end;
# KORVEX_PG=off starts none and they skip.
set -euo pipefail
cd "$(dirname "$0")"
sanitize=false
case ${1:-} in
  "") ;;
  --sanitize) sanitize=true ;;
  *) echo "usage: $0 [--sanitize]" >&2; exit 2 ;;
esac
./scripts/install-deps.sh
export LC_ALL=C.UTF-8 TZ=UTC QT_QPA_PLATFORM=offscreen
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
jobs=${KORVEX_JOBS:-$(nproc)}
if $sanitize; then
  build=${KORVEX_ASAN_BUILD_DIR:-build-asan}
  # The fuzz targets carry the sanitizers of their own already and run in the plain build's suite.
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVEX_SANITIZE=ON -DKORVEX_FUZZ=OFF >/dev/null
  # Leaks are checked at every exit; the suppressions name only leaks inside Qt and the system libraries.
  export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  export LSAN_OPTIONS=suppressions=$PWD/testing/lsan.supp:print_suppressions=0
else
  build=${KORVEX_BUILD_DIR:-build}
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVEX_FUZZ_JOBS="$jobs" >/dev/null
fi
cmake --build "$build" -j"$jobs"
trap './scripts/pg-cluster.sh stop "$build"' EXIT
./scripts/pg-cluster.sh start "$build"
if [[ -f "$build/pg/env" ]]; then source "$build/pg/env"; fi
ctest --test-dir "$build" --output-on-failure -j"$jobs"
