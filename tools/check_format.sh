#!/usr/bin/env bash
# Fails when a C++ source or header of the project does not match
# .clang-format: clang-format reports each line it would change. Run from
# anywhere; `make format` rewrites the files in place.
set -euo pipefail
cd "$(dirname "$0")/.."
find src tests bench tools fuzz games \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z |
    xargs -0 clang-format --dry-run --Werror
