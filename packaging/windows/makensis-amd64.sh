#!/usr/bin/env bash
# makensis with a 64-bit installer stub. The default stub is a 32-bit program, which a 64-bit
# Windows runs but a 64-bit-only Wine cannot; the 64-bit one installs the 64-bit programs on
# either. What makensis says about a script (every file it took in, pictures and icons
# included) is also kept beside it as makensis.log, for the installer's tests.
set -o pipefail
script=${*: -1}
if [ $# -gt 0 ] && [ -f "$script" ]; then
    makensis -V4 "-XTarget amd64-unicode" "$@" | tee "$(dirname "$script")/makensis.log"
else
    exec makensis "-XTarget amd64-unicode" "$@"
fi
