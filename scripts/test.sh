#!/usr/bin/env bash
# The project's test command: installs what is missing, then configures, builds and tests four trees
# (warnings as errors, gui-launcher trusting a throw-away development CA):
#   build          plain Release build (x86-64)
#   build-asan     the same with AddressSanitizer and UndefinedBehaviorSanitizer
#   build-i386     the i386 deliverables, their tests run under qemu-i386 on the 32-bit JDK
#   build-console  the console launcher alone (LAUNCHER_WINDOWED=OFF), configured and built
#                  with the pkg-config files of GTK, WebKit and OpenSSL out of reach
# and then builds build-fuzz (clang, libFuzzer) and runs its fuzz targets for 60 seconds
# each (scripts/fuzz.sh).
# Every step is always tried; the script exits non-zero when any of them fails.
set -uo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT" || exit 1

JOBS=$(nproc 2>/dev/null || echo 2)

scripts/install-deps.sh all || { echo "test.sh: installing dependencies failed" >&2; exit 1; }

failures=()

SETTINGS=(-DLAUNCHER_WERROR=ON)

run_tree() {
  local dir=$1
  shift
  echo "=== $dir: configure"
  if ! cmake -S . -B "$dir" "${SETTINGS[@]}" "$@"; then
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

run_tree build -DLAUNCHER_WINDOWED=ON -DLAUNCHER_DEV_CA=ON
run_tree build-asan -DLAUNCHER_WINDOWED=ON -DLAUNCHER_DEV_CA=ON -DLAUNCHER_SANITIZE=ON
run_tree build-i386 -DLAUNCHER_WINDOWED=ON -DLAUNCHER_DEV_CA=ON \
  -DCMAKE_TOOLCHAIN_FILE=programs/toolchain-i386.cmake
# An empty PKG_CONFIG_LIBDIR hides every .pc file of the system, so nothing of the windowed
# toolkit can be found.
PKG_CONFIG_LIBDIR= PKG_CONFIG_PATH= run_tree build-console -DLAUNCHER_WINDOWED=OFF
# The headers are installed on this machine all the same: no unit of that tree may use one.
echo "=== build-console: no GTK, WebKit or OpenSSL header compiled in"
if find build-console -name '*.o.d' -exec grep -lE '/(openssl|gtk-3\.0|webkitgtk-4\.0)/' {} + | grep .; then
  failures+=("build-console: a unit includes a header of the windowed toolkit")
fi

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
echo "test.sh: all builds and tests passed (build, build-asan, build-i386, build-console) and fuzzing found nothing (build-fuzz)"
