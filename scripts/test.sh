#!/usr/bin/env bash
# Builds everything and runs all tests: unit tests and end-to-end tests under Wine, host tests natively.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh"
build=${KALVO_BUILD:-$root/build}
source "$root/tests/harness/wine-env.sh"
kalvo_wine_env
cd "$build/target"
ctest --output-on-failure -j "$(nproc)" "$@"
