#!/usr/bin/env bash
# Load benchmark of marlowen-server on loopback, each figure beside a baseline measured in the same
# run on the same machine:
#   1. the catalogue (Packages/packages) of users who own every pack, a form POST, with the
#      shipped packs (7) and with the shipped packs repeated to 200, each beside nginx serving the
#      same reply bytes as a static file. Play is modelled: READERS users (10,000) ask in turn, each
#      with its own device credential, so that nothing only a benchmark would hit (one user's rows
#      read again and again) counts. nginx is set up as an operator would for the same job: the
#      server keeps its reply in memory and its connections open, so nginx keeps its file open
#      (open_file_cache) and its connections too (no keep-alive request limit). The sides take
#      turns, ROUNDS rounds at each of CONNS connections, first one side and then the other; each
#      figure is the median of the rounds with its range;
#   2. the answer report (Packages/store_user_answer), a JSON POST that stores a new answer each
#      time, beside nginx serving the reply and beside SQLite's own rate of storing answer rows on
#      the same disk (bench_sqlite_floor: one row per commit, rows grouped per commit, and the
#      grouped rows keyed as the reports store them).
# Each figure is measured for both storage engines in turn: SQLite (a file in the work directory)
# and PostgreSQL (a private cluster started in the work directory, syncing to the same disk, on a
# Unix socket); on PostgreSQL the answer report is also set beside PostgreSQL's own rate of storing
# the same rows (bench_postgres_floor). A summary of the ratios of both engines ends the run.
# Bounded: DURATION seconds per run (default 10), THREADS wrk threads (4), CONNECTIONS (32) for
# the answer reports, CONNS ("32 256") and ROUNDS (5) for the catalogue.
#
# usage: bench/server_load.sh [path/to/marlowen-server]
#   SERVER     the executable (default build/release/server/marlowen-server)
#   FLOOR      bench_sqlite_floor (default: bench/bench_sqlite_floor of the server's build)
#   PG_FLOOR   bench_postgres_floor (default: beside FLOOR)
#   ENGINES    the engines to measure (default "sqlite postgresql")
#   CONTENT    a content directory with catalogue.json (default content/build)
#   PARTS      what to measure (default "catalogue7 catalogue200 slow answers")
#   READERS    users asking for the catalogue in turn (default 10000)
#   NGINX_WORKERS  nginx's worker_processes (default auto, as an operator leaves it)
set -euo pipefail

cd "$(dirname "$0")/.."
SERVER=${1:-${SERVER:-build/release/server/marlowen-server}}
DURATION=${DURATION:-10}
THREADS=${THREADS:-4}
CONNECTIONS=${CONNECTIONS:-32}
SERVER_THREADS=${SERVER_THREADS:-32}
FLOOR=${FLOOR:-$(dirname "$SERVER")/../bench/bench_sqlite_floor}
PG_FLOOR=${PG_FLOOR:-$(dirname "$FLOOR")/bench_postgres_floor}
ENGINES=${ENGINES:-sqlite postgresql}
CONNS=${CONNS:-32 256}
ROUNDS=${ROUNDS:-5}
PARTS=${PARTS:-catalogue7 catalogue200 slow answers}
READERS=${READERS:-10000}
NGINX_WORKERS=${NGINX_WORKERS:-auto}
# wrk's connections all come from 127.0.0.1: the server's limit per address is raised to hold
# them, as an operator would for clients behind one proxy.
PER_ADDRESS=$(printf '%s\n' $CONNS "$CONNECTIONS" | sort -n | tail -n1)
part() { [[ " $PARTS " == *" $1 "* ]]; }
PG_CLUSTER=server/tests/pg_cluster.sh

scripts/bootstrap scripts/packages-extra.txt
for tool in wrk nginx curl python3 $([[ $ENGINES == *postgresql* ]] && echo psql); do
  command -v "$tool" >/dev/null || { echo "server_load: $tool is not installed" >&2; exit 1; }
done
[[ -x $SERVER ]] || { echo "server_load: no server at $SERVER (build it first)" >&2; exit 1; }

