#!/usr/bin/env bash
# How soon a failed export ends while its meeting load has a lot to read: a
# meeting with 1.5 million participants on a database without the
# transcripts table, so the transcript read fails at once and the meeting
# load (about ten seconds when left to run) must be stopped. hyperfine times
# the export beside `meetings list` on the same file, the floor (start-up,
# one short statement, exit), and prints export / list.
# Usage: bench/export_abandon_bench.sh [ovrin binary] [runs]
# Defaults: the optimised build of `make bench`, 10 runs. The database is
# built once under build/bench-data/abandon (or $OVRIN_BENCH_OUT).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
ovrin=${1:-$root/build/bench/apps/cli/ovrin}
runs=${2:-10}
out=${OVRIN_BENCH_OUT:-$root/build/bench-data/abandon}
db=$out/crowded.db
mkdir -p "$out"

[ -x "$ovrin" ] || make -C "$root" bench >/dev/null
if [ ! -f "$db" ]; then
  {
    cat "$root/tests/fixtures/schema.sql"
    cat <<'SQL'
BEGIN;
INSERT INTO sessions (id, title, title_is_default, kind, status, created_at, updated_at)
VALUES ('crowded', 'Crowded', 0, 'meeting', 'completed', '2024-01-01', '2024-01-01');
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500000)
INSERT INTO session_participants (id, session_id, display_name, source, created_at)
SELECT 'p' || i, 'crowded', 'P', 'calendar', 'c' FROM n;
DROP TABLE transcripts;
COMMIT;
SQL
  } | sqlite3 -bail "$db.building"
  mv -f "$db.building" "$db"
fi

hyperfine -N --style none --runs "$runs" -i --export-csv "$out/times.csv" \
  -n list "$ovrin --db-path $db meetings list" \
  -n export "$ovrin --db-path $db meetings export crowded --format json" >/dev/null 2>&1
# The export must fail with the transcript read's error.
"$ovrin" --db-path "$db" meetings export crowded --format json 2>&1 >/dev/null || true
awk -F, 'NR == 2 { l = $2 } NR == 3 { e = $2 } END {
  printf "list %.1f ms  export %.1f ms  export / list = %.2fx\n", l * 1000, e * 1000, e / l
}' "$out/times.csv"
