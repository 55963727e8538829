#!/usr/bin/env bash
# Resident set of `ovrin mcp` once it has answered an input, and again 12 s
# later, after the server has given its free memory back (it does so when its
# input has been silent for 10 s). The input stays open meanwhile.
# Usage: bench/mcp_idle_rss.sh <input file> [ovrin binary] [database]
# Defaults: the optimised build of `make bench` and the database of
# mcp_line_bench.sh; its inputs (build/bench-data/mcp-line/*.in) serve here.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
input=$1
ovrin=${2:-$root/build/bench/apps/cli/ovrin}
db=${3:-$root/build/bench-data/mcp-line/line.db}
answers=$(grep -c '"id"' "$input")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkfifo "$dir/in"

rss_mb() { awk '/^VmRSS/ { printf "%d", $2 / 1024 }' "/proc/$1/status"; }

"$ovrin" --db-path "$db" mcp <"$dir/in" >"$dir/out" &
pid=$!
exec 3>"$dir/in"
cat "$input" >&3
# Every answer written in full (the last one ends with its line feed).
until [ "$(grep -c '"id"' "$dir/out" || true)" -ge "$answers" ] &&
  [ "$(tail -c 1 "$dir/out" | od -An -c | tr -d ' ')" = '\n' ]; do sleep 0.05; done
after=$(rss_mb "$pid")
sleep 12
later=$(rss_mb "$pid")
exec 3>&-
wait "$pid"
printf '%s: resident %d MB once answered, %d MB 12 s later\n' "$(basename "$input")" "$after" "$later"
