#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the demo and the benchmarks need.
# Idempotent: when everything is already present it prints nothing and changes nothing.
# This is the only place in the repository that installs software.
set -euo pipefail

# Packages for the console launcher (x86-64), its unit and end-to-end tests, the demo and the benches.
BASE_PACKAGES=(
  cmake
  make
  g++
  libc6-dev
  libgtest-dev
  openjdk-17-jdk
  python3
)

# Packages for the windowed launcher and the i386 builds and their tests
# (GTK 3 / WebKit2GTK / OpenSSL headers, 32-bit libraries and JDK, a virtual X server,
# GTK 2 for the test of a Swing program on the GTK look-and-feel, window automation and screenshots, user-mode emulation for i386 programs, the openssl command
# that signs the test loaders, clang with libFuzzer and its sanitizer runtimes).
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
  openjdk-17-jdk-headless:i386
  xvfb
  xdotool
  imagemagick
  qemu-user
  openssl
  clang
  libclang-rt-14-dev
)

WANTED=("${BASE_PACKAGES[@]}" "${WINDOWED_AND_I386_PACKAGES[@]}")

# Run privileged commands directly as root, otherwise through sudo when available.
if [ "$(id -u)" -eq 0 ]; then
  AS_ROOT=()
elif command -v sudo >/dev/null 2>&1; then
  AS_ROOT=(sudo)
else
  AS_ROOT=()
fi

need_i386=0
for p in "${WANTED[@]}"; do
  case "$p" in *:i386) need_i386=1 ;; esac
done

arch_added=0
if [ "$need_i386" -eq 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "install-deps: adding the i386 architecture"
  "${AS_ROOT[@]}" dpkg --add-architecture i386
  arch_added=1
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

if [ "${#missing[@]}" -eq 0 ] && [ "$arch_added" -eq 0 ]; then
  exit 0
fi

if [ "${#missing[@]}" -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${AS_ROOT[@]}" apt-get update -qq
  "${AS_ROOT[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  echo "install-deps: done"
fi
