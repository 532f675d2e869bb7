#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the server suites.
#   scripts/pg-cluster.sh start DIR   makes a cluster in DIR/pg (initdb), starts it on a Unix socket only and writes
#                                     DIR/pg/env: the KORVEX_PG_* settings of its connection, or KORVEX_PG_SKIP with
#                                     the reason when it cannot start. It never fails: the server suites then skip.
#   scripts/pg-cluster.sh stop DIR    stops that cluster (at once, its data is thrown away with the next start).
# KORVEX_PG=off starts nothing and writes the skip. Run as root, the server runs as the user nobody.
set -uo pipefail
action=${1:-}
dir=${2:-}
if [[ -z "$dir" || ( "$action" != start && "$action" != stop ) ]]; then
  echo "usage: $0 start|stop DIR" >&2
  exit 2
fi
mkdir -p "$dir"
base=$(cd "$dir" && pwd)/pg
bin=/usr/lib/postgresql/15/bin

as_server() {
  if [[ $(id -u) -eq 0 ]]; then runuser -u nobody -- "$@"; else "$@"; fi
}

if [[ $action == stop ]]; then
  [[ -f "$base/data/postmaster.pid" ]] && as_server "$bin/pg_ctl" -D "$base/data" -m immediate -w stop >/dev/null 2>&1
  socket=$(cat "$base/socket-dir" 2>/dev/null)
  [[ "$socket" == /tmp/korvex-pg.* ]] && rm -rf "$socket"
  exit 0
fi

skip() {
  echo "PostgreSQL: $1; the server suites skip" >&2
  mkdir -p "$base"
  printf 'export KORVEX_PG_SKIP=%q\n' "$1" >"$base/env"
  exit 0
}

"$0" stop "$dir"
rm -rf "$base"
mkdir -p "$base"
[[ ${KORVEX_PG:-on} == off ]] && skip "KORVEX_PG=off"
[[ -x "$bin/initdb" && -x "$bin/pg_ctl" ]] || skip "no server in $bin (Debian package postgresql)"
if [[ $(id -u) -eq 0 ]]; then
  chown nobody: "$base" || skip "cannot give $base to the user nobody"
  runuser -u nobody -- test -w "$base" || skip "the user nobody cannot reach $base"
fi
# The socket's path must stay short (about 100 bytes): a long build folder puts it into a folder of its own.
socket=$base
if (( ${#socket} > 80 )); then
  socket=$(mktemp -d /tmp/korvex-pg.XXXXXX) || skip "no folder for the socket"
  [[ $(id -u) -eq 0 ]] && chown nobody: "$socket"
fi
echo "$socket" >"$base/socket-dir"
as_server "$bin/initdb" -D "$base/data" -U korvex --auth=trust -E UTF8 --locale=C.UTF-8 --no-sync \
  >"$base/initdb.log" 2>&1 || skip "initdb failed: $(tail -n 1 "$base/initdb.log")"
# No TCP; nothing waits for the disk: the cluster lives as long as one run of the suite.
as_server "$bin/pg_ctl" -D "$base/data" -l "$base/server.log" -w -t 30 \
  -o "-c listen_addresses= -c unix_socket_directories=$socket -c port=5432 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
  start >/dev/null 2>&1 || skip "the server did not start: $(tail -n 1 "$base/server.log" 2>/dev/null)"
{
  printf 'export KORVEX_PG_HOST=%q\n' "$socket"
  echo 'export KORVEX_PG_PORT=5432'
  echo 'export KORVEX_PG_USER=korvex'
  echo 'export KORVEX_PG_DATABASE=postgres'
  echo 'unset KORVEX_PG_SKIP'
} >"$base/env"
echo "PostgreSQL: a cluster of this run listens on $socket"
