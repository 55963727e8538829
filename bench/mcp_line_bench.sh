#!/usr/bin/env bash
# Peak memory of `ovrin mcp` for one very large input line, in multiples of
# the line. Each run feeds initialize, the initialized notification, the large
# line and a ping, then closes the input; `/usr/bin/time -f %M` gives the peak
# resident set. A run with only the three small messages is the floor, taken
# off before the ratio: (peak - floor) / line.
# Cases: `ignored`, a get_meeting call with a known id and a large extra
# argument that is read and dropped; `echoed`, a get_meeting call whose large
# meeting id names no meeting, so the not-found error carries it back.
# Usage: bench/mcp_line_bench.sh [ovrin binary] [line MB] [runs]
# Defaults: the optimised build of `make bench`, 50 MB, 3 runs (the lowest
# peak of the runs is kept). Responses are saved beside the inputs under
# build/bench-data/mcp-line (or $OVRIN_BENCH_OUT).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
ovrin=${1:-$root/build/bench/apps/cli/ovrin}
mb=${2:-50}
runs=${3:-3}
out=${OVRIN_BENCH_OUT:-$root/build/bench-data/mcp-line}
db=$out/line.db
mkdir -p "$out"

[ -x "$ovrin" ] || make -C "$root" bench >/dev/null
[ -f "$db" ] || "$root/scripts/gen-bench-db" "$db" 100 1000 >/dev/null

bytes=$((mb * 1024 * 1024))
head='{"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2024-11-05","capabilities":{},"clientInfo":{"name":"bench","version":"1"}}}
{"jsonrpc":"2.0","method":"notifications/initialized"}'
tail='{"jsonrpc":"2.0","id":9,"method":"ping"}'
big() { head -c "$bytes" /dev/zero | tr '\0' 'x'; }

printf '%s\n%s\n' "$head" "$tail" >"$out/floor.in"
{
  printf '%s\n' "$head"
  printf '{"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"get_meeting","arguments":{"meeting_id":"bench-target","padding":"'
  big
  printf '"}}}\n%s\n' "$tail"
} >"$out/ignored.in"
{
  printf '%s\n' "$head"
  printf '{"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"get_meeting","arguments":{"meeting_id":"'
  big
  printf '"}}}\n%s\n' "$tail"
} >"$out/echoed.in"

# The lowest peak (KiB) of `runs` runs of one input.
peak() {
  local best=0 kib
  for _ in $(seq "$runs"); do
    kib=$({ /usr/bin/time -f %M "$ovrin" --db-path "$db" mcp <"$out/$1.in" >"$out/$1.out"; } 2>&1)
    if [ "$best" -eq 0 ] || [ "$kib" -lt "$best" ]; then best=$kib; fi
  done
  echo "$best"
}

floor=$(peak floor)
line_kib=$(($(wc -c <"$out/echoed.in") / 1024))
printf 'line %d KiB, floor peak %d KiB\n' "$line_kib" "$floor"
for name in ignored echoed; do
  kib=$(peak "$name")
  # Both the large request (id 1) and the ping (id 9) must be answered: an
  # answer that misses the drain time after the end of input is dropped.
  answered=$(grep -c '"id":[19],' "$out/$name.out" || true)
  awk -v n="$name" -v p="$kib" -v f="$floor" -v l="$line_kib" -v a="$answered" 'BEGIN {
    printf "%-8s peak %7d KiB  (peak - floor) / line = %.2fx  peak / line = %.2fx  both answered: %s\n",
      n, p, (p - f) / l, p / l, (a == 2 ? "yes" : "NO")
  }'
done
