#!/usr/bin/env bash
# Runs every fuzz target of BUILD_DIR for SECONDS each, one after the other,
# from a fresh copy of the seeds (fuzz/seeds, tests/fixtures/*.xml, and the
# inputs that once failed, tests/fixtures/fuzz). Half of each target's time
# goes to inputs of up to 8 KiB; then, on the corpus grown so far, a quarter
# to inputs of up to 64 KiB, large enough for an entity to blow up, and the
# last quarter to inputs of up to 512 KiB, large enough for what grows with
# the size of a file (attributes of one element, nesting, long lists) to
# show. An input that takes more than 5 s or 1 GiB is a finding, as no file
# may take more than that to load.
# Fails when any target finds a crash, a leak, a sanitizer report, a timeout
# or runs out of memory; the failing input is then left in
# BUILD_DIR/fuzz-artifacts.
#   usage: fuzz/run.sh BUILD_DIR SECONDS
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR SECONDS" >&2
  exit 2
fi
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
build="$(cd "$1" && pwd)"
seconds="$2"
targets=(fuzz_retconscad fuzz_conscad)

artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"
work="$(mktemp -d "${TMPDIR:-/tmp}/fuzz-run.XXXXXX")"
# The targets write each input to a file; in memory where the machine can.
FUZZ_SCRATCH="$(mktemp -d /dev/shm/fuzz-scratch.XXXXXX 2>/dev/null || mktemp -d "$work/scratch.XXXXXX")"
export FUZZ_SCRATCH
trap 'rm -rf "$work" "$FUZZ_SCRATCH"' EXIT

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:symbolize=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"

# run EXE CORPUS SECONDS MAX_LEN LOG LEN_CONTROL: one libFuzzer run, its output
# added to LOG. LEN_CONTROL 0 lets inputs reach MAX_LEN at once.
run() {
  echo "-- $3s, inputs up to $4 bytes" >>"$5"
  "$1" "$2" \
    -dict="$here/xml.dict" \
    -max_total_time="$3" \
    -rss_limit_mb=1024 \
    -timeout=5 \
    -max_len="$4" \
    -len_control="$6" \
    -print_final_stats=1 \
    -artifact_prefix="$artifacts/$(basename "$1")-" \
    >>"$5" 2>&1
}

failed=()
for target in "${targets[@]}"; do
  exe="$build/fuzz/$target"
  if [ ! -x "$exe" ]; then
    echo "missing $exe: build the target fuzz_targets first" >&2
    exit 2
  fi
  corpus="$work/$target"
  mkdir -p "$corpus"
  cp "$here"/seeds/* "$corpus"/
  shopt -s nullglob
  for f in "$root"/tests/fixtures/*.xml "$root"/tests/fixtures/fuzz/*; do
    [ -f "$f" ] && cp "$f" "$corpus/$(basename "$(dirname "$f")")-$(basename "$f")"
  done
  shopt -u nullglob

  echo "== $target: ${seconds}s =="
  largest=$((seconds / 4))
  large=$((seconds / 4))
  small=$((seconds - large - largest))
  if run "$exe" "$corpus" "$small" 8192 "$work/$target.log" 100 &&
     { [ "$large" -eq 0 ] || run "$exe" "$corpus" "$large" 65536 "$work/$target.log" 0; } &&
     { [ "$largest" -eq 0 ] || run "$exe" "$corpus" "$largest" 524288 "$work/$target.log" 0; }; then
    tail -n 12 "$work/$target.log"
  else
    status=$?
    tail -n 80 "$work/$target.log"
    echo "!! $target failed (exit $status); inputs that failed are in $artifacts" >&2
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzzing failed: ${failed[*]}" >&2
  exit 1
fi
echo "fuzzing: every target ran ${seconds}s without a finding"
