#!/usr/bin/env bash
# Substring search of a rare and of a common file name in a library of
# ENTRIES x FILES items (default 2,000 x 1,000), against
#  - rg -c -i over the same items dumped to plain files (one line per item),
#  - sqlite3 with an FTS5 trigram index over the same names (its build time
#    and size are printed beside its query time).
# Ratios below 1 mean orbica-tool search was faster. Peak memory of the search
# is printed too.
#   bench/search/run.sh [BUILD_DIR]      ENTRIES=50 FILES=200 for a quick run
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-${ORBICA_BUILD_DIR:-$here/../../build}}"
entries="${ENTRIES:-2000}"
files="${FILES:-1000}"
tool="$build/bin/orbica-tool"
generate="$build/bin/bench_search_generate"
for program in "$tool" "$generate"; do
  [ -x "$program" ] || { echo "run.sh: $program is missing; build orbica-tool and bench_search_generate" >&2; exit 1; }
done
for peer in rg sqlite3; do
  command -v "$peer" >/dev/null || { echo "run.sh: $peer is not installed" >&2; exit 1; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
# Best of three wall times of a command, in seconds.
best_of_three() {
  local best="" start end elapsed
  for _ in 1 2 3; do
    start=$(now); "$@" >/dev/null; end=$(now)
    elapsed=$(echo "$end - $start" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$elapsed < $best" | bc -l)" = 1 ]; then best=$elapsed; fi
  done
  echo "$best"
}
ratio() { echo "scale=3; $1 / $2" | bc -l; }

echo "generating $entries entries x $files files ..."
"$generate" "$work" "$entries" "$files"
limit=$((entries * files + 10))

start=$(now)
sqlite3 "$work/names.db" "CREATE VIRTUAL TABLE names USING fts5(name, tokenize='trigram');" \
  ".mode csv" ".import $work/names.txt names" >/dev/null
end=$(now)
index_seconds=$(echo "$end - $start" | bc -l)
index_bytes=$(stat -c %s "$work/names.db")
printf 'sqlite FTS5 trigram index: build %.3f s, size %d bytes\n' "$index_seconds" "$index_bytes"

for query in zq_rare_target common; do
  ours=$(best_of_three "$tool" search "$work/library.cds" "$query" --no-archives --limit "$limit")
  hits=$("$tool" search "$work/library.cds" "$query" --no-archives --limit "$limit" | wc -l)
  rg_seconds=$(best_of_three rg -c -i -F "$query" "$work/dump")
  rg_hits=$(rg -c -i -F "$query" "$work/dump" | awk -F: '{ total += $NF } END { print total + 0 }')
  sql="SELECT count(*) FROM names WHERE names MATCH '\"$query\"';"
  sqlite_seconds=$(best_of_three sqlite3 "$work/names.db" "$sql")
  sqlite_hits=$(sqlite3 "$work/names.db" "$sql")
  peak_kb=$( { /usr/bin/time -f '%M' "$tool" search "$work/library.cds" "$query" --no-archives --limit "$limit" >/dev/null; } 2>&1 | tail -1)
  printf '%-15s hits %d (rg %d, sqlite %d)\n' "$query" "$hits" "$rg_hits" "$sqlite_hits"
  printf '  orbica-tool search %.3f s, peak memory %d KB\n' "$ours" "$peak_kb"
  printf '  vs rg -c:          %.3f s  ratio %s (goal: <= 1)\n' "$rg_seconds" "$(ratio "$ours" "$rg_seconds")"
  printf '  vs sqlite FTS5:    %.3f s  ratio %s (index build %.3f s not counted)\n' "$sqlite_seconds" \
    "$(ratio "$ours" "$sqlite_seconds")" "$index_seconds"
done
