#!/usr/bin/env bash
# format.sh [--check]: formats the project's C++ and C files with clang-format 14 by the rules of
# .clang-format. With --check nothing is changed: every line that needs formatting is reported
# and the command fails. Build trees (any folder holding a CMakeCache.txt, with their generated
# sources) are skipped; no third-party source lives in the repository.
# CLANG_FORMAT names another clang-format 14 binary (default: clang-format-14).
set -euo pipefail
cd "$(dirname "$0")/.."
format=${CLANG_FORMAT:-clang-format-14}
case "${1:-}" in
    --check) args=(--dry-run -Werror) ;;
    "") args=(-i) ;;
    *) echo "usage: scripts/format.sh [--check]" >&2; exit 2 ;;
esac
version=$("$format" --version)
if [[ $version != *" version 14."* ]]; then
    echo "format.sh: $format is not clang-format 14 ($version)" >&2
    exit 1
fi
mapfile -d '' files < <(find . \( -name .git -o -type d -exec test -e '{}/CMakeCache.txt' \; \) -prune \
    -o -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0 | sort -z)
if ((${#files[@]} == 0)); then
    echo "format.sh: no source files found" >&2
    exit 1
fi
"$format" "${args[@]}" "${files[@]}"
