#!/usr/bin/env bash
# build.sh [BUILD_DIR] [BUILD_TYPE] [extra cmake args...]: configure and build (and stage) Zorvik.
# ZORVIK_JOBS sets the number of parallel compile jobs (default: all processors).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
type=${2:-RelWithDebInfo}
shift $(( $# > 2 ? 2 : $# ))
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
cmake --build "$dir" -j "${ZORVIK_JOBS:-$(nproc)}"
