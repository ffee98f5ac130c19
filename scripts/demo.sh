#!/usr/bin/env bash
# Builds the console launcher alone (build-demo/: no windowed launcher, no tests), makes a small
# demo application folder and starts it:
#   build-demo/demo-app/hello          the console launcher, copied under the application's name
#   build-demo/demo-app/hello.lap      its configuration (from scripts/demo/hello.lap)
#   build-demo/demo-app/lib/hello.jar  the demo program (scripts/demo/demo/Hello.java)
#   build-demo/demo-app/jre64          symbolic link to the machine's JDK 17
# Extra arguments given to this script are passed on to the demo; by default two are passed.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"

scripts/install-deps.sh demo

BUILD=build-demo
echo "=== building the console launcher ($BUILD/)"
cmake -S . -B "$BUILD" -DLAUNCHER_WINDOWED=OFF -DLAUNCHER_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j"$(nproc 2>/dev/null || echo 2)"

JDK=$(scripts/find-jdk.sh)
APP="$ROOT/$BUILD/demo-app"
CLASSES="$ROOT/$BUILD/demo-classes"

echo "=== making the demo application in $APP (JDK: $JDK)"
rm -rf "$APP" "$CLASSES"
mkdir -p "$APP/lib" "$CLASSES"
"$JDK/bin/javac" --release 17 -d "$CLASSES" scripts/demo/demo/Hello.java
"$JDK/bin/jar" --create --file "$APP/lib/hello.jar" -C "$CLASSES" .
cp "$BUILD/bin/console-launcher" "$APP/hello"
cp scripts/demo/hello.lap "$APP/hello.lap"
ln -s "$JDK" "$APP/jre64"

if [ "$#" -eq 0 ]; then
  set -- "first argument" second
fi

echo "=== running: $BUILD/demo-app/hello $(printf '"%s" ' "$@")"
echo "--- output"
status=0
"$APP/hello" "$@" || status=$?
echo "--- exit status: $status"
if [ -f "$APP/debug.txt" ]; then
  echo "--- debug file $BUILD/demo-app/debug.txt (first lines, long lines cut)"
  head -n 20 "$APP/debug.txt" | cut -c1-160
fi
exit "$status"
