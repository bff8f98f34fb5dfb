#!/usr/bin/env bash
# Benchmarks of whole runs, not part of CI. Builds the bench preset (Release,
# the program as users get it), lays out two host directories in a scratch
# directory, and measures with hyperfine, in the same run and side by side,
# kelvrn against the floor (build-bench/bench/kelvrn_floor: only the work a
# run must do, see bench/floor.c) and against `cat` of the same files to
# /dev/null; then the peak resident memory of each run.
#
#   example  the bundled example host directory (examples/)
#   large    the same caller and configuration files with a user control
#            file of 32,766 records (16 MiB) of which none matches
#
# Goals: at most 1.05x the floor in both cases (medians of the runs), peak
# RSS at most 1.5 MiB and not growing with the size of the user control file
# (1 MiB against 16 MiB). The ratio to cat is shown beside, for reference
# (earlier goals: example <= 2x cat, large <= 1.3x cat).
#
# BENCH_RUNS sets the runs per command (default 200), BENCH_ROUNDS the rounds
# they are split into (default 5).
set -euo pipefail
cd "$(dirname "$0")/.."

runs="${BENCH_RUNS:-200}"
records=32766

need=()
command -v hyperfine >/dev/null || need+=(hyperfine)
command -v python3 >/dev/null || need+=(python3)
if [ "${#need[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y "${need[@]}"
fi

echo "== bench: build (bench preset)"
cmake --preset bench >/dev/null
cmake --build --preset bench
program="$PWD/build-bench/kelvrn"
peak_rss="$PWD/build-bench/bench/kelvrn_peak_rss"
floor="$PWD/build-bench/bench/kelvrn_floor"

# The command line is upper-cased into the home path, so the scratch
# directory gets an upper-case name of its own; the directories above it
# (/TMP for /tmp) are found without regard to case, once a run.
work="${TMPDIR:-/tmp}/KELVRN-BENCH-$$"
mkdir "$work"
trap 'rm -rf "$work"' EXIT

mkdir "$work/EXAMPLE" "$work/MEDIUM" "$work/LARGE"
cp examples/gtuser.bbs examples/gt.cnf examples/_user.ctl examples/kelvrn.dat "$work/EXAMPLE/"
# 512-byte records, the name in bytes 1 to 31; no name is the caller's.
user_file() {
  perl -e 'for my $r (1 .. $ARGV[0]) {
             my $name = sprintf("USER %05d OF THE BENCH", $r);
             print "\x01", $name, "\0" x (31 - length $name), "\0" x 480;
           }' "$1"
}
# MEDIUM (1 MiB) only serves the memory check: between it and LARGE only
# the size of the user control file changes.
for dir in MEDIUM LARGE; do
  cp examples/gtuser.bbs examples/gt.cnf examples/kelvrn.dat "$work/$dir/"
done
user_file 2048 >"$work/MEDIUM/_user.ctl"
user_file "$records" >"$work/LARGE/_user.ctl"
echo "large user control file: $(stat -c %s "$work/LARGE/_user.ctl") bytes, $records records"

# A run that ends on a failure screen measures nothing: check each case once.
check() {
  local dir="$1" expected="$2" screen
  screen="$("$program" "$dir" | tr -d '\r')"
  if ! grep -qF " The Caller's RECORD NUMBER is  : $expected " <<<"$screen"; then
    echo "kelvrn on $dir did not show record number $expected:" >&2
    echo "$screen" >&2
    exit 1
  fi
}
check "$work/EXAMPLE" 11
check "$work/MEDIUM" 2048
check "$work/LARGE" "$records"

