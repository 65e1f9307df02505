#!/usr/bin/env bash
# The server as operators see it, each figure beside a baseline measured in the same run:
#   1. archives: the largest shipped pack archive fetched by wrk from marlowen-server and from
#      nginx serving the same file (requests/s and p99; goal: the server at 0.8x nginx or better),
#      for each count of WORKERS (default "4 8"): the server's I/O threads and nginx's workers
#      alike; /metrics scraped while the load runs;
#   2. slow connections: the catalogue's p99 from 127.0.0.1 alone, then while SLOW connections
#      from one other address (127.0.0.2) drip a header line every DRIP seconds and open again
#      whenever the server closes them; once with the server's defaults (a limit per address and
#      a request deadline) and once with both lifted (as the server was before them);
#   3. a soak: ROUNDS rounds of hostile requests (odd framing, bodies over the cap, endless chunked
#      bodies, slow and abandoned connections), the server's resident memory after each.
# Bounded: DURATION seconds per wrk run (default 10), at most SLOW connections (10000), ROUNDS
# rounds (20). Only 127.0.0.0/8 is spoken to. Needs wrk, nginx, curl, python3.
#
# usage: bench/server_ops.sh [path/to/marlowen-server]
#   PARTS      which parts to run (default "archive slow soak")
set -euo pipefail

cd "$(dirname "$0")/.."
SERVER=${1:-${SERVER:-build/release/server/marlowen-server}}
DURATION=${DURATION:-10}
THREADS=${THREADS:-4}
CONNECTIONS=${CONNECTIONS:-32}
SLOW=${SLOW:-10000}
DRIP=${DRIP:-2}
ROUNDS=${ROUNDS:-20}
PARTS=${PARTS:-archive slow soak}
WORKERS=${WORKERS:-4 8}
CONTENT=${CONTENT:-content/build}

scripts/bootstrap scripts/packages-extra.txt
for tool in wrk nginx curl python3; do
  command -v "$tool" >/dev/null || { echo "server_ops: $tool is not installed" >&2; exit 1; }
done
[[ -x $SERVER ]] || { echo "server_ops: no server at $SERVER (build it first)" >&2; exit 1; }
# Both ends of every slow connection are on this machine.
ulimit -n 65536 2>/dev/null || ulimit -n "$(ulimit -Hn)"

WORK=$(mktemp -d /tmp/marlowen-ops-XXXXXX)
chmod 755 "$WORK"
PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  [[ -n ${KEEP:-} ]] && echo "kept $WORK" || rm -rf "$WORK"
}
trap cleanup EXIT

# Starts a server with a fresh store NAME and the flags given; sets SERVER_PID and BASE.
start_server() {
  local name=$1
  shift
  mkdir -p "$WORK/$name"
  "$SERVER" --port 0 --db "$WORK/$name/store.db" --content "$CONTENT" --data-dir "$WORK/$name" \
    "$@" > "$WORK/$name.out" 2> "$WORK/$name.log" &
  SERVER_PID=$!
  PIDS+=("$SERVER_PID")
  BASE=""
  for _ in $(seq 200); do
    grep -q '^listening on' "$WORK/$name.out" 2>/dev/null && break
    sleep 0.1
  done
  BASE=$(sed -n 's/^listening on //p' "$WORK/$name.out")
  [[ -n $BASE ]] || { echo "server_ops: server did not start" >&2; cat "$WORK/$name.log" >&2; exit 1; }
}
stop_server() { kill "$1" && wait "$1" 2>/dev/null || true; }

# Prints "requests/s p99_ms errors" for one run of wrk.
run_wrk() {
  local url=$1 script=${2:-} out
  out=$(wrk -t"$THREADS" -c"$CONNECTIONS" -d"${DURATION}s" --latency ${script:+-s "$script"} "$url")
  local rps p99 errors
  rps=$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")
  p99=$(awk '$1 == "99%" {v=$2; if (v ~ /us$/) {sub(/us/,"",v); v/=1000} else if (v ~ /ms$/) {sub(/ms/,"",v)} else if (v ~ /s$/) {sub(/s/,"",v); v*=1000}; print v}' <<<"$out")
  errors=$(awk '/Socket errors|Non-2xx/ {sub(/^ +/, ""); printf "%s; ", $0}' <<<"$out")
  echo "$rps ${p99:-?} ${errors:-none}"
}
row() { printf '%-26s %-34s %12s %10s  %s\n' "$@"; }
SUMMARY=()

