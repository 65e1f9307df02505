#!/bin/sh
# The installed tree runs from anywhere: installed into a fresh prefix, moved elsewhere, and run
# from another directory, the game answers --version and --help (naming where its files live),
# plays its board demo headless on the assets it finds beside itself, and, with no server named
# and fresh XDG directories, starts its own server in a real window and reaches the pack list
# (test_installed_game); the installed server serves the content installed beside it.
# usage: install_tree_test.sh BUILD_DIR
set -eu
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$tmp/prefix" >"$tmp/install.log" 2>&1 || {
    cat "$tmp/install.log" >&2
    fail "cmake --install"
}
mv "$tmp/prefix" "$tmp/moved"
root=$tmp/moved
for f in games/marlowen bin/marlowen-server bin/marlowen-pack-check share/applications/marlowen.desktop \
    share/metainfo/com.marlowen.picturequiz.metainfo.xml \
    share/icons/hicolor/16x16/apps/marlowen.png share/icons/hicolor/512x512/apps/marlowen.png \
    share/icons/hicolor/scalable/apps/marlowen.svg share/marlowen/assets/art/coin.png \
    share/marlowen/content/catalogue.json share/man/man6/marlowen.6.gz \
    share/man/man1/marlowen-server.1.gz share/doc/marlowen/copyright \
    share/doc/marlowen/changelog.gz share/doc/marlowen-server/copyright \
    share/locale/fr/LC_MESSAGES/marlowen.mo share/locale/ru/LC_MESSAGES/marlowen.mo; do
    [ -e "$root/$f" ] || fail "missing $f"
done
# The fonts: links to Debian's fonts-dejavu-core (absolute, outside /usr).
[ "$(readlink "$root/share/marlowen/assets/fonts/DejaVuSans.ttf")" = /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf ] ||
    fail "the DejaVu font is not a link to fonts-dejavu-core's"
grep -qx 'Exec=marlowen' "$root/share/applications/marlowen.desktop" || fail "desktop Exec"
grep -qx 'Icon=marlowen' "$root/share/applications/marlowen.desktop" || fail "desktop Icon"

cd "$tmp"
export HOME="$tmp/home"
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_STATE_HOME MARLOWEN_SERVER
export SDL_AUDIODRIVER=dummy

version=$("$root/games/marlowen" --version) || fail "--version returned $?"
[ "$version" = "marlowen 0.1" ] || fail "--version said '$version'"

"$root/games/marlowen" --help >"$tmp/help.txt" || fail "--help returned $?"
server_version=$("$root/bin/marlowen-server" --version) || fail "server --version returned $?"
[ "$server_version" = "marlowen-server 0.1" ] || fail "server --version said '$server_version'"
"$root/bin/marlowen-server" --help >"$tmp/server-help.txt"
grep -q "^usage: marlowen-server" "$tmp/server-help.txt" || fail "server --help"
"$root/bin/marlowen-pack-check" --help >"$tmp/check-help.txt"
grep -q "^usage: marlowen-pack-check" "$tmp/check-help.txt" || fail "pack-check --help"
for line in "  data      $HOME/.local/share/marlowen" \
    "  settings  $HOME/.config/marlowen/marlowen.json" \
    "  log       $HOME/.local/state/marlowen/marlowen.log" \
    "  assets    $root/share/marlowen/assets"; do
    grep -qxF "$line" "$tmp/help.txt" || {
        cat "$tmp/help.txt" >&2
        fail "--help lacks '$line'"
    }
done
[ ! -e "$HOME/.local/share/marlowen" ] || fail "--help made the data directory"

# An option without its value is named as such.
for option in --data-dir --server --assets-dir; do
    status=0
    "$root/games/marlowen" "$option" >/dev/null 2>"$tmp/novalue.err" || status=$?
    [ "$status" -eq 2 ] || fail "$option with no value returned $status"
    grep -qx "marlowen: $option needs a value" "$tmp/novalue.err" || {
        cat "$tmp/novalue.err" >&2
        fail "$option with no value was not named"
    }
done

"$root/games/marlowen" --board-demo --headless --seconds 3 --screenshots "$tmp/shots" \
    >"$tmp/demo.log" 2>&1 || {
    tail -20 "$tmp/demo.log" >&2
    fail "the board demo failed"
}
ls "$tmp/shots"/*.png >/dev/null 2>&1 || fail "the board demo drew no screenshot"
if grep -q "cannot be opened\|no \(/\|assets\)" "$tmp/demo.log"; then
    grep "cannot be opened\|no \(/\|assets\)" "$tmp/demo.log" >&2
    fail "the installed game missed a file"
fi
[ -s "$HOME/.local/state/marlowen/marlowen.log" ] || fail "no log in the state directory"
# No display: said on stderr, exit 1, instead of a game running where no one sees it; no server
# is started for it.
status=0
timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$root/games/marlowen" --data-dir "$tmp/nodisplay" \
    >/dev/null 2>"$tmp/nodisplay.err" || status=$?
[ "$status" -eq 1 ] || fail "with no display the game returned $status"
grep -q "^marlowen: no display to open a window on" "$tmp/nodisplay.err" || {
    cat "$tmp/nodisplay.err" >&2
    fail "with no display the game did not say so"
}
[ ! -e "$tmp/nodisplay/local-server" ] || fail "a server was started for a game with no display"

# The installed server, started plainly in an empty directory, serves the installed content.
mkdir "$tmp/plain"
(cd "$tmp/plain" && exec "$root/bin/marlowen-server" --port 0 --db "$tmp/plain-db/marlowen.db") \
    >"$tmp/plain.log" 2>&1 &
plain=$!
for _ in $(seq 100); do
    grep -q "^listening on " "$tmp/plain.log" && break
    kill -0 "$plain" 2>/dev/null || break
    sleep 0.1
done
kill "$plain" 2>/dev/null || true
wait "$plain" 2>/dev/null || true
grep -q "^listening on http://127.0.0.1:" "$tmp/plain.log" || {
    cat "$tmp/plain.log" >&2
    fail "the installed server did not serve the installed content"
}
[ -z "$(ls -A "$tmp/plain")" ] || fail "the server left files where it was started: $(ls -A "$tmp/plain")"

# The installed game in a window, with no server named.
MARLOWEN_INSTALLED_PREFIX=$root "$build/tests/test_installed_game" >"$tmp/window.log" 2>&1 || {
    tail -40 "$tmp/window.log" >&2
    fail "the installed game in a window"
}
grep -q "^\[  SKIPPED \]" "$tmp/window.log" && grep "SKIPPED\|no window" "$tmp/window.log" >&2
echo "install tree ok"
