#!/usr/bin/env bash
# Fails when an object of the runtime references a symbol that a unit higher
# in tools/layers.txt defines: the include check (check_layers.sh) sees what a
# file includes, this sees what the linker joins, so a declaration written by
# hand or an extern in a lower layer cannot hide a call that points up. A
# lower layer reaches a higher one only through a hook table it defines
# itself, which the higher layer fills; such references point down.
# tools/link_layers_allow.txt lists the references that may still point up
# ("from-unit -> to-unit<TAB>symbol" lines); an entry that no longer occurs
# fails too, so the list only shrinks.
#
#   check_link_layers.sh OBJECT...     (the runtime's objects, as built)
#   check_link_layers.sh --list OBJECT...   prints every upward reference
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

list_only=0
if [ "${1:-}" = --list ]; then
    list_only=1
    shift
fi
[ $# -gt 0 ] || { echo "usage: $0 [--list] OBJECT..." >&2; exit 2; }

declare -A rank
n=0
while read -r line; do
    line=${line%%#*}
    [ -z "${line// /}" ] && continue
    for unit in $line; do rank[$unit]=$n; done
    n=$((n + 1))
done < "$root/tools/layers.txt"
ranks=""
for unit in "${!rank[@]}"; do ranks+="$unit=${rank[$unit]};"; done

table=$(mktemp)
trap 'rm -f "$table"' EXIT
# One nm over every object ("object:address type name" lines, "object:
# U name" for references); the unit of ".../src/world/step/step.cpp.o" is
# world/step, of ".../src/core/values/rvalue.cpp.o" core/values, of
# ".../src/vm/objects/properties.cpp.o" vm/objects and of
# ".../src/vm/calls.cpp.o" vm.
nm -A "$@" | awk '
    {
        object = $1
        sub(/:.*/, "", object)
        if (object !~ /\/src\//) next
        rel = object
        sub(/.*\/src\//, "", rel)
        n = split(rel, part, "/")
        if (n < 2) next # an object outside the layered folders
        unit = ((part[1] == "world" || part[1] == "model" || part[1] == "core" || part[1] == "vm") && n > 2) ? part[1] "/" part[2] : part[1]
        if ($2 == "U") print "U\t" unit "\t" $3
        else if ($2 ~ /^[TDBRVWu]$/) print "D\t" unit "\t" $3
    }' > "$table"

upward=$(awk -F'\t' -v ranks="$ranks" '
    BEGIN {
        n = split(ranks, pairs, ";")
        for (i = 1; i <= n; i++) if (split(pairs[i], kv, "=") == 2) r[kv[1]] = kv[2]
    }
    # A weak symbol (an inline function, a template) may be defined by many
    # objects; the lowest of them is where it lives.
    $1 == "D" { if (!($3 in def) || r[$2] < r[def[$3]]) def[$3] = $2; next }
    { refs[++m] = $2 "\t" $3 }
    END {
        for (i = 1; i <= m; i++) {
            split(refs[i], x, "\t")
            if ((x[2] in def) && r[def[x[2]]] > r[x[1]]) print x[1] " -> " def[x[2]] "\t" x[2]
        }
    }' "$table" | c++filt | sort -u)

if [ $list_only = 1 ]; then
    [ -n "$upward" ] && printf '%s\n' "$upward"
    exit 0
fi

declare -A allowed used
if [ -f "$root/tools/link_layers_allow.txt" ]; then
    while IFS= read -r line; do
        [ -z "$line" ] || [ "${line:0:1}" = "#" ] && continue
        allowed["$line"]=1
    done < "$root/tools/link_layers_allow.txt"
fi

status=0
while IFS= read -r line; do
    [ -z "$line" ] && continue
    if [ -n "${allowed[$line]+x}" ]; then
        used["$line"]=1
    else
        echo "upward reference: $line" >&2
        status=1
    fi
done <<< "$upward"
for key in "${!allowed[@]}"; do
    if [ -z "${used[$key]+x}" ]; then
        echo "tools/link_layers_allow.txt: \"$key\" no longer occurs; remove it" >&2
        status=1
    fi
done
[ $status -eq 0 ] && echo "link layers: no reference points up beyond the allowance"
exit $status
