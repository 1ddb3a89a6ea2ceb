#!/bin/sh
# Takes the figures of bench/README.md.
#
#   bench/figures.sh [build folder]
#     Times: runs every benchmark program in turn with its defaults. Before
#     each it waits, up to five minutes, for the load average of the last
#     minute to fall under 1, and prints it; a figure taken with the load at
#     1 or more does not count (each program says so in its output too).
#
#   bench/figures.sh --instructions [build folder]
#     Instruction counts under callgrind, which other work on the machine
#     does not change: one start of each of the three start-up programs
#     (the whole process), and one iteration of each side of the save and of
#     the response load at 100 000 records (only the timed work: the
#     programs mark it, bench/measure.h). Takes about a quarter of an hour;
#     RECORDS=1000 in the environment takes the save and the load at 1000
#     records instead, for a quick check.
#
# The build folder defaults to build; the programs must be built
# (cmake --build build --target startup_bench save_bench record_list_bench
# response_load_bench open_response_bench).
set -eu

instructions=false
if [ "${1-}" = --instructions ]; then
  instructions=true
  shift
fi
bench="${1:-build}/bench"
[ -x "$bench/save_bench" ] || { echo "figures.sh: no benchmark programs in $bench" >&2; exit 1; }
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"

load() { cut -d' ' -f1-3 /proc/loadavg; }
idle() { awk '{ exit !($1 < 1) }' /proc/loadavg; }

wait_for_idle() {
  waited=0
  while ! idle && [ "$waited" -lt 300 ]; do
    sleep 10
    waited=$((waited + 10))
  done
  if idle; then
    echo "== $1: load average $(load) (1, 5, 15 minutes), idle"
  else
    echo "== $1: load average $(load) (1, 5, 15 minutes): NOT idle after waiting 5 minutes; these figures do not count"
  fi
}

if ! $instructions; then
  for program in startup_bench open_response_bench response_load_bench record_list_bench save_bench; do
    if [ -x "$bench/$program" ]; then
      wait_for_idle "$program"
      "$bench/$program"
    fi
  done
  exit 0
fi

command -v valgrind >/dev/null || { echo "figures.sh: valgrind is not installed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The instructions callgrind counted in its output file $1.
total() { awk '/^(summary|totals):/ { print $2; exit }' "$1"; }

# Instructions of one whole start of the start-up program $1.
start() {
  valgrind --tool=callgrind --callgrind-out-file="$work/$1.out" "$bench/$1" >/dev/null 2>"$work/$1.log" ||
    { echo "figures.sh: $1 failed under callgrind:" >&2; cat "$work/$1.log" >&2; exit 1; }
  total "$work/$1.out"
}

# Instructions of one iteration of benchmark $2 of program $1: only what
# the program marks as timed is counted, divided by the iterations run.
iteration() {
  out="$work/$(echo "$2" | tr '/+' '__').out"
  # The name as a regular expression; the console may add options to it.
  pattern="^$(echo "$2" | sed 's/[+.]/\\&/g')(/|\$)"
  valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out" "$bench/$1" \
    --benchmark_filter="$pattern" --benchmark_repetitions=1 --benchmark_min_time=0 \
    >"$out.table" 2>"$out.log" || { echo "figures.sh: $1 failed under callgrind:" >&2; cat "$out.log" >&2; exit 1; }
  # The console's row: name, time and unit, CPU time and unit, iterations.
  iterations=$(awk -v name="$2" '$1 == name || index($1, name "/") == 1 { print $6; exit }' "$out.table")
  [ -n "$iterations" ] || { echo "figures.sh: $1 ran no $2" >&2; exit 1; }
  echo $(($(total "$out") / iterations))
}

# One line: what, the two counts and their ratio.
ratio() {
  awk -v what="$1" -v a="$2" -v b="$3" 'BEGIN { printf "%-60s %14.0f / %14.0f = %6.3f\n", what, a, b, a / b }'
}

records="${RECORDS:-100000}"
echo "instruction counts (callgrind), load average $(load) (they do not depend on it)"
program=$(start startup_child_program)  # each a whole start
form=$(start startup_child_form_alone)
bare=$(start startup_child_bare)
ratio "start-up, whole process: program / form alone" "$program" "$form"
ratio "start-up, whole process: program / bare window" "$program" "$bare"
ours=$(iteration save_bench "saveToBytes/response/$records")
theirs=$(iteration save_bench "xmlSaveDoc/response/$records")
ratio "save, $records records: saveToBytes / xmlSaveDoc" "$ours" "$theirs"
for layout in complete typical; do
  ours=$(iteration response_load_bench "load+reads/$layout/$records")
  theirs=$(iteration response_load_bench "xmlReadFile/$layout/$records")
  ratio "load, $layout, $records records: load+reads / xmlReadFile" "$ours" "$theirs"
done
