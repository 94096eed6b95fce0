#!/usr/bin/env bash
# The C++ sources as the project's .clang-format wants them: format.sh SOURCE_DIR. Skips (77) with
# its reason where clang-format is missing.
set -euo pipefail
cd "$1"
clang_format=$(command -v clang-format || true)
if [ -z "$clang_format" ]; then
    echo "SKIP: clang-format is not installed (Debian package clang-format)"
    exit 77
fi
mapfile -d '' files < <(find translator cli dialog oracles tests bench fuzz js/src js/tools \
    \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
if "$clang_format" --dry-run -Werror "${files[@]}"; then
    echo "${#files[@]} files as .clang-format wants them"
else
    echo "Reformat with: clang-format -i FILE... (clang-format $("$clang_format" --version |
        grep -o '[0-9][0-9.]*' | head -n 1))"
    exit 1
fi
