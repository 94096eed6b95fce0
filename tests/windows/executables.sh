#!/usr/bin/env bash
# Checks the Windows programs from the files themselves, as they are in the ZIP package and in the
# build tree: subsystems, the entry through Qt's WinMain, the icon group and the manifest of the
# dialog, and that every DLL a program or a shipped DLL imports is shipped beside it or is part of
# Windows.
#
#   executables.sh PACKAGE.zip BUILD_BIN_DIR
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=../support/preamble.sh
. "$(dirname "$0")/../support/preamble.sh"
zip=$1
build_bin=$2
objdump=x86_64-w64-mingw32-objdump
nm=x86_64-w64-mingw32-nm

expect() { # what, expected, actual
    if [ "$2" = "$3" ]; then
        echo "ok: $1: $3"
    else
        miss "$1: expected '$2', got '$3'"
    fi
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unzip -q "$zip" -d "$work"
root=$(find "$work" -mindepth 1 -maxdepth 1 -type d)
bin=$root/bin
[ -f "$bin/vantrel.exe" ] || { echo "FAIL: no bin/vantrel.exe in $zip" >&2; exit 1; }

subsystem() { "$objdump" -p "$1" | sed -n 's/^Subsystem[[:space:]]*[0-9a-f]*[[:space:]]*//p'; }

# The dialog opens no console window; the filter is a console program.
expect "vantrel.exe subsystem" "(Windows GUI)" "$(subsystem "$bin/vantrel.exe")"
expect "vantrel-translate.exe subsystem" "(Windows CUI)" "$(subsystem "$bin/vantrel-translate.exe")"
for file in "$bin/vantrel.exe" "$bin/vantrel-translate.exe"; do
    expect "$(basename "$file") format" "pei-x86-64" \
        "$("$objdump" -f "$file" | sed -n 's/.*file format //p')"
done

# main is reached through Qt's WinMain, which reads the wide command line and calls the
# program's main under the name qMain; the shipped file is stripped, so the build tree's copy of
# the same link tells.
symbols=$("$nm" "$build_bin/vantrel.exe")
grep -q ' T WinMain$' <<<"$symbols" || miss "vantrel.exe defines no WinMain"
grep -q ' T _Z5qMainiPPc$' <<<"$symbols" || miss "vantrel.exe's main is not Qt's qMain"
winmain_calls=$("$objdump" -d "$build_bin/vantrel.exe" |
    awk '/^[0-9a-f]+ <WinMain>:/ {inside = 1; next} /^$/ {inside = 0} inside && /call/')
for callee in __imp_GetCommandLineW __imp_CommandLineToArgvW _Z5qMainiPPc; do
    grep -q "<$callee>" <<<"$winmain_calls" || miss "WinMain does not call $callee"
done
echo "ok: vantrel.exe starts through Qt's WinMain, which calls main as qMain"

# The icon group IDI_ICON1 with one 48x48 image of 32 bits per pixel.
resources=$(wrestool -l "$bin/vantrel.exe")
printf '%s\n' "$resources"
expect "icon groups" "--type=14 --name='IDI_ICON1'" \
    "$(grep -o -- "--type=14 --name='[^']*'" <<<"$resources")"
images=$(wrestool -x -t14 -n IDI_ICON1 "$bin/vantrel.exe" | icotool -l -)
expect "images of IDI_ICON1" "--icon --index=1 --width=48 --height=48 --bit-depth=32 --palette-size=0" \
    "$images"

# The manifest: the invoking user's rights, no UI access, common controls 6.0.0.0.
expect "manifests" "--type=24 --name=1" "$(grep -o -- "--type=24 --name=[^ ]*" <<<"$resources")"
wrestool -x --raw -t24 -n1 "$bin/vantrel.exe" >"$work/manifest.xml"
xpath() { xmllint --xpath "$1" "$work/manifest.xml"; }
level='//*[local-name()="requestedExecutionLevel"]'
controls='//*[local-name()="dependentAssembly"]/*[local-name()="assemblyIdentity"]'
expect "execution level" "asInvoker" "$(xpath "string($level/@level)")"
expect "uiAccess" "false" "$(xpath "string($level/@uiAccess)")"
expect "common controls" "Microsoft.Windows.Common-Controls 6.0.0.0 * * win32" \
    "$(xpath "concat($controls/@name, ' ', $controls/@version, ' ', $controls/@processorArchitecture, ' ', $controls/@language, ' ', $controls/@type)")"

# Every DLL imported by a shipped program or DLL is shipped in bin/ or is part of Windows 10.
system_dlls=(advapi32.dll authz.dll comdlg32.dll d3d9.dll d3d11.dll dwmapi.dll dxgi.dll gdi32.dll
    imm32.dll kernel32.dll mpr.dll msvcrt.dll netapi32.dll ole32.dll oleaut32.dll shcore.dll
    shell32.dll shlwapi.dll user32.dll userenv.dll uxtheme.dll version.dll winmm.dll ws2_32.dll
    wtsapi32.dll)
system_dlls=" ${system_dlls[*]} "
shipped=" $(find "$bin" -maxdepth 1 -iname '*.dll' -printf '%f\n' | tr 'A-Z' 'a-z' | tr '\n' ' ') "
checked=0
failures_before=$failures
while IFS= read -r -d '' file; do
    for dll in $("$objdump" -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z'); do
        checked=$((checked + 1))
        case $dll in
        api-ms-win-*) continue ;; # API sets, which Windows resolves itself
        esac
        if [[ $system_dlls != *" $dll "* && $shipped != *" $dll "* ]]; then
            miss "${file#"$root"/} imports $dll, which is neither shipped nor part of Windows"
        fi
    done
done < <(find "$root" \( -iname '*.exe' -o -iname '*.dll' \) -print0)
if ((failures == failures_before)); then
    echo "ok: $checked imports of $(find "$root" \( -iname '*.exe' -o -iname '*.dll' \) | wc -l) files resolved"
fi

# The files the programs need at run time, as windeployqt would place them.
for file in Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll platforms/qwindows.dll libgcc_s_seh-1.dll \
    libstdc++-6.dll libwinpthread-1.dll; do
    [ -f "$bin/$file" ] || miss "bin/$file is missing"
done
for file in doc4/Vantrel.htm LICENSE.txt licenses/LGPL-3.txt licenses/GPL-3.txt \
    licenses/THIRD-PARTY.txt; do
    [ -f "$root/$file" ] || miss "$file is missing"
done
grep -q 'qt6-base.*6.4.2+dfsg-10\|6.4.2+dfsg-10' "$root/licenses/THIRD-PARTY.txt" ||
    miss "THIRD-PARTY.txt does not say where Qt's source is"
# Nothing of the build's debugging information travels: every shipped file is stripped.
while IFS= read -r -d '' file; do
    if "$objdump" -h "$file" | grep -q '\.debug_'; then
        miss "${file#"$root"/} carries debugging information"
    fi
done < <(find "$root" \( -iname '*.exe' -o -iname '*.dll' \) -print0)

end_checks