WORK=$(mktemp -d /tmp/marlowen-load-XXXXXX)
chmod 755 "$WORK"
SERVER_PIDS=()
NGINX_PID=""
PGDIR=$WORK/pg
cleanup() {
  for pid in "${SERVER_PIDS[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  [[ -n $NGINX_PID ]] && kill "$NGINX_PID" 2>/dev/null && wait "$NGINX_PID" 2>/dev/null
  [[ -d $PGDIR ]] && sh "$PG_CLUSTER" stop "$PGDIR"
  [[ -n ${KEEP:-} ]] && echo "kept $WORK" || rm -rf "$WORK"
}
trap cleanup EXIT

# --- content -------------------------------------------------------------------------------------
CONTENT=${CONTENT:-content/build}
[[ -f $CONTENT/catalogue.json ]] || { echo "server_load: no $CONTENT/catalogue.json" >&2; exit 1; }
# The shipped packs repeated to 200, each copy with ids and a slug of its own; the files they name
# are the shipped ones, linked under the new slugs.
CONTENT200=$WORK/content200
python3 - "$CONTENT" "$CONTENT200" 200 <<'PY'
import json, os, sys
source, target, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
catalogue = json.load(open(os.path.join(source, "catalogue.json")))
shipped = catalogue["packs"]
for folder in ("packs", "package_images", "thumbnails", "images", "qotd"):
    os.makedirs(os.path.join(target, folder), exist_ok=True)
os.rmdir(os.path.join(target, "qotd"))
os.symlink(os.path.abspath(os.path.join(source, "qotd")), os.path.join(target, "qotd"))
packs, next_question = [], 1
for n in range(count):
    pack = json.loads(json.dumps(shipped[n % len(shipped)]))
    slug = pack["package_slug"]
    copy = slug if n < len(shipped) else "%s%d" % (slug, n)
    pack["package_id"] = str(n + 1)
    pack["package_slug"] = copy
    pack["package_name"] = pack["package_name"] if n < len(shipped) else "%s %d" % (pack["package_name"], n)
    for question in pack["questions"]:
        question["question_id"] = str(100000 + next_question)
        next_question += 1
    for folder, ext in (("packs", ".zip"), ("package_images", ".jpg"), ("thumbnails", ".jpg")):
        os.symlink(os.path.abspath(os.path.join(source, folder, slug + ext)),
                   os.path.join(target, folder, copy + ext))
    os.symlink(os.path.abspath(os.path.join(source, "images", slug)),
               os.path.join(target, "images", copy))
    packs.append(pack)
catalogue["packs"] = packs
json.dump(catalogue, open(os.path.join(target, "catalogue.json"), "w"))
PY

# --- the servers ---------------------------------------------------------------------------------
# The private PostgreSQL cluster, syncing its commits as SQLite's synchronous=FULL does.
PG_SOCKET=$PGDIR/socket
if [[ $ENGINES == *postgresql* ]]; then
  sh "$PG_CLUSTER" start "$PGDIR" durable
fi
pg_url() { echo "postgresql:///$1?host=$PG_SOCKET&user=marlowen"; }
pg_sql() { psql -X -q -t -A -h "$PG_SOCKET" -U marlowen -d "$1" -c "$2"; }

# The --db of a fresh store NAME for the engine being measured.
store_for() {
  local name=$1
  if [[ $ENGINE == postgresql ]]; then
    pg_sql postgres "CREATE DATABASE $name" >/dev/null
    pg_url "$name"
  else
    echo "$WORK/$name.db"
  fi
}

