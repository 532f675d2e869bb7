#!/usr/bin/env bash
# Installs what is missing, builds, makes the demo installation and starts a program (default Korvex).
set -euo pipefail
cd "$(dirname "$0")"
program=${1:-Korvex}
case "$program" in Korvex|KorvexBuilder|KorvexVault) ;; *) echo "usage: $0 [Korvex|KorvexBuilder|KorvexVault]" >&2; exit 2;; esac
./scripts/install-deps.sh
export LC_ALL=C.UTF-8
build=${KORVEX_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
# Only the program asked for and the demo maker: the tests and benchmarks are ./test.sh's.
cmake --build "$build" -j"$(nproc)" --target "$program" KorvexDemo
exe="$PWD/$build/apps/$program"
if [[ -x "$build/apps/KorvexDemo" ]]; then
  root=${KORVEX_DEMO_ROOT:-$HOME/.local/share/Fennmark/Korvex}
  "$build/apps/KorvexDemo" "$root"
  cd "$root/BIN"
fi
exec "$exe"
