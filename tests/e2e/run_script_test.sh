#!/bin/sh
# scripts/run on this build's binaries: the server on a port of its own, handed to the game; and a
# server that cannot start, said so with its reason and no game run.
# usage: run_script_test.sh SOURCE_DIR BUILD_DIR
set -eu
src=$1
build=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
export HOME="$tmp/home"
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_STATE_HOME DISPLAY WAYLAND_DISPLAY
export SDL_AUDIODRIVER=dummy

# --help answers at once: it builds nothing (a cmake that records being called stands in).
mkdir -p "$tmp/bin"
printf '#!/bin/sh\necho "cmake $*" >>"%s/built"\nexit 1\n' "$tmp" >"$tmp/bin/cmake"
chmod +x "$tmp/bin/cmake"
(unset MARLOWEN_BUILD_DIR; PATH="$tmp/bin:$PATH" "$src/scripts/run" --help >"$tmp/help" 2>&1) || {
    cat "$tmp/help" >&2
    fail "--help failed"
}
[ ! -e "$tmp/built" ] || fail "--help built first: $(cat "$tmp/built")"
grep -q "^usage: scripts/run" "$tmp/help" || fail "--help printed no usage"
# With the game built, its own options follow.
MARLOWEN_BUILD_DIR="$build" "$src/scripts/run" --help >"$tmp/help2" 2>&1 || fail "--help failed"
grep -q -- "--board-demo" "$tmp/help2" || fail "--help lacks the game's options"

export MARLOWEN_BUILD_DIR="$build"

MARLOWEN_VAR_DIR="$tmp/var" "$src/scripts/run" --headless --seconds 2 --data-dir "$tmp/data" \
    >"$tmp/out" 2>"$tmp/err" || {
    tail -20 "$tmp/err" >&2
    fail "a run with a good server failed"
}
address=$(sed -n 's/^run: reference server at \(http:\/\/127\.0\.0\.1:[0-9]*\) .*/\1/p' "$tmp/out")
[ -n "$address" ] || {
    cat "$tmp/out" >&2
    fail "the run did not say where the server is"
}
grep -q "server $address/brennick_admin/api_v1_0/\$" "$HOME/.local/state/marlowen/marlowen.log" ||
    fail "the game was not handed $address"
grep -q "^listening on $address\$" "$tmp/var/server.log" || fail "the server log lacks $address"
if curl -s -o /dev/null --max-time 2 "$address/"; then fail "the server outlived the run"; fi

mkdir -p "$tmp/bad/marlowen.db"
if MARLOWEN_VAR_DIR="$tmp/bad" "$src/scripts/run" --headless --seconds 2 \
    --data-dir "$tmp/data" >"$tmp/out2" 2>"$tmp/err2"; then
    fail "a run whose server cannot start succeeded"
fi
grep -q "^run: the reference server could not start:" "$tmp/err2" || {
    cat "$tmp/err2" >&2
    fail "the failing server was not named"
}
[ "$(wc -l <"$tmp/err2")" -ge 2 ] || fail "the server's reason was not shown"
if grep -q "Marlowen starting" "$tmp/err2"; then fail "the game ran without its server"; fi
echo "run script ok"