# --- 1. archives: the server beside nginx ------------------------------------------------------
archive_part() {
  local workers
  for workers in $WORKERS; do archive_run "$workers"; done
}

archive_run() {
  local workers=$1 archive slug
  archive=$(ls -S "$CONTENT"/packs/*.zip | head -n1)
  slug=$(basename "$archive")
  mkdir -p "$WORK/www/content/packs" "$WORK/nginx"
  cp "$archive" "$WORK/www/content/packs/$slug"
  chmod -R a+rX "$WORK/www"
  local port user_line=""
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  [[ $(id -u) -eq 0 ]] && user_line="user nobody nogroup;"
  cat > "$WORK/nginx/nginx.conf" <<EOF
$user_line
worker_processes $workers;
daemon off;
pid $WORK/nginx/nginx.pid;
error_log $WORK/nginx/error.log warn;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  client_body_temp_path $WORK/nginx/body;
  proxy_temp_path $WORK/nginx/proxy;
  fastcgi_temp_path $WORK/nginx/fastcgi;
  uwsgi_temp_path $WORK/nginx/uwsgi;
  scgi_temp_path $WORK/nginx/scgi;
  keepalive_requests 100;
  server {
    listen 127.0.0.1:$port;
    root $WORK/www;
    default_type application/zip;
  }
}
EOF
  nginx -e "$WORK/nginx/error.log" -p "$WORK/nginx" -c "$WORK/nginx/nginx.conf" &
  local nginx_pid=$!
  PIDS+=("$nginx_pid")
  local nginx_url=http://127.0.0.1:$port/content/packs/$slug
  for _ in $(seq 50); do curl -sf -o /dev/null "$nginx_url" && break; sleep 0.1; done
  start_server "archive$workers" --io-threads "$workers"
  local server_pid=$SERVER_PID server_url=$BASE/content/packs/$slug
  cmp -s <(curl -sf "$server_url") "$archive" || { echo "server_ops: server sends other bytes" >&2; exit 1; }
  cmp -s <(curl -sf "$nginx_url") "$archive" || { echo "server_ops: nginx sends other bytes" >&2; exit 1; }

  echo "archive: $slug, $(wc -c < "$archive") bytes; ${DURATION}s per run, $THREADS wrk threads, $CONNECTIONS connections; the server with $workers I/O threads, nginx with $workers workers and sendfile"
  # /metrics scraped half-way through the server's run, as Prometheus would.
  ( sleep $(( DURATION / 2 )); curl -sf "$BASE/metrics" > "$WORK/metrics.txt" ) &
  local scrape=$!
  read -r ours_rps ours_p99 ours_err <<<"$(run_wrk "$server_url")"
  wait "$scrape" || true
  read -r nginx_rps nginx_p99 nginx_err <<<"$(run_wrk "$nginx_url")"
  row part peer requests/s 'p99 ms' errors
  row "archive-$workers" server "$ours_rps" "$ours_p99" "$ours_err"
  row "archive-$workers" nginx "$nginx_rps" "$nginx_p99" "$nginx_err"
  local ratio
  ratio=$(awk -v a="$ours_rps" -v b="$nginx_rps" -v c="$ours_p99" -v d="$nginx_p99" \
    'BEGIN { printf "%.3fx requests/s, %.2fx p99 (server / nginx; goal >= 0.8x requests/s)", a / b, c / d }')
  echo "archive ratio ($workers each): $ratio"
  SUMMARY+=("archive ($workers I/O threads / nginx workers): $ratio")
  echo "/metrics during the load (excerpt):"
  grep -E '^marlowen_http_requests_total\{method="GET",route="/content/\*"|^marlowen_http_request_duration_seconds_(count|sum)\{method="GET",route="/content/\*"|^marlowen_http_connections_open ' \
    "$WORK/metrics.txt" | sed 's/^/  /'
  stop_server "$server_pid"
  kill "$nginx_pid" 2>/dev/null; wait "$nginx_pid" 2>/dev/null || true
}

# --- 2. slow connections from one address -------------------------------------------------------
# Holds up to COUNT connections from FROM to HOST:PORT for SECONDS, each sending a header line
# every DRIP seconds and opened again when the server closes it; prints how many were open after
# a drip (the median over the run) and how many connections were made in all.
cat > "$WORK/drip.py" <<'PY'
import socket, sys, time
host, port, source = sys.argv[1], int(sys.argv[2]), sys.argv[3]
count, seconds, drip = int(sys.argv[4]), float(sys.argv[5]), float(sys.argv[6])
head = b"POST /brennick_admin/api_v1_0/Packages/packages HTTP/1.1\r\n"
held, made, samples = [], 0, []
def connect():
    global made
    s = socket.socket()
    s.bind((source, 0))
    s.settimeout(1)
    try:
        s.connect((host, port))
        s.sendall(head)
    except OSError:
        s.close()
        return
    s.setblocking(False)
    made += 1
    held.append(s)
def alive(s):
    try:
        return s.recv(1, socket.MSG_PEEK) != b""
    except BlockingIOError:
        return True
    except OSError:
        return False
end = time.time() + seconds
line = 0
while time.time() < end:
    # Open again what the server closed, up to COUNT, as fast as it takes them.
    while len(held) < count and time.time() < end:
        connect()
    turn = time.time() + drip
    while time.time() < turn:
        time.sleep(0.05)
    line += 1
    still = []
    for s in held:
        try:
            s.send(b"X-Drip-%d: 1\r\n" % line)
        except OSError:
            pass
        if alive(s):
            still.append(s)
        else:
            s.close()
    held = still
    samples.append(len(held))
# The connections held at the end of each drip, at their median.
samples.sort()
print(samples[len(samples) // 2] if samples else 0, made)
PY

slow_part() {
  echo
  echo "slow connections: up to $SLOW from 127.0.0.2 dripping a header line every ${DRIP}s; the catalogue from 127.0.0.1"
  cat > "$WORK/catalogue.lua" <<'EOF'
wrk.method = "POST"
wrk.body = "user_id=1"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
EOF
  row part server requests/s 'p99 ms' 'errors; slow connections held / made'
  local mode
  for mode in defaults lifted; do
    local flags=()
    [[ $mode == lifted ]] && flags=(--max-connections-per-address 100000 --request-seconds 3600)
    start_server "slow-$mode" "${flags[@]}"
    local pid=$SERVER_PID hostport=${BASE#http://}
    curl -sf -d identity_id=ops-1 -d token=QWE789 -d device_type=android -d ip_address=127.0.0.1 \
      "$BASE/brennick_admin/api_v1_0/Register/register_identity" > /dev/null
    read -r alone_rps alone_p99 alone_err <<<"$(run_wrk "$BASE/brennick_admin/api_v1_0/Packages/packages" "$WORK/catalogue.lua")"
    row catalogue-alone "$mode" "$alone_rps" "$alone_p99" "$alone_err"
    python3 "$WORK/drip.py" "${hostport%:*}" "${hostport##*:}" 127.0.0.2 "$SLOW" $(( DURATION + 8 )) "$DRIP" \
      > "$WORK/drip-$mode.txt" &
    local drip_pid=$!
    sleep 6
    read -r slow_rps slow_p99 slow_err <<<"$(run_wrk "$BASE/brennick_admin/api_v1_0/Packages/packages" "$WORK/catalogue.lua")"
    curl -sf --max-time 5 "$BASE/metrics" > "$WORK/slow-$mode.metrics" || true
    wait "$drip_pid" || true
    local held made refused
    read -r held made < "$WORK/drip-$mode.txt" || true
    refused=$(awk '/^marlowen_http_connections_refused_total/ {print $2}' "$WORK/slow-$mode.metrics" 2>/dev/null)
    row catalogue-with-slow "$mode" "$slow_rps" "$slow_p99" \
      "$slow_err; held ${held:-?} / made ${made:-?}; refused by the server ${refused:-?}"
    local with="p99 $slow_p99 ms"
    awk -v r="$slow_rps" 'BEGIN { exit !(r + 0 == 0) }' && with="no request answered"
    SUMMARY+=("$(printf 'slow (%s): catalogue %s with them vs p99 %s ms alone (goal < 100 ms); %s connections held' \
      "$mode" "$with" "$alone_p99" "${held:-?}")")
    stop_server "$pid"
  done
}

# --- 3. soak: resident memory over rounds of hostile requests ----------------------------------
cat > "$WORK/hostile.py" <<'PY'
import socket, sys, time
host, port = sys.argv[1], int(sys.argv[2])
api = "/brennick_admin/api_v1_0/"
def exchange(data, wait=3.0, source="127.0.0.3"):
    s = socket.socket()
    s.bind((source, 0))
    s.settimeout(wait)
    try:
        s.connect((host, port))
        s.sendall(data)
        while s.recv(65536):
            pass
    except OSError:
        pass
    finally:
        s.close()
form = ("POST " + api + "Packages/packages HTTP/1.1\r\nHost: x\r\n"
        "Content-Type: application/x-www-form-urlencoded\r\n").encode()
chunked = ("POST " + api + "Packages/store_user_answer HTTP/1.1\r\nHost: x\r\n"
           "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n").encode()
query = "&".join("p%d=v" % i for i in range(500))
for _ in range(20):
    exchange(("GET /probe.html?%s HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n" % query).encode())
    exchange(form + b"Transfer-Encoding: gzip\r\nConnection: close\r\n\r\nuser_id=1")
    exchange(form + b"Content-Length: 9\r\nContent-Length: 12\r\nConnection: close\r\n\r\nuser_id=1")
    exchange(chunked + b"Connection: close\r\n\r\n2;" + b"e" * (100 << 10) + b"\r\n{}\r\n0\r\n\r\n")
    exchange(chunked + b"Connection: close\r\n\r\n" + b"%x\r\n" % (2 << 20) + b" " * (2 << 20) + b"\r\n0\r\n\r\n")
    exchange(form + b"Content-Length: 100000000\r\nConnection: close\r\n\r\n" + b"x" * 65536)
    exchange(("POST " + api + "Packages/store_user_answer HTTP/1.1\r\nHost: x\r\n"
              "Content-Type: application/json\r\nContent-Length: 30\r\nConnection: close\r\n\r\n"
              '{"user_id":1,"answer_array":[[').encode())
# Abandoned half-requests, left for the deadline.
held = []
for i in range(200):
    s = socket.socket()
    s.bind(("127.0.0.%d" % (10 + i % 50), 0))
    s.connect((host, port))
    s.sendall(b"GET /probe.html HTTP/1.1\r\nHost: x\r\n")
    held.append(s)
time.sleep(0.5)
for s in held:
    s.close()
PY

soak_part() {
  echo
  echo "soak: $ROUNDS rounds of hostile requests; the server's resident memory (VmRSS) after each"
  start_server soak --request-seconds 2
  local pid=$SERVER_PID hostport=${BASE#http://} rss=()
  for round in $(seq "$ROUNDS"); do
    python3 "$WORK/hostile.py" "${hostport%:*}" "${hostport##*:}"
    curl -sf -o /dev/null "$BASE/probe.html" || { echo "server_ops: the server stopped answering" >&2; exit 1; }
    rss+=("$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")")
  done
  echo "VmRSS kB by round: ${rss[*]}"
  local first=${rss[0]} third=${rss[2]:-${rss[0]}} last=${rss[-1]}
  local line
  line=$(awk -v a="$first" -v b="$third" -v c="$last" -v n="$ROUNDS" \
    'BEGIN { printf "RSS %.1f MB after round 1, %.1f MB after round 3, %.1f MB after round %d (%.2fx of round 3)", a/1024, b/1024, c/1024, n, c/b }')
  echo "soak: $line"
  SUMMARY+=("soak: $line")
  stop_server "$pid"
}

for part in $PARTS; do "${part}_part"; done
echo
echo "summary:"
printf '  %s\n' "${SUMMARY[@]}"
