#!/usr/bin/env bash
# Writes docs/screenshots/file_input_pictures.png and file_input_movie.png from a built tree:
#   bash tests/mainwin/make_file_input_screenshots.sh build-dir
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
mkdir -p docs/screenshots
export ZORVIK_MACHINE_REGISTRY=$PWD/$build/stage/registry.ini
xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb \
    "$build/tests/mainwin/file_input_screenshots" docs/screenshots
