#!/usr/bin/env bash
# Builds everything and prints the benchmark figures (run under Wine).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh"
build=${KALVO_BUILD:-$root/build}
source "$root/tests/harness/wine-env.sh"
kalvo_wine_env
cmake --build "$build/target" --target bench
