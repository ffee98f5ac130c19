#!/usr/bin/env bash
# Builds the fuzz tree and runs the fuzz targets for a bounded time.
#
#   scripts/fuzz.sh [--seconds N] [--keep-corpus] [TARGET...]
#
# build-fuzz is configured with clang and -DLAUNCHER_FUZZ=ON (libFuzzer,
# AddressSanitizer, UndefinedBehaviorSanitizer; the development CA, warnings as
# errors). Every target (default: all three, fuzz-configuration fuzz-signature
# fuzz-signed-content) runs in its own process, all at the same time, for N seconds
# (default 60) on a working copy of its seed corpus in build-fuzz/fuzz/TARGET/corpus;
# --keep-corpus goes on from the working corpus of an earlier run instead of a fresh
# copy. Run longer by hand with a larger --seconds.
#
# Exits non-zero when the build fails or when any target reports a crash, a leak, a
# timeout, an out-of-memory or a sanitizer report. The full output of each target is
# kept in build-fuzz/fuzz/TARGET/fuzz.log and the input that failed in
# build-fuzz/fuzz/TARGET/findings/ (emptied at the start of each run). At the end it
# prints the executions per second and the total executions of every target.
set -uo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT" || exit 1

ALL_TARGETS=(fuzz-configuration fuzz-signature fuzz-signed-content)
RUN_SECONDS=60
KEEP_CORPUS=0
TARGETS=()

usage() {
  sed -n '2,12p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
}

while [ $# -gt 0 ]; do
  case "$1" in
    --seconds)
      [ $# -ge 2 ] || { usage >&2; exit 2; }
      RUN_SECONDS=$2
      shift 2
      ;;
    --seconds=*) RUN_SECONDS=${1#--seconds=}; shift ;;
    --keep-corpus) KEEP_CORPUS=1; shift ;;
    -h | --help) usage; exit 0 ;;
    fuzz-*) TARGETS+=("$1"); shift ;;
    *) echo "fuzz.sh: unknown argument: $1" >&2; usage >&2; exit 2 ;;
  esac
done
case "$RUN_SECONDS" in
  '' | *[!0-9]*) echo "fuzz.sh: --seconds needs a whole number of seconds" >&2; exit 2 ;;
esac
[ "$RUN_SECONDS" -gt 0 ] || { echo "fuzz.sh: --seconds must be at least 1" >&2; exit 2; }
[ "${#TARGETS[@]}" -gt 0 ] || TARGETS=("${ALL_TARGETS[@]}")
for target in "${TARGETS[@]}"; do
  case " ${ALL_TARGETS[*]} " in
    *" $target "*) ;;
    *) echo "fuzz.sh: no such fuzz target: $target" >&2; exit 2 ;;
  esac
done

BUILD=build-fuzz
JOBS=$(nproc 2>/dev/null || echo 2)

echo "=== $BUILD: configure"
if ! CC=clang CXX=clang++ cmake -S . -B "$BUILD" -DLAUNCHER_FUZZ=ON -DLAUNCHER_WINDOWED=ON \
     -DLAUNCHER_DEV_CA=ON -DLAUNCHER_WERROR=ON; then
  echo "fuzz.sh: configuring $BUILD failed" >&2
  exit 1
fi
echo "=== $BUILD: build"
if ! cmake --build "$BUILD" -j"$JOBS"; then
  echo "fuzz.sh: building $BUILD failed" >&2
  exit 1
fi

FUZZ_DIR="$ROOT/$BUILD/fuzz"
SEEDS="$ROOT/tests/fuzz/corpus"

