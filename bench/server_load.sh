#!/usr/bin/env bash
# Load benchmark of marlowen-server on loopback, each figure beside nginx serving the same reply
# bytes as a static file, measured in the same run:
#   1. the catalogue (Packages/packages) of a user who owns every pack, a form POST;
#   2. the answer report (Packages/store_user_answer), a JSON POST that stores a new answer each
#      time (one WAL sync per request).
# Bounded: DURATION seconds per run (default 10), THREADS wrk threads (4), CONNECTIONS (32).
#
# usage: bench/server_load.sh [path/to/marlowen-server]
#   SERVER     the executable (default build/release/server/marlowen-server)
#   CONTENT    a content directory with catalogue.json (default content/build, else a generated
#              sample of six packs)
set -euo pipefail

cd "$(dirname "$0")/.."
SERVER=${1:-${SERVER:-build/release/server/marlowen-server}}
DURATION=${DURATION:-10}
THREADS=${THREADS:-4}
CONNECTIONS=${CONNECTIONS:-32}
SERVER_THREADS=${SERVER_THREADS:-32}

scripts/bootstrap scripts/packages-extra.txt
for tool in wrk nginx curl; do
  command -v "$tool" >/dev/null || { echo "server_load: $tool is not installed" >&2; exit 1; }
done
[[ -x $SERVER ]] || { echo "server_load: no server at $SERVER (build it first)" >&2; exit 1; }

WORK=$(mktemp -d /tmp/marlowen-load-XXXXXX)
chmod 755 "$WORK"
SERVER_PID=""
NGINX_PID=""
cleanup() {
  [[ -n $SERVER_PID ]] && kill "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null
  [[ -n $NGINX_PID ]] && kill "$NGINX_PID" 2>/dev/null && wait "$NGINX_PID" 2>/dev/null
  [[ -n ${KEEP:-} ]] && echo "kept $WORK" || rm -rf "$WORK"
}
trap cleanup EXIT

# --- content -------------------------------------------------------------------------------------
CONTENT=${CONTENT:-content/build}
if [[ ! -f $CONTENT/catalogue.json ]]; then
  CONTENT=$WORK/content
  mkdir -p "$CONTENT/packs" "$CONTENT/package_images" "$CONTENT/thumbnails" "$CONTENT/qotd"
  words=(CAT DOG HORSE APPLE BREAD MOON STAR ROCKET PLANET COMET ORBIT GALAXY RIVER OCEAN
         CLOUD STORM TIGER ZEBRA LEMON MANGO)
  {
    printf '{"packs":['
    for p in 1 2 3 4 5 6; do
      [[ $p -gt 1 ]] && printf ','
      starter=false; [[ $p -le 2 ]] && starter=true
      printf '{"package_id":"%d","package_name":"Pack %d","package_slug":"pack%d",' "$p" "$p" "$p"
      printf '"package_other_name":"P%d","package_description":"Sample pack %d.",' "$p" "$p"
      printf '"package_price":%d,"hint_coin":10,"hint_advertise_coin":10,"starter":%s,' \
        $(( p <= 2 ? 0 : 40 )) "$starter"
      printf '"package_image_name":"pack%d.jpg","questions":[' "$p"
      mkdir -p "$CONTENT/images/pack$p"
      for q in $(seq 0 19); do
        [[ $q -gt 0 ]] && printf ','
        : > "$CONTENT/images/pack$p/q$q.jpg"
        printf '{"question_id":"%d","answer":"%s","question_image_name":"q%d.jpg"}' \
          $(( p * 1000 + q )) "${words[$q]}" "$q"
      done
      printf ']}'
      : > "$CONTENT/packs/pack$p.zip"
      : > "$CONTENT/package_images/pack$p.jpg"
      : > "$CONTENT/thumbnails/pack$p.jpg"
    done
    printf '],"quiz_of_the_day":[{"question_id":"9001","answer":"SUN",'
    printf '"question_image_name":"sun.jpg","reward_point":25}],"tutorial":[]}\n'
    : > "$CONTENT/qotd/sun.jpg"
  } > "$CONTENT/catalogue.json"
fi

# --- the server ----------------------------------------------------------------------------------
"$SERVER" --port 0 --threads "$SERVER_THREADS" --db "$WORK/load.db" --content "$CONTENT" \
  > "$WORK/server.out" 2> "$WORK/server.log" &
