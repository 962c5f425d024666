#!/usr/bin/env bash
# Writes docs/screenshots/{animations,effects,tracking}.png (the main window's pages) and
# file_input_{pictures,movie}.png (a script's file-input dialog) from a built tree:
#   bash tests/mainwin/make_screenshots.sh build-dir
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
mkdir -p docs/screenshots
export ZORVIK_MACHINE_REGISTRY=$PWD/$build/stage/registry.ini
for program in mainwin_screenshots file_input_screenshots; do
    xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb \
        "$build/tests/mainwin/$program" docs/screenshots
done
