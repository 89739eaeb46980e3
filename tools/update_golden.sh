#!/usr/bin/env bash
# Regenerates every golden frame from the current renderer, on purpose: run
# it only after a deliberate change of what is drawn, look at the new PNGs,
# and commit them. Usage:
# tools/update_golden.sh [BUILD_DIR]   (default build/asan, already built)
#
# With ZQ_UPDATE_GOLDEN=1 each comparison writes its frame and fails (so the
# mode never passes as a check): the failures below are the frames written.
# The goldens: room drawing and the tilemap built-ins' drawing
# (tests/sprites/golden/), the debug overlay's bars, FPS line and
# panel (tests/render/golden/), the message window's frames
# (tests/platform/golden/), a physics world's debug drawing
# (tests/physics/golden/), the game's rooms drawn in-process and the whole
# game played through the program on a virtual X display
# (games/corvane/tests/golden/; the last needs Xvfb).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/asan}
cd "$build" || exit 1
run() {
    EGL_PLATFORM=surfaceless SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ZQ_UPDATE_GOLDEN=1 \
        LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp:print_suppressions=0" \
        "$@" 2>&1 | grep -E '^\[ +(RUN|OK|FAILED|SKIPPED) +\]|regenerated|Failure' || true
}
run ./tests/test_sprites --gtest_filter='Rooms/GoldenFrame.*:LayersOnScreen.*:TilemapBuiltinsOnScreen.*'
run ./tests/test_render --gtest_filter='Overlay*OnScreen.*'
run ./tests/test_platform --gtest_filter='MessageWindowOnScreen.*'
run ./tests/test_physics --gtest_filter='PhysicsDebugGolden.*'
run ./tests/test_game --gtest_filter='*GameRoomFrame*:WholeGame.*'
echo "Goldens changed (look at each before committing):"
git -C "$root" status --short -- 'tests/*/golden' 'games/*/tests/golden'
