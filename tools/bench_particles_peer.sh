#!/usr/bin/env bash
# The particle update beside its peer: runs bench_particles and LÖVE's
# love-particles program in turns, ROUNDS times (ours, peer, ours, peer ...,
# so a change in the machine's load falls on both), prints each round's
# update_us and at the end the medians and the ratios ours / peer for each
# of the bench's scenes. Both time wall clock: run it on a machine as quiet
# as can be had and read the load it prints.
#
#   tools/bench_particles_peer.sh PEER_DIR [ROUNDS] [BENCH]
#
# PEER_DIR is the love-particles program; BENCH defaults to
# build/release/bench/bench_particles. Needs `love` and a display (DISPLAY,
# for instance an Xvfb of its own).
set -euo pipefail
peer=${1:?usage: bench_particles_peer.sh PEER_DIR [ROUNDS] [BENCH]}
rounds=${2:-5}
bench=${3:-build/release/bench/bench_particles}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((r = 1; r <= rounds; ++r)); do
    "$bench" --benchmark_format=json --benchmark_min_time=1 >"$tmp/ours.json" 2>/dev/null
    # One line per scene: its name and update_us.
    awk -F'"' '/"name":/ { name = $4 } /"update_us":/ { split($0, v, ": "); sub(/,.*/, "", v[2]); print name, v[2] }' \
        "$tmp/ours.json" >"$tmp/ours.$r"
    love "$peer" 10000 2>/dev/null | sed -n 's/.*update_us \([0-9.]*\).*/\1/p' >"$tmp/peer.$r"
    echo "round $r: peer $(cat "$tmp/peer.$r") us; ours $(awk '{ printf "%s %.1f us  ", $1, $2 }' "$tmp/ours.$r")"
done
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
peer_median=$(cat "$tmp"/peer.* | median)
echo "peer median: $peer_median us"
for name in $(awk '{ print $1 }' "$tmp/ours.1"); do
    ours=$(awk -v n="$name" '$1 == n { print $2 }' "$tmp"/ours.* | median)
    awk -v n="$name" -v o="$ours" -v p="$peer_median" 'BEGIN { printf "%s: median %.1f us, ratio %.2f\n", n, o, o / p }'
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
