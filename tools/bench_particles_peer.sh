#!/usr/bin/env bash
# The particle update beside its peer: runs bench_particles and LÖVE's
# love-particles program in turns, ROUNDS times (ours, peer, ours, peer ...,
# so a change in the machine's load falls on both), prints each round's
# median update (update_us_median; the peer prints a median too) and at
# the end the medians and the ratios ours / peer for each of the bench's
# scenes. Both time wall clock: run it on a machine as quiet
# as can be had and read the load it prints. Given more than one bench
# program (say one built before a change and one after), each takes its
# turn in every round.
#
#   tools/bench_particles_peer.sh PEER_DIR [ROUNDS] [BENCH ...]
#
# PEER_DIR is the love-particles program; BENCH defaults to
# build/release/bench/bench_particles. Needs `love` and a display (DISPLAY,
# for instance an Xvfb of its own).
set -euo pipefail
peer=${1:?usage: bench_particles_peer.sh PEER_DIR [ROUNDS] [BENCH ...]}
rounds=${2:-5}
benches=("${@:3}")
[ ${#benches[@]} -gt 0 ] || benches=(build/release/bench/bench_particles)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((r = 1; r <= rounds; ++r)); do
    for ((b = 0; b < ${#benches[@]}; ++b)); do
        # One line per scene: the program's number, the scene and its median
        # update (the mean, from a bench that prints no median).
        "${benches[b]}" --benchmark_format=json --benchmark_min_time=1 2>/dev/null |
            awk -F'"' -v b="$b" '
                function value() { split($0, v, ": "); sub(/,.*/, "", v[2]); return v[2] }
                function flush() { if (name != "") print b, name, (median != "" ? median : mean) }
                /"name":/ { flush(); name = $4; sub(/^BM_[A-Za-z]*\//, "", name); mean = median = "" }
                /"update_us":/ { mean = value() }
                /"update_us_median":/ { median = value() }
                END { flush() }' >"$tmp/ours.$r.$b"
        echo "round $r: ${benches[b]}: $(awk '{ printf "%s %.1f us  ", $2, $3 }' "$tmp/ours.$r.$b")"
    done
    love "$peer" 10000 2>/dev/null | sed -n 's/.*update_us \([0-9.]*\).*/\1/p' >"$tmp/peer.$r"
    echo "round $r: peer $(cat "$tmp/peer.$r") us"
done
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
peer_median=$(cat "$tmp"/peer.* | median)
echo "peer median: $peer_median us"
cat "$tmp"/ours.* | awk '{ print $1, $2 }' | sort -u | while read -r b name; do
    ours=$(cat "$tmp"/ours.* | awk -v b="$b" -v n="$name" '$1 == b && $2 == n { print $3 }' | median)
    awk -v p="$peer_median" -v o="$ours" -v what="${benches[b]} $name" \
        'BEGIN { printf "%s: median %.1f us, ratio %.2f\n", what, o, o / p }'
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
