#!/usr/bin/env bash
# Writes docs/screenshots/text_input.png from a built tree, under a virtual display with openbox:
#   bash tests/script_dialogs/make_screenshots.sh build-dir
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
mkdir -p docs/screenshots
export ZORVIK_MACHINE_REGISTRY=$PWD/$build/stage/registry.ini
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    openbox >/dev/null 2>&1 &
    sleep 1
    QT_QPA_PLATFORM=xcb "$1/tests/script_dialogs/text_input_screenshot" docs/screenshots/text_input.png
    kill %1' _ "$build"
