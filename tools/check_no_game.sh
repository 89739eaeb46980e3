#!/usr/bin/env bash
# Fails when the runtime's archive defines or refers to a symbol that the
# game's archive defines: the runtime names no game, and a game hands its
# record over only through the runtime's registration hook. Usage:
# tools/check_no_game.sh RUNTIME_ARCHIVE GAME_ARCHIVE
set -euo pipefail
runtime=$1
game=$2

# The game's own definitions: text, data, read-only data and bss symbols
# (inline functions and template instances it shares with the runtime are
# weak and stay out).
game_symbols=$(nm --defined-only --extern-only "$game" | awk 'NF == 3 && $2 ~ /^[TDRB]$/ { print $3 }' | sort -u)
runtime_symbols=$(nm --extern-only "$runtime" | awk '{ print $NF }' | sort -u)

shared=$(comm -12 <(echo "$game_symbols") <(echo "$runtime_symbols"))
if [ -n "$shared" ]; then
    echo "the runtime names symbols of the game:" >&2
    echo "$shared" | c++filt | sed 's/^/  /' >&2
    exit 1
fi
echo "runtime names no game: $(echo "$game_symbols" | wc -l) game symbols, none in the runtime"
