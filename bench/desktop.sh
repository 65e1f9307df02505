#!/usr/bin/env bash
# The desktop game in a window under Xvfb, each figure beside a minimal SDL2 program
# (bench_sdl_minimal: a window, one cleared frame, then SDL_WaitEventTimeout) run in the same
# session on the same screen, twice: with the accelerated renderer SDL gives a plain program
# (under Xvfb a GL that draws on the CPU), and with SDL's software renderer, which is what the game
# takes on such a machine:
#   1. cold start: from the program's launch to its first frame on the screen (the splash);
#   2. the splash's end to the pack list's first frame with its tiles (the first run's daily
#      reward is over it then; the tiles show around it);
#   3. CPU on the pack list at rest (the reward collected with Enter, then REST seconds left alone)
#      against the baseline's wait loop, from /proc/PID/stat;
#   4. peak memory (VmHWM) on the pack list against the baseline's window.
# The game runs twice each time: as it picks its renderer, and with SDL_RENDER_DRIVER=software (a
# player's choice), which must draw into the window's memory as the software baseline does.
# Frames are read straight from the X server's screen (Xvfb -fbdir maps it to a file), so both
# programs are timed the same way and the game needs no switch of its own. Every game run has a
# fresh data directory and fresh XDG directories; the preference store is seeded with the tutorial
# done, so the game goes from the splash to the pack list. Every run has a reference server of its
# own. The figures are medians over RUNS runs with their ranges; a shared machine makes them noisy.
#
# usage: bench/desktop.sh [BUILD_DIR]   (default build/release; needs marlowen, the server and
#                                        bench/bench_sdl_minimal built there)
#   RUNS     runs of each program (default 5)
#   REST     seconds measured at rest (default 10)
#   SERVER   the reference server to run (default BUILD_DIR/server/marlowen-server)
#   GAME     the game to run (default BUILD_DIR/marlowen)
#   SHADERS  cold (default): every run starts with an empty Mesa shader cache, as a first launch
#            on the machine does; warm: one shared cache, filled by a run that is not counted
#            (a later launch). Under Xvfb the GL renderer is Mesa's llvmpipe, which compiles the
#            shaders of the draws it meets on the first frame; the baseline only clears.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-${BUILD:-build/release}}
RUNS=${RUNS:-5}
REST=${REST:-10}
GAME=${GAME:-$BUILD/marlowen}
SERVER=${SERVER:-$BUILD/server/marlowen-server}
MINIMAL=$BUILD/bench/bench_sdl_minimal
CONTENT=content/build

command -v Xvfb >/dev/null || scripts/bootstrap scripts/packages-extra.txt
for tool in Xvfb python3; do
  command -v "$tool" >/dev/null || { echo "desktop: $tool is not installed" >&2; exit 1; }
done
for exe in "$GAME" "$SERVER" "$MINIMAL"; do
  [[ -x $exe ]] || { echo "desktop: no $exe (build it first)" >&2; exit 1; }
done
[[ -f $CONTENT/catalogue.json ]] || { echo "desktop: no $CONTENT/catalogue.json" >&2; exit 1; }

WORK=$(mktemp -d /tmp/marlowen-desktop-XXXXXX)
XVFB_PID=""
SERVER_PID=""
cleanup() {
  [[ -n $SERVER_PID ]] && kill "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null
  [[ -n $XVFB_PID ]] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  [[ -n ${KEEP:-} ]] && echo "kept $WORK" || rm -rf "$WORK"
}
trap cleanup EXIT

# --- the screen and the servers ------------------------------------------------------------------
# 600 x 800: the game opens at the largest 3:4 window the screen holds, and the baseline opens the
# same size.
WIDTH=600
HEIGHT=800
mkdir -p "$WORK/fb"
Xvfb -displayfd 3 -screen 0 "${WIDTH}x${HEIGHT}x24" -fbdir "$WORK/fb" -nolisten tcp \
  3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
for _ in $(seq 100); do
  [[ -s $WORK/display ]] && break
  kill -0 "$XVFB_PID" 2>/dev/null || { echo "desktop: Xvfb did not start:" >&2; cat "$WORK/xvfb.log" >&2; exit 1; }
  sleep 0.1
done
DISPLAY=:$(tr -d '\n' <"$WORK/display")
export DISPLAY
FRAMEBUFFER=$WORK/fb/Xvfb_screen0

