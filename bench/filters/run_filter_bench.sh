#!/usr/bin/env bash
# run_filter_bench.sh [BUILD_DIR] [CORE]: runs the filter benchmarks pinned to one core and prints
# the table of docs/PERFORMANCE.md (ratios taken within the same run).
set -euo pipefail
build=${1:-build}
core=${2:-2}
here=$(cd "$(dirname "$0")" && pwd)
taskset -c "$core" "$build/bench/filters/filter_bench" --benchmark_min_time=0.5 \
    --benchmark_format=json 2>/dev/null | python3 "$here/perf_table.py"
