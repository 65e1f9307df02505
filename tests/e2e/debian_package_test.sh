#!/bin/sh
# CPack makes a Debian package of the build whose contents are the game, the server, the desktop
# entry, the icon and the assets.
# usage: debian_package_test.sh BUILD_DIR
set -eu
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
cd "$tmp"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 || {
    tail -20 "$tmp/cpack.log" >&2
    fail "cpack"
}
deb=$(ls "$tmp"/out/*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no .deb in $tmp/out"
dpkg-deb -c "$deb" | awk '{print $6}' >"$tmp/contents"
for f in ./usr/bin/marlowen ./usr/bin/marlowen-server ./usr/share/applications/marlowen.desktop \
    ./usr/share/icons/hicolor/256x256/apps/marlowen.png ./usr/share/marlowen/assets/art/coin.png \
    ./usr/share/marlowen/assets/starter/starter.json; do
    grep -qxF "$f" "$tmp/contents" || fail "the package lacks $f"
done
[ "$(dpkg-deb -f "$deb" Package)" = marlowen ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = 0.1 ] || fail "package version"
dpkg-deb -f "$deb" Depends | grep -q libsdl2-2.0-0 || fail "no SDL dependency"
echo "debian package ok: $(basename "$deb")"