# Copies the seed files of a target into a folder.
copy_seeds() {
  case "$1" in
    fuzz-configuration) cp "$SEEDS"/configuration/* "$2/" ;;
    fuzz-signature) cp "$SEEDS"/signature/* "$ROOT/$BUILD/tests/fuzz/signed/seed.p7m" "$2/" ;;
    fuzz-signed-content) cp "$SEEDS"/signed-content/* "$2/" ;;
  esac
}

# Options of a target besides the common ones.
target_options() {
  case "$1" in
    fuzz-configuration) echo "-dict=$ROOT/tests/fuzz/configuration.dict" ;;
  esac
}

# Runs one target in the foreground; its output goes to its log only.
run_target() {
  local target=$1 work="$FUZZ_DIR/$1"
  mkdir -p "$work/findings" "$work/tmp"
  rm -f "$work/findings"/*
  if [ "$KEEP_CORPUS" -eq 0 ]; then
    rm -rf "$work/corpus"
  fi
  mkdir -p "$work/corpus"
  copy_seeds "$target" "$work/corpus" || return 1
  # Each input below is bounded by -timeout; the outer bound only catches a fuzzer that
  # does not stop at the end of its time.
  # shellcheck disable=SC2046
  (cd "$work" && TMPDIR="$work/tmp" \
    ASAN_OPTIONS="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}detect_leaks=1:abort_on_error=0" \
    UBSAN_OPTIONS="${UBSAN_OPTIONS:-}${UBSAN_OPTIONS:+:}print_stacktrace=1:halt_on_error=1" \
    timeout --kill-after=30 $((RUN_SECONDS + 300)) \
    "$ROOT/$BUILD/bin/$target" \
      -max_total_time="$RUN_SECONDS" \
      -max_len=16384 \
      -timeout=30 \
      -rss_limit_mb=4096 \
      -print_final_stats=1 \
      -artifact_prefix="$work/findings/" \
      $(target_options "$target") \
      "$work/corpus") >"$work/fuzz.log" 2>&1
}

# The value of one of libFuzzer's final "stat::" lines in a log.
final_stat() {
  sed -n "s/^stat::$2:[[:space:]]*//p" "$1" | tail -n 1
}

echo "=== fuzzing ${TARGETS[*]} for $RUN_SECONDS s each, in parallel"
pids=()
for target in "${TARGETS[@]}"; do
  run_target "$target" &
  pids+=($!)
done

failures=()
for i in "${!TARGETS[@]}"; do
  target=${TARGETS[$i]}
  log="$FUZZ_DIR/$target/fuzz.log"
  wait "${pids[$i]}"
  rc=$?
  reported=0
  # A report counts even when the exit status were to hide it.
  if grep -qE '^==[0-9]+==ERROR|runtime error:|^SUMMARY: |ERROR: libFuzzer|^fuzz target: ' "$log" 2>/dev/null; then
    reported=1
  fi
  if [ "$rc" -ne 0 ] || [ "$reported" -ne 0 ]; then
    failures+=("$target (exit status $rc)")
    echo
    echo "=== $target FAILED (exit status $rc); the end of $log:"
    tail -n 60 "$log"
    echo "--- findings in $FUZZ_DIR/$target/findings:"
    ls -l "$FUZZ_DIR/$target/findings"
  fi
done

echo
echo "=== fuzz results ($RUN_SECONDS s per target)"
printf '%-22s %12s %16s %12s %s\n' target exec/s executions corpus result
for target in "${TARGETS[@]}"; do
  log="$FUZZ_DIR/$target/fuzz.log"
  result=ok
  for failure in "${failures[@]}"; do
    case "$failure" in "$target "*) result=FAILED ;; esac
  done
  corpus_count=$(find "$FUZZ_DIR/$target/corpus" -type f 2>/dev/null | wc -l)
  printf '%-22s %12s %16s %12s %s\n' "$target" \
    "$(final_stat "$log" average_exec_per_sec)" "$(final_stat "$log" number_of_executed_units)" \
    "$corpus_count" "$result"
done

if [ "${#failures[@]}" -gt 0 ]; then
  echo "fuzz.sh: FAILED: ${failures[*]}"
  exit 1
fi
echo "fuzz.sh: no crash, leak, timeout or sanitizer report"
