#!/usr/bin/env bash
# Builds the launcher, makes a small demo application folder and starts it:
#   build/demo-app/hello          the console launcher, copied under the application's name
#   build/demo-app/hello.lap      its configuration (from scripts/demo/hello.lap)
#   build/demo-app/lib/hello.jar  the demo program (scripts/demo/demo/Hello.java)
#   build/demo-app/jre64          symbolic link to the machine's JDK 17
# Extra arguments given to this script are passed on to the demo; by default two are passed.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"

scripts/install-deps.sh

echo "=== building the launcher (build/)"
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc 2>/dev/null || echo 2)"

JDK=$(scripts/find-jdk.sh)
APP="$ROOT/build/demo-app"
CLASSES="$ROOT/build/demo-classes"

echo "=== making the demo application in $APP (JDK: $JDK)"
rm -rf "$APP" "$CLASSES"
mkdir -p "$APP/lib" "$CLASSES"
"$JDK/bin/javac" --release 17 -d "$CLASSES" scripts/demo/demo/Hello.java
"$JDK/bin/jar" --create --file "$APP/lib/hello.jar" -C "$CLASSES" .
cp build/bin/console-launcher "$APP/hello"
cp scripts/demo/hello.lap "$APP/hello.lap"
ln -s "$JDK" "$APP/jre64"

if [ "$#" -eq 0 ]; then
  set -- "first argument" second
fi

echo "=== running: build/demo-app/hello $(printf '"%s" ' "$@")"
echo "--- output"
status=0
"$APP/hello" "$@" || status=$?
echo "--- exit status: $status"
if [ -f "$APP/debug.txt" ]; then
  echo "--- debug file build/demo-app/debug.txt (first lines, long lines cut)"
  head -n 20 "$APP/debug.txt" | cut -c1-160
fi
exit "$status"
