#!/bin/sh
# Rebuilds every piece of shipped content; see content/README.md.
set -e
exec node "$(dirname "$0")/build.mjs" "$@"
