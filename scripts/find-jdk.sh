#!/usr/bin/env bash
# Prints the home folder of the machine's x86-64 JDK 17 (the folder holding bin/javac and
# lib/server/libjvm.so). Exits 1 with a message on standard error when none is found.
set -euo pipefail

is_jdk() {
  [ -x "$1/bin/javac" ] && [ -x "$1/bin/jar" ] && [ -e "$1/lib/server/libjvm.so" ]
}

PREFERRED=/usr/lib/jvm/java-17-openjdk-amd64
if is_jdk "$PREFERRED"; then
  echo "$PREFERRED"
  exit 0
fi

if javac_path=$(command -v javac 2>/dev/null); then
  home=$(dirname "$(dirname "$(readlink -f "$javac_path")")")
  if is_jdk "$home"; then
    echo "$home"
    exit 0
  fi
fi

echo "find-jdk: no JDK with bin/javac and lib/server/libjvm.so found; run scripts/install-deps.sh" >&2
exit 1
