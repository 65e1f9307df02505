#!/bin/sh
# CPack makes the two Debian packages of the build: marlowen (the game, its assets, desktop entry,
# AppStream metainfo, icons and man page) and marlowen-server (the server and the content it
# serves). Each one's Depends is what dpkg-shlibdeps finds its binary needs plus the packages it
# names itself; its binary is stripped, with the debug symbols in a file of their own; lintian
# finds no error in it; the desktop entry and the metainfo pass their validators.
# usage: debian_package_test.sh BUILD_DIR
set -eu
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
for tool in lintian appstreamcli desktop-file-validate dpkg-shlibdeps readelf; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/packages.txt has it)"
done
cd "$tmp"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1 || {
    tail -20 "$tmp/cpack.log" >&2
    fail "cpack"
}
game=$tmp/out/marlowen_0.1_amd64.deb
server=$tmp/out/marlowen-server_0.1_amd64.deb
[ -f "$game" ] || fail "no marlowen_0.1_amd64.deb in $tmp/out: $(ls "$tmp/out")"
[ -f "$server" ] || fail "no marlowen-server_0.1_amd64.deb in $tmp/out: $(ls "$tmp/out")"

# --- what each package holds
has() { # DEB FILE...
    deb=$1
    shift
    dpkg-deb -c "$deb" | awk '{print $6}' >"$tmp/contents"
    for f in "$@"; do
        grep -qxF "$f" "$tmp/contents" || fail "$(basename "$deb") lacks $f"
    done
}
icons=""
for size in 16 22 24 32 48 64 128 256 512; do
    icons="$icons ./usr/share/icons/hicolor/${size}x${size}/apps/marlowen.png"
done
# shellcheck disable=SC2086
has "$game" ./usr/games/marlowen ./usr/bin/marlowen-pack-check ./usr/share/applications/marlowen.desktop \
    ./usr/share/metainfo/com.marlowen.picturequiz.metainfo.xml \
    ./usr/share/icons/hicolor/scalable/apps/marlowen.svg $icons \
    ./usr/share/man/man6/marlowen.6.gz ./usr/share/doc/marlowen/copyright \
    ./usr/share/doc/marlowen/changelog.gz ./usr/share/marlowen/assets/art/coin.png \
    ./usr/share/marlowen/assets/starter/starter.json ./usr/share/marlowen/assets/fonts/DejaVuSans.ttf
has "$server" ./usr/bin/marlowen-server ./usr/share/man/man1/marlowen-server.1.gz \
    ./usr/share/doc/marlowen-server/copyright ./usr/share/doc/marlowen-server/changelog.gz \
    ./usr/share/marlowen/content/catalogue.json
dpkg-deb -c "$server" >"$tmp/server.contents"
grep -q '\./usr/share/marlowen/content/packs/.*\.zip$' "$tmp/server.contents" ||
    fail "the server package has no pack archives"
# The fonts are Debian's own, linked: one copy on the system.
dpkg-deb -c "$game" >"$tmp/game.contents"
grep -q 'assets/fonts/DejaVuSans.ttf -> ../../../fonts/truetype/dejavu/DejaVuSans.ttf' "$tmp/game.contents" ||
    fail "the game's DejaVu font is not a link to fonts-dejavu-core's"

# --- the control fields
field() { dpkg-deb -f "$1" "$2"; }
[ "$(field "$game" Package)" = marlowen ] || fail "game package name"
[ "$(field "$server" Package)" = marlowen-server ] || fail "server package name"
[ "$(field "$game" Version)" = 0.1 ] || fail "package version"
[ "$(field "$game" Section)" = games ] || fail "the game is not in the games section"
[ "$(field "$game" Recommends)" = xdg-utils ] || fail "xdg-utils is not recommended"
[ "$(field "$game" Description | wc -l)" -gt 3 ] || fail "the game has no extended description"
[ "$(field "$server" Description | wc -l)" -gt 3 ] || fail "the server has no extended description"
for deb in "$game" "$server"; do
    copyright=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO --wildcards './usr/share/doc/*/copyright')
    for licence in "License: Expat" "License: CC-BY-4.0" "License: Unicode-3.0" "License: bitstream-vera"; do
        echo "$copyright" | grep -qx "$licence" || fail "$(basename "$deb"): copyright lacks $licence"
    done
    echo "$copyright" | head -n 1 | grep -q "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ||
        fail "$(basename "$deb"): copyright is not in the machine-readable format"