SERVER_PID=$!
for _ in $(seq 100); do
  grep -q '^listening on' "$WORK/server.out" 2>/dev/null && break
  sleep 0.1
done
BASE=$(sed -n 's/^listening on //p' "$WORK/server.out")
[[ -n $BASE ]] || { echo "server_load: server did not start" >&2; cat "$WORK/server.log" >&2; exit 1; }
API=$BASE/brennick_admin/api_v1_0

# User 1 owns every pack; users 2..N answer in the report benchmark.
post_form() { curl -sf -d "$2" "$API/$1"; }
post_json() { curl -sf -H 'Content-Type: application/json' --data-binary "$2" "$API/$1"; }
post_form Register/register_identity \
  'identity_id=load-1&token=QWE789&device_type=android&ip_address=127.0.0.1' > /dev/null
for id in $(post_form Packages/packages user_id=1 | grep -o '"package_id":"[0-9]*"' | grep -o '[0-9]*'); do
  post_json Packages/unlock_package "{\"user_id\":1,\"unlock_packages\":[{\"package_id\":\"$id\",\"total_question\":\"0\",\"total_attemping\":\"0\",\"percentage\":\"0\",\"hint_coin\":\"0\",\"unlocked_on\":\"2020-03-07T18:05:09\"}]}" > /dev/null
done
post_form Packages/packages user_id=1 > "$WORK/catalogue.reply"
PACKS=$(grep -o '"package_id":"[0-9]*"' "$WORK/catalogue.reply" | wc -l)

# Answer bodies: every (user, question) pair of the first pack once, enough for the whole run.
STARTER=$(sed -n 's/.*"your_packages":\[{"package_id":"\([0-9]*\)".*/\1/p' "$WORK/catalogue.reply")
post_form Packages/get_package_questions "user_id=1&package_id=$STARTER" > "$WORK/questions.reply"
paste -d' ' <(grep -o '"question_id":"[0-9]*"' "$WORK/questions.reply" | grep -o '[0-9]*') \
            <(grep -o '"answer":"[A-Z ]*"' "$WORK/questions.reply" | sed 's/"answer":"\(.*\)"/\1/') \
  > "$WORK/questions.txt"
QUESTIONS=$(wc -l < "$WORK/questions.txt")
USERS=$(( (DURATION * 6000 + QUESTIONS - 1) / QUESTIONS + 1 ))
{
  for u in $(seq 2 "$USERS"); do
    [[ $u -gt 2 ]] && printf 'next\n'
    printf 'url = "%s/Register/register_identity"\n' "$API"
    printf 'data = "identity_id=load-%d&token=QWE789&device_type=android&ip_address=127.0.0.1"\n' "$u"
    printf 'output = "/dev/null"\n'
  done
} > "$WORK/register.curl"
curl -s -K "$WORK/register.curl"
while read -r qid answer; do
  for u in $(seq 2 "$USERS"); do
    printf '{"user_id":%d,"answer_array":[{"package_id":"%s","answer":[{"question_id":"%s","user_answer":"%s","is_skip":"0","answered_on":"2020-03-07T18:05:09","is_attempt":"1"}]}]}\n' \
      "$u" "$STARTER" "$qid" "$answer"
  done
done < "$WORK/questions.txt" > "$WORK/answers.txt"
BODIES=$(wc -l < "$WORK/answers.txt")
post_json Packages/store_user_answer "$(head -n1 "$WORK/answers.txt")" > "$WORK/answer.reply"
sed -i 1d "$WORK/answers.txt"

# --- nginx with the same reply bytes -------------------------------------------------------------
NGINX_PORT=""
for port in $(shuf -i 20000-40000 -n 20); do
  if ! curl -s -o /dev/null "http://127.0.0.1:$port/" 2>/dev/null; then NGINX_PORT=$port; break; fi
done
mkdir -p "$WORK/www/brennick_admin/api_v1_0/Packages" "$WORK/nginx"
cp "$WORK/catalogue.reply" "$WORK/www/brennick_admin/api_v1_0/Packages/packages"
cp "$WORK/answer.reply" "$WORK/www/brennick_admin/api_v1_0/Packages/store_user_answer"
chmod -R a+rX "$WORK/www"
USER_LINE=""
[[ $(id -u) -eq 0 ]] && USER_LINE="user nobody nogroup;"
cat > "$WORK/nginx/nginx.conf" <<EOF
$USER_LINE
worker_processes $THREADS;
daemon off;
pid $WORK/nginx/nginx.pid;
error_log $WORK/nginx/error.log warn;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path $WORK/nginx/body;
  proxy_temp_path $WORK/nginx/proxy;
  fastcgi_temp_path $WORK/nginx/fastcgi;
  uwsgi_temp_path $WORK/nginx/uwsgi;
  scgi_temp_path $WORK/nginx/scgi;
  keepalive_requests 100;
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
for _ in $(seq 50); do
  curl -s -o /dev/null "http://127.0.0.1:$NGINX_PORT/" && break
  sleep 0.1
