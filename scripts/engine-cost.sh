#!/usr/bin/env bash
# The whole engine's cost, one line per case: instructions per output sample (callgrind) with
# the real-time factor of a native run beside it. Every factory preset playing (then their
# median and worst), the stress patch, idle, 60 s of tails into silence, block sizes 16 to 1024,
# 44.1, 48 and 96 kHz, then the block-time distribution of plain timing runs and the
# instructions of the slowest of those blocks against ordinary ones.
#
#   scripts/engine-cost.sh [--jobs N] [--warmup S] [--seconds S] [--presets-only]
#   (default: 3 jobs; presets settle 2 s, then 1 s counted; --presets-only skips the other cases)
#
# Targets at 48 kHz, block 128: typical preset 2,500, worst preset 8,000, stress 20,000, idle 125;
# tails no costlier than playing; the per-block share at 16-sample blocks under 5%; block-time
# p99.9 at most twice the median.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=3
warmup=2
seconds=1
presetsOnly=0
while (($#)); do
  case "$1" in
    --jobs) jobs="$2"; shift 2 ;;
    --warmup) warmup="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --presets-only) presetsOnly=1; shift ;;
    *) sed -n '2,12p' "$0"; exit 2 ;;
  esac
done
BUILD_DIR="${BUILD_DIR:-build}"
BUILD_TARGETS=orvel_bench scripts/setup.sh >/dev/null
bench="$BUILD_DIR/orvel_bench"
export COST_NO_BUILD=1 BUILD_DIR

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

# One cost.sh run per case, a few at once; each writes its own file, read back in order.
cost() {  # FILE ARGS...
  local file="$1"; shift
  scripts/cost.sh "$@" >"$file" 2>&1 || echo "FAILED: $*" >>"$file"
}
# The presets in ranges, one process per range: callgrind writes a count per preset (a dump named
# after it) and the native run prints each preset's real-time line.
presetRange() {  # FILE CASE
  local file="$1" name="$2"
  "$bench" --case "$name" --seconds 3 | grep '^preset' >"$file.native" || true
  valgrind --tool=callgrind --toggle-collect="$("$bench" --counted "$name")" --callgrind-out-file="$file.cg" \
    "$bench" --case "$name" --warmup "$warmup" --seconds "$seconds" >/dev/null 2>&1 || echo "FAILED: $name" >>"$file.native"
  for dump in "$file".cg.*; do
    [ -f "$dump" ] || continue
    sed -n 's/^desc: Trigger: Client Request: \(.*\)$/\1/p; s/^\(totals\|summary\): *\([0-9]*\).*/= \2/p' "$dump" | paste -sd' '
  done >"$file.counts"
}
export -f cost presetRange
export bench warmup seconds
{
  "$bench" --list | grep '^presets [0-9]* to [0-9]* block 128$' | while read -r name; do
    echo "presetRange|$out/$(echo "$name" | tr ' ' '_')|$name"
  done
  ((presetsOnly)) && exit 0
  echo "cost|$out/stress|designer stress block 128"
  for b in 16 32 64 128 256 512 1024; do echo "cost|$out/block-$b|engine playing block $b"; done
  echo "cost|$out/rate-44|engine playing 44.1 kHz block 128"
  echo "cost|$out/rate-96|engine playing 96 kHz block 128"
  echo "cost|$out/idle-128|idle block 128"
  echo "cost|$out/idle-16|idle block 16"
  # The tails are counted from the stop on, for their whole minute.
  echo "cost|$out/tails|--warmup|0|--seconds|60|tails into silence block 128"
} | xargs -P "$jobs" -I{} bash -c 'IFS="|" read -r -a a <<< "{}"; "${a[@]}"'

count() { sed -n 's/.* \([0-9][0-9]*\) instructions per sample.*/\1/p' "$1" | tail -1; }
show() { grep -v '^$' "$1" | sed 's/^/  /'; }

