#!/usr/bin/env bash
# Builds the host tools and the engine (both deliverables, the tests and the benchmarks).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
build=${KALVO_BUILD:-$root/build}
jobs=$(nproc)
cmake -S "$root/tools" -B "$build/host" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build/host" -j "$jobs"
cmake -S "$root" -B "$build/target" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DKALVO_HOST_DIR="$build/host" -DKALVO_JPEG_DIR="$root/.deps/libjpeg" >/dev/null
cmake --build "$build/target" -j "$jobs"