done
cmp -s <(curl -s -d user_id=1 "http://127.0.0.1:$NGINX_PORT/brennick_admin/api_v1_0/Packages/packages") \
  "$WORK/catalogue.reply" || { echo "server_load: nginx does not serve the reply" >&2; exit 1; }

# --- wrk -----------------------------------------------------------------------------------------
cat > "$WORK/catalogue.lua" <<'EOF'
wrk.method = "POST"
wrk.body = "user_id=1"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
EOF
cat > "$WORK/answers.lua" <<EOF
-- Each thread takes every n-th body of the file, so no two requests store the same answer.
local bodies, index = {}, 0
local counter = 0
function setup(thread)
  thread:set("id", counter)
  counter = counter + 1
end
function init(args)
  local n = 0
  for line in io.lines("$WORK/answers.txt") do
    if n % $THREADS == id then bodies[#bodies + 1] = line end
    n = n + 1
  end
end
function request()
  index = index % #bodies + 1
  return wrk.format("POST", nil, {["Content-Type"] = "application/json"}, bodies[index])
end
EOF

# Prints "requests/s p99_ms errors" for one run.
run_wrk() {
  local url=$1 script=$2 out
  out=$(wrk -t"$THREADS" -c"$CONNECTIONS" -d"${DURATION}s" --latency -s "$script" "$url")
  local rps p99 errors
  rps=$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")
  p99=$(awk '$1 == "99%" {v=$2; if (v ~ /us$/) {sub(/us/,"",v); v/=1000} else if (v ~ /ms$/) {sub(/ms/,"",v)} else if (v ~ /s$/) {sub(/s/,"",v); v*=1000}; print v}' <<<"$out")
  errors=$(awk '/Socket errors|Non-2xx/ {sub(/^ +/, ""); printf "%s; ", $0}' <<<"$out")
  echo "$rps $p99 ${errors:-none}"
}

echo "marlowen-server load benchmark: ${DURATION}s per run, $THREADS wrk threads, $CONNECTIONS connections"
echo "server $SERVER ($SERVER_THREADS threads), nginx $NGINX_PORT ($THREADS workers), $PACKS packs owned by the catalogue user"
printf '%-18s %-8s %12s %10s  %s\n' endpoint peer 'requests/s' 'p99 ms' errors
report() {
  local name=$1 path=$2 script=$3
  read -r ours_rps ours_p99 ours_err <<<"$(run_wrk "$BASE$path" "$script")"
  read -r nginx_rps nginx_p99 nginx_err <<<"$(run_wrk "http://127.0.0.1:$NGINX_PORT$path" "$script")"
  printf '%-18s %-8s %12s %10s  %s\n' "$name" server "$ours_rps" "$ours_p99" "$ours_err"
  printf '%-18s %-8s %12s %10s  %s\n' "$name" nginx "$nginx_rps" "$nginx_p99" "$nginx_err"
  awk -v a="$ours_rps" -v b="$nginx_rps" -v c="$ours_p99" -v d="$nginx_p99" -v n="$name" \
    'BEGIN { printf "%-18s ratio    %11.3fx %9.2fx  (server / nginx)\n", n, a / b, c / d }'
}
report catalogue /brennick_admin/api_v1_0/Packages/packages "$WORK/catalogue.lua"
report answer-report /brennick_admin/api_v1_0/Packages/store_user_answer "$WORK/answers.lua"
echo "answer bodies prepared: $BODIES; catalogue reply $(wc -c < "$WORK/catalogue.reply") bytes"
if command -v sqlite3 >/dev/null; then
  echo "answers stored by the server: $(sqlite3 "$WORK/load.db" 'SELECT COUNT(*) FROM answers')"
fi
echo "server requests logged: $(grep -Ec '^(GET|POST) ' "$WORK/server.log"), not 200: $(grep -E '^(GET|POST) ' "$WORK/server.log" | grep -vc ' 200$' || true)"
