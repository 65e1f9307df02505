#!/usr/bin/env bash
# A flood of sign-ups against marlowen-server on loopback, beside a baseline measured in the same
# run: FLOOD (default 200) sign-ups sent at once, each naming another client address in X-Real-IP
# (the server trusts 127.0.0.1 as its proxy, so no address's own sign-up bound stops them: only the
# bound on password hashes in flight does), while one player keeps asking for its catalogue.
# Reports the server's peak memory (VmHWM) before and during the flood, what the sign-ups were
# answered, and the player's catalogue latency during the flood as a ratio of the same requests
# before it. All traffic goes to 127.0.0.1; the run is bounded by the flood's size.
#
# usage: bench/signup_flood.sh [path/to/marlowen-server]
#   SERVER   the executable (default build/release/server/marlowen-server)
#   CONTENT  a content directory with catalogue.json (default content/build)
set -euo pipefail

cd "$(dirname "$0")/.."
SERVER=${1:-${SERVER:-build/release/server/marlowen-server}}
CONTENT=${CONTENT:-content/build}
FLOOD=${FLOOD:-200}
[[ -x $SERVER ]] || { echo "signup_flood: no server at $SERVER (build it first)" >&2; exit 1; }
command -v python3 >/dev/null || { echo "signup_flood: python3 is not installed" >&2; exit 1; }

WORK=$(mktemp -d /tmp/marlowen-flood-XXXXXX)
SERVER_PID=""
cleanup() {
  [[ -n $SERVER_PID ]] && kill "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
"$SERVER" --port "$PORT" --db "$WORK/marlowen.db" --content "$CONTENT" --data-dir "$WORK" \
  --trusted-proxy 127.0.0.1 2>"$WORK/server.log" &
SERVER_PID=$!
for _ in $(seq 100); do
  curl -sf -o /dev/null "http://127.0.0.1:$PORT/probe.html" && break
  sleep 0.1
done

python3 - "$PORT" "$SERVER_PID" "$FLOOD" <<'EOF'
import json, statistics, sys, threading, time, urllib.error, urllib.parse, urllib.request

port, pid, flood = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
base = f"http://127.0.0.1:{port}"

def post(path, fields, headers=None):
    request = urllib.request.Request(base + path, data=urllib.parse.urlencode(fields).encode(),
                                     headers=headers or {})
    try:
        with urllib.request.urlopen(request, timeout=60) as reply:
            return reply.status, reply.read()
    except urllib.error.HTTPError as e:
        return e.code, e.read()

def memory(field):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(field):
                return int(line.split()[1]) // 1024
    return 0

status, body = post("/brennick_admin/api_v1_0/Register/register_identity",
                    {"identity_id": "flood-player", "token": "QWE789", "device_type": "android",
                     "ip_address": "127.0.0.1"})
reply = json.loads(body)
player = {"user_id": reply["data"]["id"]}
key = {"Authorization": "Bearer " + reply["credential"]}

def catalogue_ms():
    start = time.perf_counter()
    status, _ = post("/brennick_admin/api_v1_0/Packages/packages", player, key)
    assert status == 200, status
    return (time.perf_counter() - start) * 1000

# One sign-up alone first, so the baseline's peak holds one hash as the flood's does many.
post("/identity/sign_up", {"kind": "google", "name": "First", "email": "first@example.com",
                           "password": "correct horse"}, {"X-Real-IP": "10.1.0.1"})
baseline = [catalogue_ms() for _ in range(100)]
peak_before = memory("VmHWM")

outcomes = {}
lock = threading.Lock()
go = threading.Barrier(flood + 1)
def sign_up(n):
    go.wait()
    status, _ = post("/identity/sign_up",
                     {"kind": "google", "name": f"Player {n}", "email": f"p{n}@example.com",
                      "password": "correct horse"},
                     {"X-Real-IP": f"10.2.{n // 250}.{n % 250 + 1}"})
    with lock:
        outcomes[status] = outcomes.get(status, 0) + 1

threads = [threading.Thread(target=sign_up, args=(n,)) for n in range(flood)]
for t in threads:
    t.start()
go.wait()
start = time.perf_counter()
during = []
while any(t.is_alive() for t in threads):
    during.append(catalogue_ms())
for t in threads:
    t.join()
seconds = time.perf_counter() - start
peak_during = memory("VmHWM")

def p(values, q):
    return statistics.quantiles(values, n=100)[q - 1] if len(values) > 1 else values[0]

print(f"sign-ups sent at once:        {flood}")
print(f"answered:                     " +
      ", ".join(f"{count} x {status}" for status, count in sorted(outcomes.items())) +
      f" in {seconds:.2f} s")
print(f"server peak memory:           {peak_before} MiB before, {peak_during} MiB with the flood")
print(f"catalogue p50 before/during:  {p(baseline, 50):.2f} / {p(during, 50):.2f} ms "
      f"(ratio {p(during, 50) / p(baseline, 50):.2f})")
print(f"catalogue p95 before/during:  {p(baseline, 95):.2f} / {p(during, 95):.2f} ms "
      f"(ratio {p(during, 95) / p(baseline, 95):.2f}), {len(during)} requests during the flood")
EOF
