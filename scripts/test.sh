#!/usr/bin/env bash
# Installs what is missing, checks the formatting of the C++ sources (scripts/format.sh --check)
# and the layering of their includes (scripts/check_layering.py), builds everything with
# AddressSanitizer (leak check on) + UndefinedBehaviorSanitizer and runs every test, builds with
# ThreadSanitizer and runs the threaded tests (label threads), then builds normally and runs every
# test; the last lines are the normal build's ctest summary. The three builds treat warnings as
# errors (ZORVIK_WERROR).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc)

run_ctest() {  # run_ctest BUILD_DIR [ctest args...]; a build folder without tests is an error
    local dir=$1
    shift
    local args=(--output-on-failure --no-tests=error -j "$jobs" "$@")
    if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
        (cd "$dir" && xvfb-run -a -s "-screen 0 1600x1200x24" ctest "${args[@]}")
    else
        (cd "$dir" && ctest "${args[@]}")
    fi
}

if ! bash scripts/format.sh --check; then
    echo "test.sh: sources need formatting: run bash scripts/format.sh" >&2
    exit 1
fi
if ! python3 scripts/check_layering.py; then
    echo "test.sh: includes against the layering (docs/ARCHITECTURE.md, Layers)" >&2
    exit 1
fi

# The leak check is on. The Python runtime allocates with the system allocator here, so that
# whatever Python still references is seen as reachable; the suppressions list only allocations
# that other libraries keep for themselves (tests/sanitizers/lsan.supp says which and why).
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"
export PYTHONMALLOC=malloc
# Qt WebEngine asks for a shared OpenGL context at start; through GLX that loads Mesa's driver,
# which keeps an allocation for good and is unloaded before the check, leaving a report with no
# symbols to suppress by. The programs draw nothing with OpenGL themselves: this run goes without
# GLX, on X11 and offscreen alike.
export QT_XCB_GL_INTEGRATION=none QT_QPA_OFFSCREEN_NO_GLX=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
bash scripts/build.sh build-asan Asan -DZORVIK_WERROR=ON -DZORVIK_BUILD_BENCH=OFF
run_ctest build-asan -LE nosanitizer
unset LSAN_OPTIONS PYTHONMALLOC QT_XCB_GL_INTEGRATION QT_QPA_OFFSCREEN_NO_GLX

# The threaded tests once more under ThreadSanitizer. Tools that run during the build use Qt's
# uninstrumented thread pool, which ThreadSanitizer cannot follow: no reports while building.
TSAN_OPTIONS=report_bugs=0 bash scripts/build.sh build-tsan Tsan -DZORVIK_WERROR=ON \
    -DZORVIK_BUILD_BENCH=OFF
run_ctest build-tsan -L threads

# run.sh shares this build folder but configures it without tests and without -Werror: switch
# them back on.
bash scripts/build.sh build RelWithDebInfo -DZORVIK_WERROR=ON -DZORVIK_BUILD_TESTS=ON \
    -DZORVIK_BUILD_BENCH=ON
run_ctest build
