#!/usr/bin/env bash
# Installs the Debian packages of one set (default: all):
#
#   scripts/install-deps.sh [--dry-run] [demo|console|all]
#
#   demo     what scripts/demo.sh needs: compiler, CMake, make, JDK 17 (headless)
#   console  the console launcher and its tests: demo, GoogleTest, the full JDK 17, Python
#   all      everything the build, the tests, the fuzz targets and the benchmarks need:
#            console, and GTK/WebKit/OpenSSL, Xvfb, weston, the i386 libraries and JDK, qemu-user,
#            clang, strace
#
# Idempotent: when everything of the set is already present it prints nothing and changes
# nothing. Otherwise it prints one line per step; apt's own output goes to a log file that is
# shown when a step fails. --dry-run prints the steps it would take and takes none.
# This is the only place in the repository that installs software.
set -euo pipefail

DEMO_PACKAGES=(
  cmake
  make
  g++
  libc6-dev
  openjdk-17-jdk-headless
)

# The console launcher's tests: the splash cases need the full JDK's libsplashscreen.so.
CONSOLE_PACKAGES=(
  libgtest-dev
  openjdk-17-jdk
  python3
)

# The windowed launcher and the i386 builds and their tests (GTK 3 / WebKit2GTK / OpenSSL
# headers, 32-bit libraries and JDK, a virtual X server, GTK 2 for the test of a Swing program
# on the GTK look-and-feel, JavaFX's jars and native libraries for the test of a program that
# runs its own GTK loop beside the alert, SWT's jar and native libraries (its Cairo library too,
# which its display needs and apt only recommends) for the tests of SWT programs beside the
# alert, window automation and screenshots, a headless Wayland compositor with its screenshot
# client for the alert on Wayland, user-mode emulation for i386 programs, the openssl command
# that signs the test loaders, clang with libFuzzer and its sanitizer runtimes, strace that
# counts the system calls of the jar folder walk).
# fonts-noto-core brings Noto Sans, the sans-serif font of many desktops: the tests compare
# the alert's pages under it as well as under the machine's default fonts.
# Entries ending in ":i386" need the i386 architecture, which is added first when missing.
WINDOWED_AND_I386_PACKAGES=(
  g++-multilib
  libgtk-3-dev
  libwebkit2gtk-4.0-dev
  libssl-dev
  libgtk-3-dev:i386
  libssl-dev:i386
  libwebkit2gtk-4.0-37:i386
  libjavascriptcoregtk-4.0-18:i386
  libgtk2.0-0
  libopenjfx-java
  libopenjfx-jni
  libswt-gtk-4-java
  libswt-gtk-4-jni
  libswt-cairo-gtk-4-jni
  openjdk-17-jdk-headless:i386
  xvfb
  xdotool
  imagemagick
  weston
  fonts-noto-core
  qemu-user
  openssl
  clang
  libclang-rt-14-dev
  strace
)

usage() {
  sed -n '2,15p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
}

DRY_RUN=0
SET=all
while [ $# -gt 0 ]; do
  case "$1" in
    --dry-run) DRY_RUN=1 ;;
    demo | console | all) SET=$1 ;;
    -h | --help) usage; exit 0 ;;
    *) echo "install-deps: unknown argument: $1" >&2; usage >&2; exit 2 ;;
  esac
  shift
done

WANTED=("${DEMO_PACKAGES[@]}")
case "$SET" in
  console) WANTED+=("${CONSOLE_PACKAGES[@]}") ;;
  all) WANTED+=("${CONSOLE_PACKAGES[@]}" "${WINDOWED_AND_I386_PACKAGES[@]}") ;;
esac

# Run privileged commands directly as root, otherwise through sudo when available.
if [ "$(id -u)" -eq 0 ]; then
  AS_ROOT=()
elif command -v sudo >/dev/null 2>&1; then
  AS_ROOT=(sudo)
else
  AS_ROOT=()
fi

LOG=${TMPDIR:-/tmp}/launcher-install-deps.log

# Runs one step: its line first, its output into the log; on failure the log is shown.
step() {
  local title=$1
  shift
  echo "install-deps: $title"
  [ "$DRY_RUN" -eq 1 ] && return 0
  if ! "$@" >>"$LOG" 2>&1; then
    echo "install-deps: FAILED: $title; the output ($LOG):" >&2
    cat "$LOG" >&2
    exit 1
  fi
}

need_i386=0
for p in "${WANTED[@]}"; do
  case "$p" in *:i386) need_i386=1 ;; esac
done
add_arch=0
if [ "$need_i386" -eq 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  add_arch=1
fi

NATIVE_ARCH=$(dpkg --print-architecture)

# A package counts as present when dpkg reports it fully installed for the wanted architecture:
# the one after ":" when given, otherwise the native one (or "all").
is_installed() {
  local name=${1%%:*} arch=$NATIVE_ARCH line
  case "$1" in *:*) arch=${1#*:} ;; esac
  while read -r line; do
    case "$line" in
      "$arch installed" | "all installed") return 0 ;;
    esac
  done < <(dpkg-query -W -f='${Architecture} ${db:Status-Status}\n' "$name" 2>/dev/null || true)
  return 1
}

missing=()
for p in "${WANTED[@]}"; do
  is_installed "$p" || missing+=("$p")
done

if [ "${#missing[@]}" -eq 0 ] && [ "$add_arch" -eq 0 ]; then
  exit 0
fi

[ "$DRY_RUN" -eq 1 ] || : >"$LOG"
if [ "$add_arch" -eq 1 ]; then
  step "adding the i386 architecture" "${AS_ROOT[@]}" dpkg --add-architecture i386
fi
if [ "${#missing[@]}" -gt 0 ]; then
  step "updating the package lists" "${AS_ROOT[@]}" apt-get update
  step "installing ${missing[*]}" "${AS_ROOT[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y --no-install-recommends "${missing[@]}"
fi
if [ "$DRY_RUN" -eq 1 ]; then
  echo "install-deps: dry run, nothing changed"
else
  echo "install-deps: done"
fi
