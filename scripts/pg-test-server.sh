#!/usr/bin/env bash
# A PostgreSQL server of the tests' own, so that tests on the server engine
# never touch the machine's clusters (their data, settings, port or roles):
#
#   pg-test-server.sh start DIR   starts a PostgreSQL server whose data,
#                                 socket and log live in DIR (a new or empty
#                                 folder, or one this script started a server
#                                 in: that server is reused), listening on
#                                 127.0.0.1 on a free port. Prints the admin
#                                 address postgresql://USER@127.0.0.1:PORT/postgres
#                                 and writes it to DIR/url.
#   pg-test-server.sh stop DIR    ends that server and removes DIR.
#   pg-test-server.sh             checks that what "start" needs is installed.
#
# It is a server for tests: every local connection is trusted, and it trades
# durability for speed (no fsync, no synchronous commit, no full pages in
# the log). initdb and the server refuse to run as root: as root they run
# as the system user "postgres" (made by the postgresql package), and when
# that user cannot reach DIR (a private TMPDIR, say) the cluster lives in a
# folder of its own under /tmp that DIR names in DIR/cluster; "stop" removes
# that one too.
#   MTRFEE_PG_BIN   the server's programs (default /usr/lib/postgresql/15/bin)
set -euo pipefail

BIN="${MTRFEE_PG_BIN:-/usr/lib/postgresql/15/bin}"
# Two test programs at once, each with four desk processes, and each of those
# with its own connections besides the test's administration one.
MAX_CONNECTIONS=100

need() {
  local missing=0
  for f in "$BIN/initdb" "$BIN/pg_ctl" "$BIN/postgres"; do
    if [ ! -x "$f" ]; then echo "pg-test-server: $f is missing (scripts/setup.sh installs postgresql)" >&2; missing=1; fi
  done
  if [ "$(id -u)" -eq 0 ] && ! id postgres >/dev/null 2>&1; then
    echo "pg-test-server: running as root needs the system user postgres (scripts/setup.sh installs postgresql)" >&2
    missing=1
  fi
  return $missing
}

# Runs a command as the cluster's owner: the caller, or postgres for root.
# From / so that a working folder that user may not enter does not matter.
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    (cd / && runuser -u postgres -- "$@")
  else
    (cd / && "$@")
  fi
}

owner_name() {
  if [ "$(id -u)" -eq 0 ]; then echo postgres; else id -un; fi
}

# The cluster's folder for DIR: DIR/cluster names it when it lives elsewhere.
cluster_of() {
  local dir="$1"
  if [ -f "$dir/cluster" ]; then cat "$dir/cluster"; else echo "$dir/pg"; fi
}

running() {
  local cluster="$1"
  [ -f "$cluster/data/PG_VERSION" ] && as_owner "$BIN/pg_ctl" -D "$cluster/data" status >/dev/null 2>&1
}

# A port nobody listens on (the machine's own clusters use 5432 and up).
free_port() {
  local port
  for _ in $(seq 1 200); do
    port=$((20000 + RANDOM % 30000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return 0
    fi
  done
  return 1
}

start() {
  local dir="$1"
  need
  mkdir -p "$dir"
  dir="$(cd "$dir" && pwd)"
  # One start at a time in a folder: parallel callers reuse what the first
  # made. (The server must not inherit the lock's descriptor.)
  exec 9>"$dir/.lock"
  flock 9

  local cluster
  cluster="$(cluster_of "$dir")"
  if [ -f "$dir/url" ] && running "$cluster"; then
    cat "$dir/url"
    return 0
  fi

  if [ ! -f "$cluster/data/PG_VERSION" ]; then
    rm -rf -- "$cluster"
    mkdir -p "$dir/pg"
    cluster="$dir/pg"
    if [ "$(id -u)" -eq 0 ]; then
      chown postgres: "$cluster"
      if ! runuser -u postgres -- test -w "$cluster"; then
        # A folder postgres cannot reach (a parent only root may enter).
        rmdir "$cluster"
        cluster="$(mktemp -d /tmp/mtrfee-pg.XXXXXX)"
        chown postgres: "$cluster"
        echo "$cluster" >"$dir/cluster"
      fi
    fi
    mkdir -p "$dir/log"
    if ! as_owner "$BIN/initdb" -D "$cluster/data" --auth=trust --encoding=UTF8 --locale=C.UTF-8 \
           --username="$(owner_name)" --no-sync >"$dir/log/initdb.log" 2>&1; then
      echo "pg-test-server: initdb failed:" >&2
      cat "$dir/log/initdb.log" >&2
      return 1
    fi
  fi
  mkdir -p "$dir/log"
  if [ "$(id -u)" -eq 0 ]; then chown postgres: "$dir/log"; fi

  # The socket beside the data, unless that path is too long for a socket
  # (then TCP on 127.0.0.1 only).
  local sockdir="$cluster"
  if [ ${#sockdir} -gt 80 ]; then sockdir=""; fi
  local logfile="$dir/log/server.log"
  if [ "$(id -u)" -eq 0 ] && ! runuser -u postgres -- test -w "$dir/log"; then logfile="$cluster/server.log"; fi

  local port attempt
  for attempt in 1 2 3 4 5; do
    port="$(free_port)" || { echo "pg-test-server: no free port" >&2; return 1; }
    if as_owner "$BIN/pg_ctl" -D "$cluster/data" -l "$logfile" -w -t 60 \
         -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories='$sockdir'" \
         -o "-c max_connections=$MAX_CONNECTIONS -c shared_buffers=32MB" \
         -o "-c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
         -o "-c max_wal_size=1GB -c checkpoint_timeout=30min" \
         start >"$dir/log/pg_ctl.log" 2>&1 9>&-; then
      break
    fi
    # Another program took the port between the look and the start: again.
    if [ "$attempt" -eq 5 ]; then
      echo "pg-test-server: the server in $dir did not start:" >&2
      cat "$dir/log/pg_ctl.log" "$logfile" >&2 2>/dev/null || true
      return 1
    fi
  done
  if [ "$logfile" != "$dir/log/server.log" ]; then ln -sfn "$logfile" "$dir/log/server.log"; fi
  local url="postgresql://$(owner_name)@127.0.0.1:$port/postgres"
  echo "$url" >"$dir/url"
  echo "$url"
}

stop() {
  local dir="$1"
  [ -d "$dir" ] || return 0
  local cluster
  cluster="$(cluster_of "$dir")"
  if running "$cluster"; then
    as_owner "$BIN/pg_ctl" -D "$cluster/data" -m immediate -w -t 60 stop >/dev/null 2>&1 || true
  fi
  if [ "$cluster" != "$dir/pg" ]; then rm -rf -- "$cluster"; fi
  rm -rf -- "$dir"
}

case "${1:-}" in
  start) start "${2:?usage: pg-test-server.sh start DIR}" ;;
  stop) stop "${2:?usage: pg-test-server.sh stop DIR}" ;;
  "") need && echo "pg-test-server: ready (the tests start a server of their own)" ;;
  *) echo "usage: pg-test-server.sh [start DIR | stop DIR]" >&2; exit 2 ;;
esac
