#!/usr/bin/env bash
# The project's test command: installs what is missing, then configures, builds and tests three trees:
#   build       plain Release build (x86-64)
#   build-asan  the same with AddressSanitizer and UndefinedBehaviorSanitizer
#   build-i386  the i386 deliverables, their tests run under qemu-i386 on the 32-bit JDK
# and then builds build-fuzz (clang, libFuzzer) and runs its fuzz targets for 60 seconds
# each (scripts/fuzz.sh).
# Every step is always tried; the script exits non-zero when any of them fails.
set -uo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT" || exit 1

JOBS=$(nproc 2>/dev/null || echo 2)

scripts/install-deps.sh || { echo "test.sh: installing dependencies failed" >&2; exit 1; }

failures=()

run_tree() {
  local dir=$1
  shift
  echo "=== $dir: configure"
  if ! cmake -S . -B "$dir" "$@"; then
    failures+=("$dir: configure")
    return
  fi
  echo "=== $dir: build"
  if ! cmake --build "$dir" -j"$JOBS"; then
    failures+=("$dir: build")
    return
  fi
  echo "=== $dir: test"
  if ! ctest --test-dir "$dir" --output-on-failure -j"$JOBS"; then
    failures+=("$dir: tests")
  fi
}

run_tree build
run_tree build-asan -DLAUNCHER_SANITIZE=ON
run_tree build-i386 -DCMAKE_TOOLCHAIN_FILE=programs/toolchain-i386.cmake

echo "=== build-fuzz: fuzz targets"
if ! scripts/fuzz.sh --seconds 60; then
  failures+=("build-fuzz: fuzzing")
fi

echo
if [ "${#failures[@]}" -gt 0 ]; then
  echo "test.sh: FAILED:"
  printf '  %s\n' "${failures[@]}"
  exit 1
fi
echo "test.sh: all builds and tests passed (build, build-asan, build-i386) and fuzzing found nothing (build-fuzz)"
