#!/usr/bin/env bash
# Installs what is missing, builds and stages Zorvik, then runs it as if installed.
# With a display the program stays until it is quit; without one it runs headless for
# ZORVIK_RUN_SECONDS (default 10) seconds, then is asked to end with SIGTERM.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh build RelWithDebInfo -DZORVIK_BUILD_TESTS=OFF -DZORVIK_BUILD_BENCH=OFF
stage=$PWD/build/stage
export ZORVIK_MACHINE_REGISTRY=$stage/registry.ini
mkdir -p out
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/tmp/zorvik-runtime-$(id -u)}
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill -TERM "${pids[i]}" 2>/dev/null || true; done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
}
trap cleanup EXIT INT TERM

if [ -z "${DISPLAY:-}" ]; then
    export QT_QPA_PLATFORM=offscreen
    headless=1
else
    headless=0
fi

"$stage/zorvik" &
pids+=($!)
echo "zorvik running (pid ${pids[-1]})"

if ((headless)); then
    sleep "${ZORVIK_RUN_SECONDS:-10}"
    cleanup
    trap - EXIT
    echo "headless run finished; output in $PWD/out"
else
    wait "${pids[-1]}"
fi
