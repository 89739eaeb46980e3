#!/usr/bin/env bash
# Fails on a built-in registered other than by its own row. A built-in is
# registered from one row, {script name, argument count, routine, flag}
# (BuiltinRow, core/registries/function_table.h), kept beside its routine, so
# that one search for the script name finds the routine. Older forms are
# refused: a routine named by a string and looked up at start-up (a literal
# "F_..." that is no script name in tests/engine/function_table.txt, or a
# macro that turns a routine's name into a string), a separate order table of
# names matched against the families' tables, a module's own row type (the
# retired row types below), and a built-in added by a direct call to
# Function_Add in place of a row (the function table's own file aside).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
    files=$(git ls-files -- src games | grep -E '\.(cpp|h)$')
else
    files=$(find src games -type f \( -name '*.cpp' -o -name '*.h' \))
fi

# The hits, "file:line:text".
hits() {
    # shellcheck disable=SC2086
    grep -nE "$@" $files || true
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
old_rows=$(hits -w 'LibraryOrderRow|DrawingOrderRow|DrawingHandlerRow|GpuRow|GpuHandlerRow|ResourceOrderRow|GameBuiltinEntry|GameBuiltinRow|CollisionBuiltinRow|LibraryBuiltinRow|ActionRow|ParticleBuiltinRow|BufferBuiltinRow|DsBuiltinRow|AudioBuiltinRow|SPhysicsBuiltin|FileBuiltinRow|NetworkBuiltin|VertexRow|CameraBuiltinRow|PlatformBuiltinRow|SteamBuiltinRow|HookRow')
if [[ -n "$old_rows" ]]; then
    echo "retired row types (register rows of BuiltinRow):"
    echo "$old_rows"
    status=1
fi
direct=$(hits 'Function_Add\(' | grep -v '^src/core/registries/function_table\.\(cpp\|h\):' | grep '^src/' || true)
if [[ -n "$direct" ]]; then
    echo "built-ins added by a direct call (register rows with Function_AddRows):"
    echo "$direct"
    status=1
fi
exit $status