done

# --- Depends: what dpkg-shlibdeps finds, plus the packages named on purpose
mkdir -p "$tmp/shlibs/debian"
printf 'Source: marlowen\n\nPackage: marlowen\nArchitecture: any\n' >"$tmp/shlibs/debian/control"
sorted() { tr ',' '\n' | sed 's/^ *//; s/ *$//' | grep -v '^$' | sort; }
check_depends() { # DEB "BINARY..." NAMED...
    deb=$1 binaries=$2
    shift 2
    root=$tmp/x-$(basename "$deb" .deb)
    mkdir -p "$root"
    dpkg-deb -x "$deb" "$root"
    paths=""
    for binary in $binaries; do paths="$paths $root/$binary"; done
    # shellcheck disable=SC2086
    found=$(cd "$tmp/shlibs" && dpkg-shlibdeps -O $paths 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
    [ -n "$found" ] || fail "dpkg-shlibdeps found nothing for $binaries"
    expected=$( (echo "$found"; for n in "$@"; do echo "$n"; done) | sorted)
    actual=$(field "$deb" Depends | sorted)
    [ "$expected" = "$actual" ] || {
        echo "expected:" >&2
        echo "$expected" >&2
        echo "actual:" >&2
        echo "$actual" >&2
        fail "$(basename "$deb"): Depends is not what dpkg-shlibdeps finds"
    }
    for binary in $binaries; do
        stripped "$root/$binary"
    done
}
# Stripped, with a debug link to symbols kept beside the packages under the build id.
stripped() { # BINARY
    binary=$1
    file_info=$(readelf -S "$binary")
    echo "$file_info" | grep -q '\.symtab' && fail "$binary is not stripped"
    echo "$file_info" | grep -q '\.gnu_debuglink' || fail "$binary has no debug link"
    id=$(readelf -n "$binary" | sed -n 's/.*Build ID: \([0-9a-f]*\).*/\1/p')
    debug=$tmp/out/debug/usr/lib/debug/.build-id/$(echo "$id" | cut -c1-2)/$(echo "$id" | cut -c3-).debug
    [ -s "$debug" ] || fail "no debug symbols for $binary at $debug"
    readelf -S "$debug" 2>/dev/null | grep -q '\.debug_info' || fail "$debug holds no debug information"
}
check_depends "$game" "usr/games/marlowen usr/bin/marlowen-pack-check" "marlowen-server (= 0.1)" \
    fonts-dejavu-core
check_depends "$server" usr/bin/marlowen-server
field "$server" Depends | grep -q "libmicrohttpd12" || fail "the server does not depend on libmicrohttpd12"

# --- lintian and the validators
for deb in "$game" "$server"; do
    lintian --fail-on error --tag-display-limit 0 "$deb" >"$tmp/lintian.log" 2>&1 || {
        cat "$tmp/lintian.log" >&2
        fail "lintian found errors in $(basename "$deb")"
    }
done
root=$tmp/x-marlowen_0.1_amd64
appstreamcli validate --no-net "$root/usr/share/metainfo/com.marlowen.picturequiz.metainfo.xml" >"$tmp/appstream.log" 2>&1 || {
    cat "$tmp/appstream.log" >&2
    fail "appstreamcli validate"
}
desktop-file-validate "$root/usr/share/applications/marlowen.desktop" >"$tmp/desktop.log" 2>&1 || {
    cat "$tmp/desktop.log" >&2
    fail "desktop-file-validate"
}
[ ! -s "$tmp/desktop.log" ] || {
    cat "$tmp/desktop.log" >&2
    fail "desktop-file-validate warned"
}
echo "debian packages ok: $(basename "$game") $(basename "$server")"
