#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the server suites.
#   scripts/pg-cluster.sh start DIR   makes a cluster in DIR/pg (initdb), starts it on a Unix socket only and writes
#                                     DIR/pg/env: the KORVEX_PG_* settings of its connection, or KORVEX_PG_SKIP with
#                                     the reason when it cannot start. It never fails: the server suites then skip.
#   scripts/pg-cluster.sh stop DIR    stops that cluster at once; its data is thrown away by the next start.
# KORVEX_PG=off starts nothing and writes the skip. Run as root, the server runs as the user nobody; when nobody
# cannot reach DIR (or the socket's path would be too long), the cluster lives in a folder of its own in /tmp.
set -uo pipefail
action=${1:-}
dir=${2:-}
if [[ -z "$dir" || ( "$action" != start && "$action" != stop ) ]]; then
  echo "usage: $0 start|stop DIR" >&2
  exit 2
fi
mkdir -p "$dir" || exit 0
base=$(cd "$dir" && pwd)/pg
bin=/usr/lib/postgresql/15/bin
root=false
[[ $(id -u) -eq 0 ]] && root=true

as_server() {
  if $root; then (cd / && runuser -u nobody -- "$@"); else "$@"; fi
}

if [[ $action == stop ]]; then
  home=$(cat "$base/cluster-dir" 2>/dev/null)
  [[ -n "$home" && -f "$home/data/postmaster.pid" ]] && as_server "$bin/pg_ctl" -D "$home/data" -m immediate -w stop >/dev/null 2>&1
  [[ "$home" == /tmp/korvex-pg.* ]] && rm -rf "$home"
  exit 0
fi

skip() {
  echo "PostgreSQL: $1; the server suites skip" >&2
  printf 'export KORVEX_PG_SKIP=%q\n' "$1" >"$base/env"
  exit 0
}

"$0" stop "$dir"
rm -rf "$base"
mkdir -p "$base" || exit 0
[[ ${KORVEX_PG:-on} == off ]] && skip "KORVEX_PG=off"
[[ -x "$bin/initdb" && -x "$bin/pg_ctl" ]] || skip "no server in $bin (Debian package postgresql)"
home=$base
$root && chown nobody: "$base" 2>/dev/null
# The socket's path must stay under about 100 bytes.
if (( ${#home} > 80 )) || ! as_server test -w "$home"; then
  home=$(mktemp -d /tmp/korvex-pg.XXXXXX) || skip "no folder for the cluster"
  $root && chown nobody: "$home"
fi
echo "$home" >"$base/cluster-dir"
as_server "$bin/initdb" -D "$home/data" -U korvex --auth=trust -E UTF8 --locale=C.UTF-8 --no-sync \
  >"$base/initdb.log" 2>&1 || skip "initdb failed: $(tail -n 1 "$base/initdb.log")"
# One role signs in with a password, so the sign-in with a right and a wrong one is tried for real; the run's own
# role is trusted.
signin_password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
sed -i '1i local all korvex_signin scram-sha-256' "$home/data/pg_hba.conf"
# No TCP, and nothing waits for the disk: the cluster lives as long as one run of the suite.
as_server "$bin/pg_ctl" -D "$home/data" -l "$home/server.log" -w -t 30 \
  -o "-c listen_addresses= -c unix_socket_directories=$home -c port=5432 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
  start >/dev/null 2>&1 || skip "the server did not start: $(tail -n 1 "$home/server.log" 2>/dev/null)"
as_server "$bin/psql" -h "$home" -p 5432 -U korvex -d postgres -q -v ON_ERROR_STOP=1 \
  -c "CREATE ROLE korvex_signin LOGIN SUPERUSER PASSWORD '$signin_password'" >/dev/null 2>&1 \
  || skip "the signing-in role could not be made"
{
  printf 'export KORVEX_PG_HOST=%q\n' "$home"
  echo 'export KORVEX_PG_SIGNIN_USER=korvex_signin'
  printf 'export KORVEX_PG_SIGNIN_PASSWORD=%q\n' "$signin_password"
  echo 'export KORVEX_PG_PORT=5432'
  echo 'export KORVEX_PG_USER=korvex'
  echo 'export KORVEX_PG_DATABASE=postgres'
  echo 'unset KORVEX_PG_SKIP'
} >"$base/env"
echo "PostgreSQL: a cluster of this run listens on $home"
