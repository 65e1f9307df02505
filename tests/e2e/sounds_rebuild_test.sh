#!/bin/sh
# The shipped sounds are what their recipes make, byte for byte: rebuilt into a temporary
# directory, every file matches assets/sounds and no file is missing on either side.
# usage: sounds_rebuild_test.sh SOURCE_DIR
set -eu
src=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sh "$src/content/sounds/make_sounds.sh" "$tmp" >/dev/null
status=0
for f in "$tmp"/*.wav "$src"/assets/sounds/*.wav; do
    name=$(basename "$f")
    if ! cmp -s "$tmp/$name" "$src/assets/sounds/$name"; then
        echo "FAIL: $name differs from its rebuild (or exists on one side only)" >&2
        status=1
    fi
done
exit $status