# Starts a server on CONTENT with a fresh store NAME; sets SERVER_PID and BASE.
start_server() {
  local name=$1 content=$2
  mkdir -p "$WORK/$name"
  "$SERVER" --port 0 --threads "$SERVER_THREADS" --max-connections-per-address "$PER_ADDRESS" --db "$(store_for "$name")" --content "$content" \
    --data-dir "$WORK/$name" > "$WORK/$name.out" 2> "$WORK/$name.log" &
  SERVER_PID=$!
  SERVER_PIDS+=("$SERVER_PID")
  BASE=""
  for _ in $(seq 200); do
    grep -q '^listening on' "$WORK/$name.out" 2>/dev/null && break
    sleep 0.1
  done
  BASE=$(sed -n 's/^listening on //p' "$WORK/$name.out")
  [[ -n $BASE ]] || { echo "server_load: server did not start" >&2; cat "$WORK/$name.log" >&2; exit 1; }
}
# Registers COUNT devices named PREFIX-1 .. PREFIX-COUNT (over one kept-alive connection) and
# prints "user_id credential" for each; with "own", each then unlocks every pack of the catalogue
# and the reply of the first and the last is written to OUT.first and OUT.last.
cat > "$WORK/users.py" <<'PY'
import http.client, json, sys, urllib.parse
base, prefix, count, own, out = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4] == "own", sys.argv[5]
api = "/brennick_admin/api_v1_0/"
host = urllib.parse.urlparse(base).netloc
conn = http.client.HTTPConnection(host)
def post(path, body, headers):
    conn.request("POST", api + path, body, headers)
    reply = conn.getresponse().read()
    return json.loads(reply), reply
form = {"Content-Type": "application/x-www-form-urlencoded"}
packs = None
for n in range(1, count + 1):
    reply, _ = post("Register/register_identity", "identity_id=%s-%d&token=QWE789&device_type=android"
                    "&ip_address=127.0.0.1" % (prefix, n), form)
    user, key = reply["data"]["id"], reply["credential"]
    print(user, key)
    if not own:
        continue
    auth = {"Authorization": "Bearer " + key}
    if packs is None:
        catalogue, _ = post("Packages/packages", "user_id=" + user, dict(form, **auth))
        packs = sorted({p["package_id"] for p in catalogue["packages"]}, key=int)
    for start in range(0, len(packs), 100):  # the most one report takes
        unlock = {"user_id": int(user), "unlock_packages": [
            {"package_id": p, "total_question": "0", "total_attemping": "0", "percentage": "0",
             "hint_coin": "0", "unlocked_on": "2020-03-07T18:05:09"} for p in packs[start:start + 100]]}
        reply, raw = post("Packages/unlock_package", json.dumps(unlock),
                          dict({"Content-Type": "application/json"}, **auth))
        if str(reply.get("ResultCode")) != "1":
            sys.exit("server_load: unlocking failed: %s" % raw)
    if n in (1, count):
        _, raw = post("Packages/packages", "user_id=" + user, dict(form, **auth))
        open(out + (".first" if n == 1 else ".last"), "wb").write(raw)
PY
# Registers READERS users who own every pack; writes their "id credential" lines to
# WORK/NAME.readers and their catalogue reply (the same bytes for each) to FILE.
own_every_pack() {
  local name=$1 file=$2
  python3 "$WORK/users.py" "$BASE" "$name-reader" "$READERS" own "$WORK/$name.catalogue" \
    > "$WORK/$name.readers"
  cmp -s "$WORK/$name.catalogue.first" "$WORK/$name.catalogue.last" ||
    { echo "server_load: the readers' catalogues differ" >&2; exit 1; }
  cp "$WORK/$name.catalogue.first" "$file"
  grep -q '"ResultCode":1' "$file" || { echo "server_load: no catalogue: $(head -c 300 "$file")" >&2; exit 1; }
}

# --- wrk scripts ---------------------------------------------------------------------------------
# The catalogue of every reader in turn, each thread starting at a reader of its own; wrk reads
# the file named by READERS_FILE (nginx answers every one with the same file).
cat > "$WORK/catalogue.lua" <<EOF
local readers, index = {}, 0
local counter = 0
function setup(thread)
  thread:set("id", counter)
  counter = counter + 1