# A server of its own for every run, with a fresh database: the game's device identifier is the
# machine's, so a shared server would know the device from the run before (and its reward taken).
start_server() {
  "$SERVER" --address 127.0.0.1 --port 0 --db "$1/server.db" --content "$CONTENT" \
    >"$1/server.log" 2>&1 &
  SERVER_PID=$!
  ADDRESS=""
  for _ in $(seq 100); do
    ADDRESS=$(sed -n 's/^listening on \(http:\/\/127\.0\.0\.1:[0-9][0-9]*\)$/\1/p' "$1/server.log" | head -n 1)
    [[ -n $ADDRESS ]] && return
    kill -0 "$SERVER_PID" 2>/dev/null || { echo "desktop: the server did not start:" >&2; cat "$1/server.log" >&2; exit 1; }
    sleep 0.1
  done
  echo "desktop: the server did not say where it listens" >&2
  exit 1
}
stop_server() {
  kill "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null
  SERVER_PID=""
}

# --- one program on the screen -------------------------------------------------------------------
# watch FRAMEBUFFER SECONDS REST ENTER_AT OUT.json -- COMMAND...: launches COMMAND, samples the
# screen every millisecond (every 20 ms in the rest window, so the watcher stays out of the way),
# presses Enter at ENTER_AT seconds (0: never), reads CPU over the last REST seconds and VmHWM at
# the end, then stops the program.
cat >"$WORK/watch.py" <<'PY'
import ctypes, json, mmap, os, subprocess, sys, time
fb, seconds, rest, enter_at, out = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4]), sys.argv[5]
cmd = sys.argv[7:]
f = open(fb, "rb")
mm = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)
# XWD: the header's size, then the colour map, then the pixels.
header = int.from_bytes(mm[0:4], "big")
colours = int.from_bytes(mm[76:80], "big")
pixels = header + colours * 12
STRIDE = 4 * 37  # one pixel in 37, about 13,000 of the screen's
def sample():
    return mm[pixels::STRIDE]
blank = prev = sample()
events = []

def press_enter():
    x11 = ctypes.CDLL("libX11.so.6")
    xtst = ctypes.CDLL("libXtst.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    display = x11.XOpenDisplay(os.environ["DISPLAY"].encode())
    if not display:
        return
    display = ctypes.c_void_p(display)
    code = x11.XKeysymToKeycode(display, ctypes.c_ulong(0xFF0D))  # Return
    xtst.XTestFakeMotionEvent(display, 0, 300, 400, 0)
    xtst.XTestFakeKeyEvent(display, code, 1, 0)
    xtst.XTestFakeKeyEvent(display, code, 0, 30)
    x11.XFlush(display)
    x11.XCloseDisplay(display)

t0 = time.monotonic()
launched = time.time()
p = subprocess.Popen(cmd, stdout=open(out + ".log", "w"), stderr=subprocess.STDOUT)
def cpu_ticks():
    with open("/proc/%d/stat" % p.pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])
rest_from = seconds - rest
cpu_start = None
enter_time = None
before_enter = None
while True:
    t = time.monotonic() - t0
    if t >= seconds or p.poll() is not None:
        break
    if enter_at > 0 and enter_time is None and t >= enter_at:
        before_enter = len(events)
        press_enter()
        enter_time = t
    if cpu_start is None and t >= rest_from:
        cpu_start = (time.monotonic(), cpu_ticks())
    s = sample()
    if s != prev:
        events.append((t, s))
        prev = s
    time.sleep(0.001 if t < rest_from else 0.02)
result = {"exited": p.poll(), "launched": launched}
if result["exited"] is None:
    ticks = cpu_ticks()
    result["cpu_percent"] = 100.0 * (ticks - cpu_start[1]) / os.sysconf("SC_CLK_TCK") / (time.monotonic() - cpu_start[0])
    with open("/proc/%d/status" % p.pid) as status:
        for line in status:
            if line.startswith("VmHWM:"):
                result["hwm_kb"] = int(line.split()[1])
    result["rest_changes"] = sum(1 for t, _ in events if t >= rest_from)
    with open(out + ".xwd", "wb") as shot:  # the screen at the end (KEEP=1 keeps it)
        shot.write(mm[:])
    p.terminate()
    p.wait()

def differs(a, b):
    return sum(1 for x, y in zip(a, b) if x != y) / len(a)
