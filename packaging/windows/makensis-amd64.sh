#!/bin/sh
# makensis with a 64-bit installer stub. The default stub is a 32-bit program, which a 64-bit
# Windows runs but a 64-bit-only Wine cannot; the 64-bit one installs the 64-bit programs on
# either.
exec makensis "-XTarget amd64-unicode" "$@"
