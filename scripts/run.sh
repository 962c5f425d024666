#!/usr/bin/env bash
# Installs what is missing, builds and stages Zorvik, then runs it as if installed.
# It starts velmorad (the video driver stand-in, which also publishes the camera to PipeWire),
# zorvik and one velmora-view window.
# With a display the programs stay until zorvik ends (or Ctrl+C); without one they run headless
# for ZORVIK_RUN_SECONDS (default 14) seconds and are then asked to end with SIGTERM, newest
# first, exactly as a session end would.
# ZORVIK_RUN_ANIMATION=NAME (an installed animation's folder name, e.g. flash_ticker) makes zorvik
# start that animation once it runs, as picking it does; headless, out/ then records it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh build RelWithDebInfo -DZORVIK_WERROR=OFF -DZORVIK_BUILD_TESTS=OFF \
    -DZORVIK_BUILD_BENCH=OFF
stage=$PWD/build/stage
export ZORVIK_MACHINE_REGISTRY=$stage/registry.ini
mkdir -p out
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/tmp/zorvik-runtime-$(id -u)}
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

if [ -z "${DISPLAY:-}" ]; then
    export QT_QPA_PLATFORM=offscreen
    headless=1
else
    headless=0
fi

names=()
pids=()
# start NAME COMMAND...: runs a program of the stage in the background; it is ended at exit.
start() {
    local name=$1
    shift
    "$@" &
    names+=("$name")
    pids+=($!)
    echo "$name running (pid $!)"
}
# stop_all: SIGTERM to every program, newest first; reports how each one ended.
stop_all() {
    local i status
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill -TERM "${pids[i]}" 2>/dev/null || true; done
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        status=0
        wait "${pids[i]}" 2>/dev/null || status=$?
        echo "${names[i]} ended with exit code $status"
    done
    pids=()
    names=()
}
# wait_for NAME: waits until that program ends on its own, reports it and forgets it.
wait_for() {
    local i status
    for i in "${!names[@]}"; do
        [ "${names[i]}" = "$1" ] || continue
        status=0
        wait "${pids[i]}" || status=$?
        echo "$1 ended with exit code $status"
        unset 'pids[i]' 'names[i]'
        pids=("${pids[@]}")
        names=("${names[@]}")
        return
    done
}
trap stop_all EXIT
trap 'stop_all; exit 130' INT TERM

# The programs, in start order (one `start` line each).
# The video driver stand-in: a real camera if there is one, else its synthetic camera; also the
# "Zorvik camera" of PipeWire programs while a PipeWire daemon runs in the session.
start velmorad "$stage/velmorad" --pipewire
for _ in $(seq 50); do [ -S "$XDG_RUNTIME_DIR/velmorad" ] && break; sleep 0.1; done

start zorvik "$stage/zorvik"

# One video application. Headless it records what it receives instead of showing it: a Y4M file
# of the first 300 frames (the synthetic camera's figure walks in and stands in front of it) and
# every 30th frame as PNG, in out/.
if ((headless)); then
    rm -rf out/frames
    start velmora-view "$stage/velmora-view" --frames 300 --y4m out/velmora-view.y4m \
        --png out/frames --png-every 30
else
    start velmora-view "$stage/velmora-view"
fi

if ((headless)); then
    sleep "${ZORVIK_RUN_SECONDS:-14}"
    stop_all
    echo "headless run finished; output in $PWD/out"
else
    # The user quits zorvik; the other programs are ended after it.
    wait_for zorvik
fi