end
function init(args)
  for line in io.lines(os.getenv("READERS_FILE")) do
    local user, key = line:match("^(%S+) (%S+)$")
    readers[#readers + 1] = {body = "user_id=" .. user, auth = "Bearer " .. key}
  end
  index = math.floor(#readers * id / $THREADS)
end
function request()
  index = index % #readers + 1
  local r = readers[index]
  return wrk.format("POST", nil, {["Content-Type"] = "application/x-www-form-urlencoded",
                                  ["Authorization"] = r.auth}, r.body)
end
EOF
cat > "$WORK/answers.lua" <<EOF
-- Each thread takes every n-th line of the file ("credential body"), so no two requests store
-- the same answer.
local bodies, index = {}, 0
local counter = 0
function setup(thread)
  thread:set("id", counter)
  counter = counter + 1
end
function init(args)
  local n = 0
  for line in io.lines("$WORK/answers.txt") do
    if n % $THREADS == id then
      local key, body = line:match("^(%S+) (.*)$")
      bodies[#bodies + 1] = {auth = "Bearer " .. key, body = body}
    end
    n = n + 1
  end
end
function request()
  index = index % #bodies + 1
  local b = bodies[index]
  return wrk.format("POST", nil, {["Content-Type"] = "application/json", ["Authorization"] = b.auth},
                    b.body)
end
EOF

# Prints "requests/s p99_ms errors" for one run (CONNECTIONS connections, or the third argument).
run_wrk() {
  local url=$1 script=$2 conns=${3:-$CONNECTIONS} out
  out=$(wrk -t"$THREADS" -c"$conns" -d"${DURATION}s" --latency -s "$script" "$url")
  local rps p99 errors
  rps=$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")
  p99=$(awk '$1 == "99%" {v=$2; if (v ~ /us$/) {sub(/us/,"",v); v/=1000} else if (v ~ /ms$/) {sub(/ms/,"",v)} else if (v ~ /s$/) {sub(/s/,"",v); v*=1000}; print v}' <<<"$out")
  errors=$(awk '/Socket errors|Non-2xx/ {sub(/^ +/, ""); printf "%s; ", $0}' <<<"$out")
  echo "$rps $p99 ${errors:-none}"
}

# --- nginx with the same reply bytes -------------------------------------------------------------
# Started with the replies of the first engine measured; every other engine must send the same.
API=brennick_admin/api_v1_0
start_nginx() {
  NGINX_PORT=""
  for port in $(shuf -i 20000-40000 -n 20); do
    if ! curl -s -o /dev/null "http://127.0.0.1:$port/" 2>/dev/null; then NGINX_PORT=$port; break; fi
  done
  mkdir -p "$WORK/www/p7/$API/Packages" "$WORK/www/p200/$API/Packages" "$WORK/nginx"
  cp "$WORK/catalogue7.reply" "$WORK/www/p7/$API/Packages/packages"
  [[ -f $WORK/answer.reply ]] && cp "$WORK/answer.reply" "$WORK/www/p7/$API/Packages/store_user_answer"
  [[ -f $WORK/catalogue200.reply ]] &&
    cp "$WORK/catalogue200.reply" "$WORK/www/p200/$API/Packages/packages"
  chmod -R a+rX "$WORK/www"
  local user_line=""
  [[ $(id -u) -eq 0 ]] && user_line="user nobody nogroup;"
  cat > "$WORK/nginx/nginx.conf" <<EOF
$user_line
worker_processes $NGINX_WORKERS;
worker_rlimit_nofile 65536;
daemon off;
pid $WORK/nginx/nginx.pid;
error_log $WORK/nginx/error.log warn;
events { worker_connections 8192; }
http {
  access_log off;
  client_body_temp_path $WORK/nginx/body;
  proxy_temp_path $WORK/nginx/proxy;
  fastcgi_temp_path $WORK/nginx/fastcgi;
  uwsgi_temp_path $WORK/nginx/uwsgi;
  scgi_temp_path $WORK/nginx/scgi;
  # As the server does: the reply's file stays open and known (no open and stat per request),
  # and a connection stays open for as many requests as the client sends on it.
  open_file_cache max=1000 inactive=300s;
  open_file_cache_valid 300s;
  open_file_cache_min_uses 1;
  open_file_cache_errors on;
  keepalive_requests 1000000000;
  keepalive_timeout 300s;
  sendfile on;
  tcp_nopush on;
  tcp_nodelay on;
  server {
    listen 127.0.0.1:$NGINX_PORT;
    root $WORK/www;
    default_type application/json;
    # A static file answers a POST with 405; serve the file instead, as the game's POSTs need.
    location / { error_page 405 =200 \$uri; }
  }
}
EOF
  nginx -e "$WORK/nginx/error.log" -p "$WORK/nginx" -c "$WORK/nginx/nginx.conf" &
  NGINX_PID=$!
  NGINX=http://127.0.0.1:$NGINX_PORT
  for _ in $(seq 50); do
    curl -s -o /dev/null "$NGINX/" && break
    sleep 0.1
  done
  for n in 7 200; do
    [[ -f $WORK/catalogue$n.reply ]] || continue
    cmp -s <(curl -s -d user_id=1 "$NGINX/p$n/$API/Packages/packages") "$WORK/catalogue$n.reply" ||
      { echo "server_load: nginx does not serve the reply" >&2; exit 1; }
  done
}

printf_row() { printf '%-18s %-10s %-8s %12s %10s  %s\n' "$@"; }
# The two sides in turn, ROUNDS rounds at each of CONNS connections (odd rounds the server first,
# even rounds nginx first); prints each side's median requests/s and p99 with their ranges, and
# the median of the rounds' ratios with its range.
compare() {
  local name=$1 ours=$2 theirs=$3 script=$4 conns round first second
  for conns in $CONNS; do
    : > "$WORK/rounds"
    for round in $(seq "$ROUNDS"); do
      if (( round % 2 )); then first=server second=nginx; else first=nginx second=server; fi
      for side in $first $second; do
        local url=$ours
        [[ $side == nginx ]] && url=$theirs
        read -r rps p99 err <<<"$(run_wrk "$url" "$script" "$conns")"
        echo "$round $side $rps $p99 $err" >> "$WORK/rounds"
      done
    done
    local line
    line=$(python3 - "$WORK/rounds" <<'PY'
import statistics, sys
rows = [l.split(None, 4) for l in open(sys.argv[1])]
side = lambda s, i: [float(r[i]) for r in rows if r[1] == s]
rounds = sorted({r[0] for r in rows}, key=int)
by = {(r[0], r[1]): r for r in rows}
ratios = [float(by[n, "server"][2]) / float(by[n, "nginx"][2]) for n in rounds]
errors = sorted({r[4].strip() for r in rows if r[4].strip() != "none"})
def fig(v, f):
    return ("%s (" + f + ".." + f + ")") % (f % statistics.median(v), min(v), max(v))
print("server %s req/s p99 %s ms | nginx %s req/s p99 %s ms | ratio %s | %s" % (
    fig(side("server", 2), "%.0f"), fig(side("server", 3), "%.2f"),
    fig(side("nginx", 2), "%.0f"), fig(side("nginx", 3), "%.2f"), fig(ratios, "%.3f"),
    "errors: " + "; ".join(errors) if errors else "no errors"))
PY
)
    printf '%-18s %-10s %4s conns  %s\n' "$name" "$ENGINE" "$conns" "$line"
    SUMMARY+=("$(printf '%-18s %-10s %4s conns  %s' "$name" "$ENGINE" "$conns" "${line#*| ratio }")  (server / nginx, median of $ROUNDS rounds)")
  done
}

report() {
  local name=$1 ours=$2 theirs=$3 script=$4
  read -r ours_rps ours_p99 ours_err <<<"$(run_wrk "$ours" "$script")"
  read -r nginx_rps nginx_p99 nginx_err <<<"$(run_wrk "$theirs" "$script")"
  printf_row "$name" "$ENGINE" server "$ours_rps" "$ours_p99" "$ours_err"
  printf_row "$name" "$ENGINE" nginx "$nginx_rps" "$nginx_p99" "$nginx_err"
  local ratio
  ratio=$(awk -v a="$ours_rps" -v b="$nginx_rps" -v c="$ours_p99" -v d="$nginx_p99" \
    'BEGIN { printf "%11.3fx %9.2fx", a / b, c / d }')
  printf '%-18s %-10s ratio    %s  (server / nginx)\n' "$name" "$ENGINE" "$ratio"
  SUMMARY+=("$(printf '%-18s %-10s %s  (server / nginx: requests/s, p99)' "$name" "$ENGINE" "$ratio")")
  LAST_RPS=$ours_rps
}

# Prints the floor's "per-row" and "grouped" rates, measured just before and just after the
# reports (the disk is shared with whatever else the machine does) and averaged.
averaged() {
  printf '%s\n%s\n' "$1" "$2" | awk -v k="$3" -v f="$4" '$1 == k {s += $f; n++} END {printf "%.0f", s / n}'
}

# --- measurements --------------------------------------------------------------------------------
SUMMARY=()
FIRST_ENGINE=""
measure() {
  ENGINE=$1
  local prefix=$ENGINE
  [[ $ENGINE == postgresql ]] && prefix=pg
  local name7=${prefix}_load7 name200=${prefix}_load200 pid200="" base200=""
  start_server "$name7" "$CONTENT"
  local pid7=$SERVER_PID base7=$BASE
  own_every_pack "$name7" "$WORK/$ENGINE-catalogue7.reply"

  if part answers; then
    # Answer bodies: every (user, question) pair of the first pack once, enough for the run.
    # Players are fresh users: they play a starter pack, the first of their own packs.
    python3 "$WORK/users.py" "$BASE" load-first 1 none - > "$WORK/$name7.first"
    local first_user first_key
    read -r first_user first_key < "$WORK/$name7.first"
    STARTER=$(curl -sf -H "Authorization: Bearer $first_key" -d "user_id=$first_user" \
      "$BASE/$API/Packages/packages" |
      sed -n 's/.*"your_packages":\[{"package_id":"\([0-9]*\)".*/\1/p')
    curl -sf -H "Authorization: Bearer $first_key" -d "user_id=$first_user&package_id=$STARTER" \
      "$BASE/$API/Packages/get_package_questions" > "$WORK/questions.reply"
    paste -d' ' <(grep -o '"question_id":"[0-9]*"' "$WORK/questions.reply" | grep -o '[0-9]*') \
                <(grep -o '"answer":"[A-Z ]*"' "$WORK/questions.reply" | sed 's/"answer":"\(.*\)"/\1/') \
      > "$WORK/questions.txt"
    QUESTIONS=$(wc -l < "$WORK/questions.txt")
    # Enough bodies that no answer is sent twice at the rates seen here (SQLite's reports went
    # past 50000/s): a body sent again is an "already stored", far cheaper than a new answer.
    REPORTS_PER_SECOND=${REPORTS_PER_SECOND:-80000}
    USERS=$(( (DURATION * REPORTS_PER_SECOND + QUESTIONS - 1) / QUESTIONS + 1 ))
    # The same users on every engine, each with the credential this engine's server gave it.
    python3 "$WORK/users.py" "$BASE" load $((USERS - 1)) none - > "$WORK/$name7.players"
    python3 - "$WORK/questions.txt" "$WORK/$name7.players" "$STARTER" > "$WORK/answers.txt" <<'PY'
import sys
questions = [l.rstrip("\n").split(" ", 1) for l in open(sys.argv[1])]
players = [l.split() for l in open(sys.argv[2])]
for qid, answer in questions:
    for user, key in players:
        print('%s {"user_id":%s,"answer_array":[{"package_id":"%s","answer":[{"question_id":"%s",'
              '"user_answer":"%s","is_skip":"0","answered_on":"2020-03-07T18:05:09","is_attempt":"1"}]}]}'
              % (key, user, sys.argv[3], qid, answer))
PY
    BODIES=$(wc -l < "$WORK/answers.txt")
    local key body
    read -r key body < "$WORK/answers.txt"
    sed -i 1d "$WORK/answers.txt"
    curl -sf -H 'Content-Type: application/json' -H "Authorization: Bearer $key" --data-binary "$body" \
      "$BASE/$API/Packages/store_user_answer" > "$WORK/$ENGINE-answer.reply"
  fi

  if part catalogue200; then
    start_server "$name200" "$CONTENT200"
    pid200=$SERVER_PID base200=$BASE
    own_every_pack "$name200" "$WORK/$ENGINE-catalogue200.reply"
  fi

  local replies=catalogue7
  part catalogue200 && replies+=" catalogue200"
  part answers && replies+=" answer"
  if [[ -z $FIRST_ENGINE ]]; then
    FIRST_ENGINE=$ENGINE
    for reply in $replies; do
      cp "$WORK/$ENGINE-$reply.reply" "$WORK/$reply.reply"
    done
    start_nginx
    echo "marlowen-server load benchmark: ${DURATION}s per run, $THREADS wrk threads; catalogue at $CONNS connections, $ROUNDS rounds taking turns, $READERS users in turn; answers at $CONNECTIONS connections"
    echo "server $SERVER ($SERVER_THREADS threads), nginx ($NGINX_WORKERS workers; open_file_cache, no keep-alive request limit) serving the same reply bytes"
    echo "catalogue replies: $(wc -c < "$WORK/catalogue7.reply") bytes for 7 packs$(part catalogue200 && echo ", $(wc -c < "$WORK/catalogue200.reply") bytes for 200")"
    echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the start"
  else
    # The same bytes but for the servers' own addresses (their ports) in the pack addresses.
    for reply in $replies; do
      cmp -s <(sed 's|http://127\.0\.0\.1:[0-9]*/|BASE/|g' "$WORK/$ENGINE-$reply.reply") \
             <(sed 's|http://127\.0\.0\.1:[0-9]*/|BASE/|g' "$WORK/$reply.reply") ||
        echo "server_load: $ENGINE's $reply reply differs from $FIRST_ENGINE's" >&2
    done
  fi

  READERS_FILE=$WORK/$name7.readers compare catalogue-7 "$base7/$API/Packages/packages" \
    "$NGINX/p7/$API/Packages/packages" "$WORK/catalogue.lua"
  if part catalogue200; then
    READERS_FILE=$WORK/$name200.readers compare catalogue-200 "$base200/$API/Packages/packages" \
      "$NGINX/p200/$API/Packages/packages" "$WORK/catalogue.lua"
    kill "$pid200" && wait "$pid200" 2>/dev/null || true
  fi
  printf_row endpoint engine peer 'requests/s' 'p99 ms' errors
  export READERS_FILE=$WORK/$name7.readers
  if part slow; then
  # The catalogue again while SLOW_CLIENTS connections send their headers one line every 2 s, each
  # from an address of its own (the server limits connections per address: bench/server_ops.sh
  # measures one address holding thousands).
  SLOW_CLIENTS=${SLOW_CLIENTS:-500}
  python3 - "${base7#http://}" "$SLOW_CLIENTS" $(( DURATION + 10 )) <<'PY' &
import socket, sys, time
host, port = sys.argv[1].split(":")
count, seconds = int(sys.argv[2]), float(sys.argv[3])
clients = []
for i in range(count):
    s = socket.create_connection((host, int(port)),
                                 source_address=("127.0.%d.%d" % (1 + i // 250, 1 + i % 250), 0))
    s.sendall(b"POST /brennick_admin/api_v1_0/Packages/packages HTTP/1.1\r\n")
    clients.append(s)
end, line = time.time() + seconds, 0
while time.time() < end:
    time.sleep(2)
    line += 1
    for s in clients:
        try:
            s.sendall(b"X-Drip-%d: 1\r\n" % line)
        except OSError:
            pass  # closed at the server's request deadline (--request-seconds)
PY
  local slow_pid=$!
  sleep 3
  read -r slow_rps slow_p99 slow_err <<<"$(run_wrk "$base7/$API/Packages/packages" "$WORK/catalogue.lua")"
  kill "$slow_pid" 2>/dev/null; wait "$slow_pid" 2>/dev/null || true
  printf_row catalogue-7-slow "$ENGINE" server "$slow_rps" "$slow_p99" \
    "$slow_err ($SLOW_CLIENTS connections dripping one header line every 2 s)"
  fi

  if part answers; then
  local floor_before="" floor_after="" pg_before="" pg_after=""
  local seconds=$(( (DURATION + 1) / 2 ))
  [[ -x $FLOOR ]] && floor_before=$("$FLOOR" "$WORK" "$seconds" "$CONNECTIONS" "$((USERS - 1))" || true)
  if [[ $ENGINE == postgresql && -x $PG_FLOOR ]]; then
    pg_before=$("$PG_FLOOR" "$(store_for pg_floor)" "$seconds" "$CONNECTIONS" || true)
  fi
  report answer-report "$base7/$API/Packages/store_user_answer" \
    "$NGINX/p7/$API/Packages/store_user_answer" "$WORK/answers.lua"
  local report_rps=$LAST_RPS
  [[ -x $FLOOR ]] && floor_after=$("$FLOOR" "$WORK" "$seconds" "$CONNECTIONS" "$((USERS - 1))" || true)
  if [[ $ENGINE == postgresql && -x $PG_FLOOR ]]; then
    pg_after=$("$PG_FLOOR" "$(pg_url pg_floor)" "$seconds" "$CONNECTIONS" || true)
  fi
  # Each floor as "name|before|after", its two-line outputs joined by ";".
  local floors=()
  [[ -n $floor_before && -n $floor_after ]] &&
    floors+=("sqlite-floor|${floor_before//$'\n'/;}|${floor_after//$'\n'/;}")
  [[ -n $pg_before && -n $pg_after ]] &&
    floors+=("postgres-floor|${pg_before//$'\n'/;}|${pg_after//$'\n'/;}")
  [[ ${#floors[@]} -gt 0 ]] ||
    echo "floor: $FLOOR / $PG_FLOOR not built (cmake -DMARLOWEN_BENCH=ON, bench_*_floor targets)"
  for floor in "${floors[@]}"; do
    IFS='|' read -r what before after <<<"$floor"
    before=${before//;/$'\n'}
    after=${after//;/$'\n'}
    local per_row grouped line
    per_row=$(averaged "$before" "$after" per-row 2)
    grouped=$(averaged "$before" "$after" grouped 3)
    printf_row "$what" "$ENGINE" per-row "$per_row" "" "rows/s, one row per commit"
    printf_row "$what" "$ENGINE" grouped "$grouped" "" "rows/s, $CONNECTIONS rows per commit"
    line=$(awk -v r="$report_rps" -v a="$per_row" -v b="$grouped" -v c="$CONNECTIONS" \
      'BEGIN { printf "%11.3fx of one row per commit, %.3fx of %d rows per commit", r / a, r / b, c }')
    printf '%-18s %-10s ratio    %s (%s)\n' answer-report "$ENGINE" "$line" "$what"
    SUMMARY+=("$(printf '%-18s %-10s %s (%s)' answer-report "$ENGINE" "$line" "$what")")
    # The same grouped rows keyed in the order the reports store them: a commit then touches as
    # many of the table's pages as the server's commits do.
    if grep -q '^report-order ' <<<"$before"; then
      local ordered
      ordered=$(averaged "$before" "$after" report-order 4)
      printf_row "$what" "$ENGINE" in-order "$ordered" "" \
        "rows/s, $CONNECTIONS rows per commit keyed as the reports ($((USERS - 1)) users)"
      line=$(awk -v r="$report_rps" -v b="$ordered" -v c="$CONNECTIONS" \
        'BEGIN { printf "%11.3fx of %d rows per commit keyed as the reports", r / b, c }')
      printf '%-18s %-10s ratio    %s (%s)\n' answer-report "$ENGINE" "$line" "$what"
      SUMMARY+=("$(printf '%-18s %-10s %s (%s)' answer-report "$ENGINE" "$line" "$what")")
    fi
  done

  local stored="?"
  if [[ $ENGINE == postgresql ]]; then
    stored=$(pg_sql "$name7" 'SELECT COUNT(*) FROM answers')
  elif command -v sqlite3 >/dev/null; then
    stored=$(sqlite3 "$WORK/$name7.db" 'SELECT COUNT(*) FROM answers')
  fi
  echo "$ENGINE: answer bodies prepared: $BODIES, answers stored by the server: $stored"
  [[ $stored != "?" && $stored -ge $BODIES ]] &&
    echo "$ENGINE: every body was stored: some were sent twice (raise REPORTS_PER_SECOND)"
  fi
  # The server writes its request log in batches: all of it is out once it has stopped.
  kill "$pid7" && wait "$pid7" 2>/dev/null || true
  echo "$ENGINE: server requests logged: $(grep -Ec ' (GET|POST) /' "$WORK/$name7.log"), not 200: $(grep -E ' (GET|POST) /' "$WORK/$name7.log" | grep -vc ' 200$' || true)"
}

for engine in $ENGINES; do
  case $engine in
    sqlite|postgresql) measure "$engine" ;;
    *) echo "server_load: unknown engine $engine (sqlite, postgresql)" >&2; exit 2 ;;
  esac
done
echo
echo "summary, both engines side by side:"
printf '%s\n' "${SUMMARY[@]}"
