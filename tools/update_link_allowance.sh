#!/usr/bin/env bash
# Rewrites tools/link_layers_allow.txt from the runtime's objects as built in
# BUILD_DIR (default build/asan): run it after removing upward references, and
# look at the diff: it should only lose lines.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/asan}
mapfile -t objects < <(cd "$build" && ninja -t query libcorvane_runtime.a |
    sed -n '/input:/,/outputs:/p' | sed -n 's/^ *\(.*\.o\)$/\1/p' | sed "s|^|$build/|")
{
    echo "# References from a lower layer's object to a symbol a higher layer defines"
    echo "# that still stand (tools/check_link_layers.sh). The list only shrinks."
    "$root/tools/check_link_layers.sh" --list "${objects[@]}"
} > "$root/tools/link_layers_allow.txt"
echo "$(grep -vc '^#' "$root/tools/link_layers_allow.txt") upward references remain"
