#!/usr/bin/env bash
# Benchmarks of whole runs, not part of CI. Builds the bench preset (Release),
# lays out two host directories in a scratch directory, and measures with
# hyperfine, in the same run and side by side, kelvrn against `cat` of the
# same files to /dev/null; then the peak resident memory of each run.
#
#   example  the bundled example host directory (examples/)
#   large    the same caller and configuration files with a user control
#            file of 32,766 records (16 MiB) of which none matches
#
# Goals: example <= 2x cat, large <= 1.3x cat (medians of the runs), peak RSS
# < 4 MiB and not growing with the size of the user control file (1 MiB
# against 16 MiB).
#
# BENCH_RUNS sets the runs per command (default 200).
set -euo pipefail
cd "$(dirname "$0")/.."

runs="${BENCH_RUNS:-200}"
records=32766

if ! command -v hyperfine >/dev/null; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y hyperfine
fi

echo "== bench: build (bench preset)"
cmake --preset bench >/dev/null
cmake --build --preset bench
program="$PWD/build-bench/kelvrn"
peak_rss="$PWD/build-bench/bench/kelvrn_peak_rss"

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

ratio_lines=()
measure() {
  local name="$1" dir="$2" goal="$3"
  local files="$dir/gtuser.bbs $dir/gt.cnf $dir/_user.ctl $dir/kelvrn.dat"
  echo "== bench: $name"
  hyperfine -N --warmup 20 --runs "$runs" --export-csv "$work/$name.csv" \
    --command-name "kelvrn $name" "$program $dir" \
    --command-name "cat $name" "cat $files"
  # CSV: command,mean,stddev,median,user,system,min,max (seconds)
  ratio_lines+=("$(awk -F, -v name="$name" -v goal="$goal" '
    NR == 2 { km = $2; kmed = $4; kmin = $7 }
    NR == 3 { cm = $2; cmed = $4; cmin = $7 }
    END {
      # Judged by the median: on a shared machine a few runs wait on the
      # disk or the scheduler for many times the usual, which moves the mean.
      r = kmed / cmed
      printf "%-8s kelvrn %7.3f ms  cat %7.3f ms (medians)  median %.2fx  mean %.2fx  min %.2fx  goal <= %sx  %s",
             name, kmed * 1000, cmed * 1000, r, km / cm, kmin / cmin, goal,
             (r <= goal ? "met" : "MISSED")
    }' "$work/$name.csv")")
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
growth=$((rss_large - rss_medium))

echo
echo "== bench: results (side by side in this run, $runs runs each)"
printf '%s\n' "${ratio_lines[@]}"
printf 'peak RSS  example %d KiB  1 MiB %d KiB  16 MiB %d KiB  (cat %d KiB)  goal < 4096 KiB  %s\n' \
  "$rss_example" "$rss_medium" "$rss_large" "$rss_cat" \
  "$([ "$rss_example" -lt 4096 ] && [ "$rss_large" -lt 4096 ] && echo met || echo MISSED)"
# The file grows by 15 MiB between the two; a buffer that grew with it would
# show that, run-to-run noise stays well under 256 KiB.
printf 'peak RSS growth from a 1 MiB to a 16 MiB user file: %d KiB  goal: none (< 256 KiB of noise)  %s\n' \
  "$growth" "$([ "$growth" -lt 256 ] && echo met || echo MISSED)"
