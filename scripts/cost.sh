#!/usr/bin/env bash
# Instructions per output sample of benchmark cases, counted by callgrind inside the code a case
# measures: the processor's audio callback, or the engine an engine case times alone. Counts are
# stable across machines, unlike times; the case's own real-time line follows as a second figure.
# Interface cases ("gui ...") count per paint or timer tick instead, with milliseconds beside.
#
#   scripts/cost.sh [options] "CASE NAME" ["CASE NAME" ...]     (build/orvel_bench --list names them)
#     --matching T  also every case whose name contains T (--matching gui: every interface case)
#     --warmup S    seconds rendered before counting starts (default 4: grain pools, tails and
#                   glides settle)
#     --seconds S   seconds counted (default 1)
#     --annotate    also print where the instructions go, function by function
#     --no-native   skip the native run that prints the real-time line
#     --keep DIR    keep the callgrind output files in DIR
set -euo pipefail
cd "$(dirname "$0")/.."

warmup=4
seconds=1
annotate=0
native=1
keep=""
cases=()
matching=()
while (($#)); do
  case "$1" in
    --warmup) warmup="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --annotate) annotate=1; shift ;;
    --no-native) native=0; shift ;;
    --keep) keep="$2"; shift 2 ;;
    --matching) matching+=("$2"); shift 2 ;;
    -h|--help) sed -n '2,15p' "$0"; exit 0 ;;
    *) cases+=("$1"); shift ;;
  esac
done
BUILD_DIR="${BUILD_DIR:-build}"
# A caller that built the bench already (and runs several of these at once) sets COST_NO_BUILD.
[ -n "${COST_NO_BUILD:-}" ] || BUILD_TARGETS=orvel_bench scripts/setup.sh >/dev/null
bench="$BUILD_DIR/orvel_bench"

for text in "${matching[@]}"; do
  mapfile -t -O "${#cases[@]}" cases < <("$bench" --list | grep -F -- "$text")
done
if ((${#cases[@]} == 0)); then
  sed -n '2,15p' "$0"
  exit 2
fi

out_dir="${keep:-$(mktemp -d)}"
mkdir -p "$out_dir"
[ -n "$keep" ] || trap 'rm -rf "$out_dir"' EXIT

for name in "${cases[@]}"; do
  counted="$("$bench" --counted "$name")"
  native_line=""
  if ((native)); then
    native_line="$("$bench" --case "$name" | grep -v 'samples measured:\|calls measured:' || true)"
  fi

  file="$out_dir/callgrind.$(echo "$name" | tr -c 'A-Za-z0-9\n' '_').out"
  log="$(valgrind --tool=callgrind --toggle-collect="$counted" --callgrind-out-file="$file" \
           "$bench" --case "$name" --warmup "$warmup" --seconds "$seconds" 2>/dev/null)"
  samples="$(echo "$log" | sed -n 's/.*samples measured: \([0-9]*\).*/\1/p' | tail -1)"
  calls="$(echo "$log" | sed -n 's/.*calls measured: \([0-9]*\).*/\1/p' | tail -1)"
  instructions="$(sed -n 's/^\(totals\|summary\): *\([0-9]*\).*/\2/p' "$file" | tail -1)"
  if [ -n "$calls" ] && [ -n "$instructions" ]; then
    # An interface case: per call, the native milliseconds and the target beside the count.
    ms="$(echo "$native_line" | sed -n 's/.* \([0-9.]*\) ms per call.*/\1/p')"
    target="$(echo "$native_line" | sed -n 's/.*target \([0-9]*\) instructions.*/\1/p')"
    awk -v n="$name" -v i="$instructions" -v c="$calls" -v ms="${ms:-?}" -v t="${target:-0}" \
      'BEGIN { v = ""; if (t > 0) v = sprintf ("   %s target %.0f M", (i / c <= t) ? "within" : "OVER", t / 1e6)
               printf "%-48s %12.0f instructions per call   %s ms per call%s\n", n, i / c, ms, v }'
    if ((annotate)); then
      callgrind_annotate "$file" 2>/dev/null | sed -n '1,60p' | grep -v '^--\|^$' | sed -n '1,45p'
    fi
    continue
  fi
  [ -z "$native_line" ] || echo "$native_line"
  if [ -z "$samples" ] || [ "$samples" = 0 ] || [ -z "$instructions" ]; then
    echo "$name: no count (samples '$samples', instructions '$instructions')" >&2
    exit 1
  fi
  awk -v n="$name" -v i="$instructions" -v s="$samples" -v f="$counted" \
    'BEGIN { printf "%-48s %9.0f instructions per sample   (%s, %d samples)\n", n, i / s, f, s }'

  if ((annotate)); then
    # Self cost per function, in instructions per sample; the callers outside the counted
    # function show the whole total and are left out.
    callgrind_annotate --threshold=100 "$file" 2>/dev/null \
      | awk -v s="$samples" '/^ *[0-9,]+ \(/ && !/\(100\.0%\)/ {
          n = $1; gsub (",", "", n); $1 = ""; $2 = ""
          sub (/^ +/, ""); sub (/^[^:]*:/, ""); sub (/\(.*$/, "")
          if (n / s >= 1) printf "    %8.0f  %s\n", n / s, $0 }' \
      | head -40
  fi
done
