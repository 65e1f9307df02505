#!/bin/sh
# The installed tree runs from anywhere: installed into a temporary prefix, moved elsewhere, and
# run from another directory, the game answers --version and --help (naming where its files
# live) and plays its board demo headless on the assets it finds beside itself.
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
for f in bin/marlowen bin/marlowen-server bin/marlowen-pack-check share/applications/marlowen.desktop \
    share/icons/hicolor/256x256/apps/marlowen.png share/marlowen/assets/art/coin.png \
    share/marlowen/assets/fonts/DejaVuSans.ttf share/doc/marlowen/LICENSE; do
    [ -e "$root/$f" ] || fail "missing $f"
done
grep -qx 'Exec=marlowen' "$root/share/applications/marlowen.desktop" || fail "desktop Exec"
grep -qx 'Icon=marlowen' "$root/share/applications/marlowen.desktop" || fail "desktop Icon"

cd "$tmp"
export HOME="$tmp/home"
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_STATE_HOME
export SDL_AUDIODRIVER=dummy

version=$("$root/bin/marlowen" --version) || fail "--version returned $?"
[ "$version" = "marlowen 0.1" ] || fail "--version said '$version'"

"$root/bin/marlowen" --help >"$tmp/help.txt" || fail "--help returned $?"
server_version=$("$root/bin/marlowen-server" --version) || fail "server --version returned $?"
[ "$server_version" = "marlowen-server 0.1" ] || fail "server --version said '$server_version'"
"$root/bin/marlowen-server" --help | grep -q "^usage: marlowen-server" || fail "server --help"
"$root/bin/marlowen-pack-check" --help | grep -q "^usage: marlowen-pack-check" || fail "pack-check --help"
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

"$root/bin/marlowen" --board-demo --headless --seconds 3 --screenshots "$tmp/shots" \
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
# No display: said on stderr, exit 1, instead of a game running where no one sees it.
status=0
timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$root/bin/marlowen" --data-dir "$tmp/nodisplay" \
    >/dev/null 2>"$tmp/nodisplay.err" || status=$?
[ "$status" -eq 1 ] || fail "with no display the game returned $status"
grep -q "^marlowen: no display to open a window on" "$tmp/nodisplay.err" || {
    cat "$tmp/nodisplay.err" >&2
    fail "with no display the game did not say so"
}
echo "install tree ok"