echo "== Factory presets, 48 kHz, block 128, playing (instructions per sample over ${seconds} s after ${warmup} s)"
cat "$out"/*.native 2>/dev/null | sed 's/^/  /'
cat "$out"/*.counts 2>/dev/null | awk -v seconds="$seconds" '/^preset/ && NF >= 6 { printf "  %-46s %9.0f instructions per sample\n", $1 " " $2 " " $3 " " $4, $6 / (48000 * seconds) }'
cat "$out"/*.counts 2>/dev/null | awk -v seconds="$seconds" '/^preset/ && NF >= 6 { print int ($6 / (48000 * seconds) + 0.5), $2 }' | sort -n | awk '
  { v[NR] = $1; id[NR] = $2 }
  END { if (NR == 0) exit
        m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "  presets: median %.0f (target 2,500: %s), worst %d, preset %s (target 8,000: %s), best %d, preset %s, over %d presets\n",
               m, m <= 2500 ? "within" : "OVER", v[NR], id[NR], v[NR] <= 8000 ? "within" : "OVER", v[1], id[1], NR }'
((presetsOnly)) && exit 0
echo "== Stress patch"
show "$out/stress"
echo "== Block sizes, default patch playing, 48 kHz"
for b in 16 32 64 128 256 512 1024; do show "$out/block-$b"; done
c16="$(count "$out/block-16")"; c1024="$(count "$out/block-1024")"
[ -z "$c16" ] || [ -z "$c1024" ] || awk -v a="$c16" -v b="$c1024" 'BEGIN {
  printf "  per-block share at 16-sample blocks: %.1f%% of the cost beyond 1024-sample blocks (target under 5%%)\n", 100 * (a - b) / a }'
echo "== Sample rates, default patch playing, block 128"
show "$out/rate-44"; show "$out/block-128"; show "$out/rate-96"
echo "== Idle: stopped, tails finished"
show "$out/idle-128"; show "$out/idle-16"
echo "== Tails: the minute after the stop, against the same patch playing"
show "$out/tails"
ct="$(count "$out/tails")"; cp="$(count "$out/block-128")"
[ -z "$ct" ] || [ -z "$cp" ] || awk -v t="$ct" -v p="$cp" 'BEGIN {
  printf "  tails %d against playing %d instructions per sample: %s\n", t, p, t <= p ? "no costlier" : "COSTLIER" }'
echo "== Block-time distribution (plain timing, 30 s at 48 kHz, block 128)"
"$bench" "block time distribution" | tee "$out/distribution" | sed 's/^/  /'
# Times carry the machine's noise; instructions do not. The slowest blocks by least time,
# counted one by one, against blocks spread through the run: a spike in the work shows here.
echo "== Instructions of single blocks (callgrind; the slowest blocks above, then ordinary ones)"
for what in "default patch" "preset 0"; do
  slowest="$(grep -F "distribution, $what" "$out/distribution" | sed -n 's/.*slowest blocks by least time://p' \
             | grep -oE '(^| )[0-9]+ ' | tr -d ' ' | paste -sd, -)"
  [ -n "$slowest" ] || continue
  dir="$out/blocks-${what// /-}"
  mkdir -p "$dir"
  (cd "$dir" && ORVEL_BLOCKS="$slowest,1000,3000,5000,7000,9000,11000" valgrind --tool=callgrind \
     --toggle-collect='OrvelProcessor::processBlock*' "$OLDPWD/$bench" --case "block counts, $what" >/dev/null 2>&1) || true
  for f in "$dir"/callgrind.out.*.*; do
    printf '%s\t%s\n' "$(sed -n 's/^desc: Trigger: Client Request: //p' "$f")" "$(sed -n 's/^summary: //p' "$f")"
  done | sort -t$'\t' -k2,2n | awk -F'\t' -v what="$what" '{ name[NR] = $1; ir[NR] = $2 }
    END { if (NR == 0) exit; m = ir[int((NR + 1) / 2)]
          printf "  %s, instructions per block (median of these %d: %d):", what, NR, m
          for (i = NR; i >= 1; --i) printf " %s %d (%.2fx)%s", name[i], ir[i], ir[i] / m, (i > 1 ? "," : "\n") }'
done