# The first frame: the first sample in which the screen is drawn nearly whole (one caught while the
# X server copies it in is only partly there).
first = next((i for i, (t, s) in enumerate(events) if differs(s, blank) > 0.9), None)
result["first_frame"] = events[first][0] if first is not None else None
if enter_at > 0 and first is not None:
    settled = events[(before_enter or len(events)) - 1][1]
    # The splash as it stands a little after its first frame (the first may be caught half copied).
    splash = next((s for t, s in events[first:] if t >= events[first][0] + 0.2), events[first][1])
    early = [e for e in events[first:(before_enter or len(events))]]
    # The splash ends with the last frame that is still mostly the splash (its spinner turns in a
    # corner of it); the pack list's first whole frame is the first that is already the frame the
    # screen settles on before Enter.
    last_splash = max((i for i, (t, s) in enumerate(early) if differs(s, splash) < 0.6), default=None)
    listed = next((i for i, (t, s) in enumerate(early) if s == settled and (last_splash is None or i > last_splash)), None)
    if last_splash is not None and listed is not None and last_splash + 1 < len(early):
        result["splash_end"] = early[last_splash + 1][0]
        result["pack_list"] = early[listed][0]
# Every change seen, for a look at a kept run (KEEP=1): time, share of the screen drawn, share
# unlike the first frame.
if first is not None:
    result["timeline"] = [(round(t, 4), round(differs(s, blank), 3), round(differs(s, events[first][1]), 3)) for t, s in events]
json.dump(result, open(out, "w"))
PY

python3 - "$WORK/data-template" <<'PY'
import os, sqlite3, sys
os.makedirs(sys.argv[1])
db = sqlite3.connect(os.path.join(sys.argv[1], "prefs.db"))
db.execute("CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL "
           "CHECK (type IN ('int', 'string')), value NOT NULL)")
db.execute("INSERT INTO prefs VALUES ('AppOpen', 'int', 1)")
db.commit()
PY

MIN_SECONDS=$((REST + 4))
ENTER_AT=6
GAME_SECONDS=$((REST + 12))
SHADERS=${SHADERS:-cold}
FIRST_RUN=1
case $SHADERS in
  cold) ;;
  warm)
    export MESA_SHADER_CACHE_DIR=$WORK/shader-cache
    FIRST_RUN=0
    ;;
  *) echo "desktop: SHADERS is cold or warm" >&2; exit 2 ;;
esac
echo "desktop: $RUNS runs on $DISPLAY (${WIDTH}x${HEIGHT}), $REST s at rest, shader cache $SHADERS"
for run in $(seq "$FIRST_RUN" "$RUNS"); do
  home=$WORK/run$run
  mkdir -p "$home"/{config,state,data,cache}
  cp -r "$WORK/data-template" "$home/game"
  start_server "$home"
  python3 "$WORK/watch.py" "$FRAMEBUFFER" "$MIN_SECONDS" "$REST" 0 "$home/minimal.json" -- \
    "$MINIMAL" "$WIDTH" "$HEIGHT" $((MIN_SECONDS + 5))
  python3 "$WORK/watch.py" "$FRAMEBUFFER" "$MIN_SECONDS" "$REST" 0 "$home/software.json" -- \
    "$MINIMAL" "$WIDTH" "$HEIGHT" $((MIN_SECONDS + 5)) software
  HOME=$home XDG_CONFIG_HOME=$home/config XDG_STATE_HOME=$home/state XDG_DATA_HOME=$home/data \
    XDG_CACHE_HOME=$home/cache SDL_AUDIODRIVER=dummy \
    python3 "$WORK/watch.py" "$FRAMEBUFFER" "$GAME_SECONDS" "$REST" "$ENTER_AT" "$home/game.json" -- \
    "$GAME" --data-dir "$home/game" --server "$ADDRESS"
  stop_server
  mkdir -p "$home/chosen"/{config,state,data,cache}
  cp -r "$WORK/data-template" "$home/chosen/game"
  start_server "$home/chosen"
  HOME=$home/chosen XDG_CONFIG_HOME=$home/chosen/config XDG_STATE_HOME=$home/chosen/state \
    XDG_DATA_HOME=$home/chosen/data XDG_CACHE_HOME=$home/chosen/cache SDL_AUDIODRIVER=dummy \
    SDL_RENDER_DRIVER=software \
    python3 "$WORK/watch.py" "$FRAMEBUFFER" "$GAME_SECONDS" "$REST" "$ENTER_AT" "$home/chosen.json" -- \
    "$GAME" --data-dir "$home/chosen/game" --server "$ADDRESS"
  stop_server
  echo "  run $run done"
