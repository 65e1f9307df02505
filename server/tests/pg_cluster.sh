#!/bin/sh
# A private PostgreSQL cluster for the server tests, in a directory of its own, reached only
# through a Unix socket in DIR/socket (no TCP port), so nothing needs to be running beforehand
# and nothing else on the machine is touched.
#
# usage: pg_cluster.sh start DIR [durable] | stop DIR
# initdb refuses to run as root; as root the cluster runs as the unprivileged user nobody.
# The tests kill game servers, never the cluster, so by default it skips its own disk syncs;
# "durable" keeps them, for benchmarks that compare its commits with SQLite's.
set -eu

action=$1
dir=$2
case $dir in /*) ;; *) dir=$PWD/$dir ;; esac
# The cluster's user may not be allowed into the caller's directory (a home of mode 700).
cd /
durability="-c fsync=off -c full_page_writes=off"
[ "${3:-}" = durable ] && durability=""

bin=
for candidate in /usr/lib/postgresql/*/bin; do
  [ -x "$candidate/pg_ctl" ] && bin=$candidate
done
if [ -z "$bin" ]; then
  echo "pg_cluster: no PostgreSQL server (initdb, pg_ctl) under /usr/lib/postgresql" >&2
  exit 1
fi

as_owner() {
  if [ "$(id -u)" = 0 ]; then
    setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"
  else
    "$@"
  fi
}

stop() {
  if [ -f "$dir/data/postmaster.pid" ]; then
    as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
}

case $action in
  start)
    stop
    mkdir -p "$dir/socket"
    [ "$(id -u)" = 0 ] && chown -R nobody:nogroup "$dir"
    chmod 700 "$dir"
    as_owner "$bin/initdb" -D "$dir/data" --auth=trust -U marlowen -E UTF8 --no-locale \
      --no-sync >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
    # The server commits with synchronous_commit on either way, as in production.
    as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-k $dir/socket -c listen_addresses='' $durability \
          -c max_connections=400 -c shared_buffers=128MB" start >/dev/null ||
      { cat "$dir/server.log" >&2; exit 1; }
    # The socket directory is the cluster's; the tests (root or not) connect through it.
    chmod 755 "$dir" "$dir/socket"
    ;;
  stop)
    stop
    ;;
  *)
    echo "usage: pg_cluster.sh start DIR | stop DIR" >&2
    exit 2
    ;;
esac
