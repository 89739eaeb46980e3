#!/usr/bin/env bash
# Fails on a built-in registered other than by its own row. A built-in is
# registered from one row, {script name, argument count, routine, flag}
# (BuiltinRow, core/registries/function_table.h), kept beside its routine, so
# that one search for the script name finds the routine. Two older forms are
# refused: a routine named by a string and looked up at start-up (a literal
# "F_..." that is no script name in tests/engine/function_table.txt, or a
# macro that turns a routine's name into a string), and a separate order
# table of names matched against the families' tables (its row types below).
# The allowance lists the files still written the old way; it only shrinks.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

allowed=(
    src/core/registries/function_table.h
    src/library/motion_builtins.cpp
    src/library/motion_grid.h
    src/world/builtins/game_builtin_hooks.h
    src/world/builtins/game_builtins.cpp
    src/world/builtins/game_builtins.h
    src/world/builtins/room_control.cpp
    src/world/builtins/room_control.h
    src/world/collision/geometry_tests.cpp
    src/world/collision/geometry_tests.h
    src/world/lifecycle/instance_life.cpp
    src/world/lifecycle/instance_life.h
    src/world/motion/movement_commands.cpp
    src/world/motion/movement_commands.h
)

if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
    files=$(git ls-files -- src games | grep -E '\.(cpp|h)$')
else
    files=$(find src games -type f \( -name '*.cpp' -o -name '*.h' \))
fi

# The hits of the files not allowed, "file:line:text".
allowed_pattern=$(printf '%s:\n' "${allowed[@]}" zzz_no_file)
hits() {
    # shellcheck disable=SC2086
    grep -nE "$@" $files | grep -vF "$allowed_pattern" || true
}

status=0
# A literal "F_..." is a routine's name unless scripts call a built-in so.
script_names=$(awk '{print "\"" $2 "\""}' tests/engine/function_table.txt)
strings=$(hits -o '"F_[A-Za-z0-9_]+"' | while IFS= read -r hit; do
    grep -qxF -- "${hit##*:}" <<< "$script_names" || echo "$hit"
done)
if [[ -n "$strings" ]]; then
    echo "routines named as strings:"
    echo "$strings"
    status=1
fi
stringized=$(hits '#([A-Za-z_][A-Za-z0-9_]*), \1\b')
if [[ -n "$stringized" ]]; then
    echo "macros that turn a routine's name into a string:"
    echo "$stringized"
    status=1
fi
old_rows=$(hits -w 'LibraryOrderRow|DrawingOrderRow|DrawingHandlerRow|GpuRow|GpuHandlerRow|ResourceOrderRow|GameBuiltinEntry|GameBuiltinRow|LibraryBuiltinRow')
if [[ -n "$old_rows" ]]; then
    echo "order tables matched by name (register rows of BuiltinRow):"
    echo "$old_rows"
    status=1
fi
for a in "${allowed[@]}"; do
    [[ -e "$a" ]] || { echo "allowance names $a, which does not exist: take it out"; status=1; }
done
exit $status