done

python3 - "$WORK" "$RUNS" <<'PY'
import json, statistics, sys, time
work, runs = sys.argv[1], int(sys.argv[2])
minimal = [json.load(open("%s/run%d/minimal.json" % (work, i))) for i in range(1, runs + 1)]
game = [json.load(open("%s/run%d/game.json" % (work, i))) for i in range(1, runs + 1)]
software = [json.load(open("%s/run%d/software.json" % (work, i))) for i in range(1, runs + 1)]
chosen = [json.load(open("%s/run%d/chosen.json" % (work, i))) for i in range(1, runs + 1)]
def figure(rows, key, scale=1.0):
    values = [r[key] * scale for r in rows if r.get(key) is not None]
    return values
def show(name, values, unit):
    if not values:
        print("  %-44s (no value)" % name)
        return None
    m = statistics.median(values)
    print("  %-44s %9.1f %s  (%.1f .. %.1f, %d runs)" % (name, m, unit, min(values), max(values), len(values)))
    return m
for label, rows in (("game", game), ("baseline", minimal), ("software baseline", software),
                    ("game, SDL_RENDER_DRIVER=software", chosen)):
    for r in rows:
        if r.get("exited") is not None:
            print("  %s exited early with %s" % (label, r["exited"]))
def ratios(key, base, rows=None):
    return [x[key] / y[key] for x, y in zip(rows or game, base) if x.get(key) and y.get(key)]
print("cold start to the first frame on screen")
show("game (splash)", figure(game, "first_frame", 1000), "ms")
show("minimal SDL2 program", figure(minimal, "first_frame", 1000), "ms")
show("minimal, software renderer", figure(software, "first_frame", 1000), "ms")
show("ratio game / minimal (goal <= 1.5)", ratios("first_frame", minimal), "x")
show("ratio game / minimal software", ratios("first_frame", software), "x")
show("game, SDL_RENDER_DRIVER=software", figure(chosen, "first_frame", 1000), "ms")
show("ratio that / minimal software", ratios("first_frame", software, chosen), "x")
# The game's first log line ("Marlowen starting", once the settings are read) is stamped to the
# millisecond in local time: how much of the cold start passes before main has done that.
def first_log_line(i):
    with open("%s/run%d/game.json.log" % (work, i)) as log:
        line = log.readline()
    try:
        stamp, millis = line[2:25].split(".")
        return time.mktime(time.strptime(stamp, "%Y-%m-%d %H:%M:%S")) + int(millis) / 1000
    except ValueError:
        return None
main_ms = [(first_log_line(i + 1) - r["launched"]) * 1000 for i, r in enumerate(game) if first_log_line(i + 1)]
show("game: launch to its first log line", main_ms, "ms")
print("splash's end to the pack list's first whole frame")
show("game", [(r["pack_list"] - r["splash_end"]) * 1000 for r in game if "pack_list" in r], "ms")
show("(splash shown for)", [(r["splash_end"] - r["first_frame"]) * 1000 for r in game if "pack_list" in r], "ms")
print("CPU at rest, % of one core")
show("game on the pack list", figure(game, "cpu_percent"), "%")
show("minimal SDL2 wait loop", figure(minimal, "cpu_percent"), "%")
show("minimal wait loop, software renderer", figure(software, "cpu_percent"), "%")
above = [x["cpu_percent"] - y["cpu_percent"] for x, y in zip(game, minimal) if "cpu_percent" in x and "cpu_percent" in y]
show("game above the loop (goal <= 1)", above, "%")
show("frames changed at rest (game)", figure(game, "rest_changes"), "")
print("peak memory (VmHWM)")
show("game on the pack list", figure(game, "hwm_kb", 1 / 1024), "MiB")
show("minimal SDL2 window", figure(minimal, "hwm_kb", 1 / 1024), "MiB")
show("minimal window, software renderer", figure(software, "hwm_kb", 1 / 1024), "MiB")
show("ratio game / minimal (goal <= 3)", ratios("hwm_kb", minimal), "x")
show("ratio game / minimal software", ratios("hwm_kb", software), "x")
show("game, SDL_RENDER_DRIVER=software", figure(chosen, "hwm_kb", 1 / 1024), "MiB")
show("ratio that / minimal software", ratios("hwm_kb", software, chosen), "x")
PY