# Each case is timed in rounds (BENCH_ROUNDS, default 5), each round all
# three commands one after the other, and the runs of all rounds are pooled:
# on a shared machine the load drifts, and a drift then weighs on the three
# alike instead of on whichever command ran during it.
rounds="${BENCH_ROUNDS:-5}"
per_round=$(((runs + rounds - 1) / rounds))
ratio_lines=()
measure() {
  local name="$1" dir="$2" cat_goal="$3"
  local files="$dir/gtuser.bbs $dir/gt.cnf $dir/_user.ctl $dir/kelvrn.dat"
  echo "== bench: $name ($rounds rounds of $per_round runs)"
  # The order of the three turns from round to round: the command that
  # runs first in a round was measured about 5 per cent slower here.
  local names=(kelvrn floor cat) commands=("$program $dir" "$floor $dir" "cat $files")
  for round in $(seq "$rounds"); do
    local arguments=()
    for i in 0 1 2; do
      local at=$(((round + i) % 3))
      arguments+=(--command-name "${names[$at]}" "${commands[$at]}")
    done
    hyperfine -N --style none --warmup 10 --runs "$per_round" --export-json "$work/$name-$round.json" \
      "${arguments[@]}"
  done
  ratio_lines+=("$(python3 - "$name" "$cat_goal" "$work/$name"-*.json <<'PY'
import json, statistics, sys
name, cat_goal, files = sys.argv[1], sys.argv[2], sys.argv[3:]
times = {}
for path in files:
    for result in json.load(open(path))["results"]:
        times.setdefault(result["command"], []).extend(result["times"])
med = {c: statistics.median(t) for c, t in times.items()}
mean = {c: statistics.fmean(t) for c, t in times.items()}
low = {c: min(t) for c, t in times.items()}
# Judged by the median: a few runs wait on the disk or the scheduler for
# many times the usual, which moves the mean.
r = med["kelvrn"] / med["floor"]
print(f"{name:8} kelvrn {med['kelvrn'] * 1000:7.3f} ms  floor {med['floor'] * 1000:7.3f} ms  "
      f"cat {med['cat'] * 1000:7.3f} ms (medians of {len(times['kelvrn'])} runs)")
print(f"{name:8} to the floor: median {r:.2f}x  mean {mean['kelvrn'] / mean['floor']:.2f}x  "
      f"min {low['kelvrn'] / low['floor']:.2f}x  goal <= 1.05x  {'met' if r <= 1.05 else 'MISSED'}")
print(f"{name:8} to cat:       median {med['kelvrn'] / med['cat']:.2f}x  "
      f"mean {mean['kelvrn'] / mean['cat']:.2f}x  min {low['kelvrn'] / low['cat']:.2f}x  "
      f"(earlier goal <= {cat_goal}x)")
PY
)")
}
measure example "$work/EXAMPLE" 2
measure large "$work/LARGE" 1.3

# Peak resident memory: the median of 21 runs of each (a single run moves by
# a hundred KiB or more with where the system places the program).
peak() {
  local kib=()
  for _ in $(seq 21); do kib+=("$("$peak_rss" "$@")"); done
  printf '%s\n' "${kib[@]}" | sort -n | sed -n 11p
}
rss_example="$(peak "$program" "$work/EXAMPLE")"
rss_medium="$(peak "$program" "$work/MEDIUM")"
rss_large="$(peak "$program" "$work/LARGE")"
rss_cat="$(peak cat "$work/LARGE/_user.ctl")"
rss_floor="$(peak "$floor" "$work/LARGE")"
growth=$((rss_large - rss_medium))

echo
echo "== bench: results (side by side in this run, $runs runs each)"
printf '%s\n' "${ratio_lines[@]}"
printf 'peak RSS  example %d KiB  1 MiB %d KiB  16 MiB %d KiB  (floor %d KiB, cat %d KiB)  goal <= 1536 KiB  %s\n' \
  "$rss_example" "$rss_medium" "$rss_large" "$rss_floor" "$rss_cat" \
  "$([ "$rss_example" -le 1536 ] && [ "$rss_large" -le 1536 ] && echo met || echo MISSED)"
# The file grows by 15 MiB between the two; a buffer that grew with it would
# show that, run-to-run noise stays well under 256 KiB.
printf 'peak RSS growth from a 1 MiB to a 16 MiB user file: %d KiB  goal: none (< 256 KiB of noise)  %s\n' \
  "$growth" "$([ "$growth" -lt 256 ] && echo met || echo MISSED)"
