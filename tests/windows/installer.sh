#!/usr/bin/env bash
# Installs the NSIS package silently under Wine, checks what it installed against the ZIP
# package, the Start-menu entries and the uninstall entry, runs the installed filter, then
# uninstalls silently and checks that nothing is left.
#
#   installer.sh INSTALLER.exe PACKAGE.zip WINE_LAUNCHER
#
# The installer's exit status says little under Wine (a 32-bit installer exits 0 on a 64-bit-only
# Wine without installing anything), so only the files and the registry count.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=../support/preamble.sh
. "$(dirname "$0")/../support/preamble.sh"
installer=$(realpath "$1")
zip=$(realpath "$2")
wine_launcher=$(realpath "$3")
: "${VANTREL_WINEPREFIX:?}"
export WINEPREFIX=$VANTREL_WINEPREFIX
wine() { bash "$wine_launcher" "$@"; }


name="Vantrel Expression Converter"
key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$name"
# The prefix is made on first use; the installer then finds the usual folders.
wine cmd /c exit 0
drive_c=$WINEPREFIX/drive_c
installed="$drive_c/Program Files/$name"
start_menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/$name"
rm -rf "$installed" "$start_menu"

objdump_format=$(x86_64-w64-mingw32-objdump -f "$installer" | sed -n 's/.*file format //p')
[ "$objdump_format" = pei-x86-64 ] || miss "the installer is $objdump_format, not a 64-bit program"

echo "installing: $(basename "$installer") /S"
wine "$installer" /S || true
wineserver -w

# The same files as the portable package, plus the uninstaller.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unzip -q "$zip" -d "$work"
root=$(find "$work" -mindepth 1 -maxdepth 1 -type d)
expected=$( (cd "$root" && find . -type f | sort))
actual=$( (cd "$installed" 2>/dev/null && find . -type f ! -name Uninstall.exe | sort) || true)
if [ "$expected" != "$actual" ]; then
    miss "the installed files differ from the ZIP package's:"
    diff <(echo "$expected") <(echo "$actual") >&2 || true
else
    while IFS= read -r file; do
        cmp -s "$root/$file" "$installed/$file" || miss "installed $file differs from the ZIP's"
    done <<<"$expected"
    echo "ok: $(wc -l <<<"$expected") files installed, the same as in the ZIP package"
fi
[ -f "$installed/Uninstall.exe" ] || miss "no Uninstall.exe"

# The Start-menu entry starts the dialog (and so shows its icon); another one uninstalls.
shortcut="$start_menu/$name.lnk"
if [ -f "$shortcut" ]; then
    strings -e l "$shortcut" | grep -qi 'bin\\vantrel\.exe$' ||
        strings "$shortcut" | grep -qi 'bin\\vantrel\.exe$' ||
        miss "the Start-menu entry does not start bin\\vantrel.exe"
    echo "ok: Start-menu entry $name.lnk starts bin\\vantrel.exe"
else
    miss "no Start-menu entry $shortcut"
fi
[ -f "$start_menu/Uninstall.lnk" ] || miss "no Start-menu entry for the uninstaller"

# The entry in Windows' list of installed programs, with the program's icon.
registry=$(wine reg query "$key" | tr -d '\r')
for value in "DisplayName" "DisplayIcon" "UninstallString" "DisplayVersion"; do
    grep -q "^ *$value " <<<"$registry" || miss "the uninstall entry has no $value"
done
grep -q 'DisplayIcon .*bin\\vantrel\.exe' <<<"$registry" ||
    miss "the uninstall entry's icon is not bin\\vantrel.exe's"
echo "ok: uninstall entry: $(grep -o 'DisplayName .*' <<<"$registry")"

# The installed filter runs with the libraries installed beside it.
answer=$(cd "$work" && wine "$installed/bin/vantrel-translate.exe" "1+2*3")
[ "$answer" = " 1 2 3 * +" ] || miss "the installed filter answered '$answer'"
echo "ok: the installed filter translates"

echo "uninstalling: Uninstall.exe /S"
wine "$installed/Uninstall.exe" /S || true
# The uninstaller copies itself elsewhere and runs from there; wait for it.
wineserver -w
if [ -e "$installed" ]; then
    miss "files are left after uninstalling:"
    find "$installed" >&2
fi
[ -e "$start_menu" ] && miss "the Start-menu folder is left after uninstalling"
if wine reg query "$key" >/dev/null 2>&1; then
    miss "the uninstall entry is left after uninstalling"
fi
((failures == 0)) && echo "ok: uninstalled, nothing left"

end_checks
