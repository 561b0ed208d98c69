#!/usr/bin/env bash
# Builds the engine and runs its embedded example program under Wine; prints its exit code.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh"
build=${KALVO_BUILD:-$root/build}
export WINEDEBUG=-all LC_ALL=C.UTF-8
export WINEPREFIX=${WINEPREFIX:-$HOME/.kalvo-wine}
if [ -z "${DISPLAY:-}" ]; then
  source "$root/tests/harness/wine-env.sh"
  kalvo_wine_env
fi
# The launcher reports the program's full exit code as "exit=N".
code=$(wine "$build/target/tests/harness/launcher.exe" "$build/target/Zeltroven.exe" </dev/null | tr -d '\r' | sed -n 's/^exit=//p')
echo "the example program ended with exit code ${code:-unknown}"
