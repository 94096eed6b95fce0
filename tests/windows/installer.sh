#!/usr/bin/env bash
# Installs the NSIS package silently under Wine, checks what it installed against the ZIP
# package, the Start-menu entries and the uninstall entry, runs the installed filter, then
# uninstalls silently and checks that nothing is left. The same with the option that adds the
# program folder to PATH: the entry is added to the system environment and the filter runs by
# name in a new command prompt; the uninstaller removes that entry and nothing else, whatever
# PATH held before (entries that look like ours, a PATH longer than NSIS's own strings hold).
# What cannot be clicked under Wine, the pages, is read from makensis's log of the script: the
# run box on the last page, the pictures and icons that went in.
#
#   installer.sh INSTALLER.exe PACKAGE.zip WINE_LAUNCHER NSIS_FOLDER
#
# NSIS_FOLDER is CPack's folder of the installer's script, project.nsi, and makensis.log.
# The installer's exit status says little under Wine (a 32-bit installer exits 0 on a 64-bit-only
# Wine without installing anything), so only the files and the registry count.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=../support/preamble.sh
. "$(dirname "$0")/../support/preamble.sh"
installer=$(realpath "$1")
zip=$(realpath "$2")
wine_launcher=$(realpath "$3")
nsis_folder=$(realpath "$4")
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

# The pages, as makensis's log of the script has them: the program's icon for the installer and
# the uninstaller, the picture drawn from it on the welcome and finish pages and no other
# picture (NSIS's own come from its Contrib/Graphics folder, and a header picture needs a
# ChangeUI to a headerbmp dialog), and the box that starts the program from the last page.
log=$nsis_folder/makensis.log
if [ -f "$log" ]; then
    icon='dialog[/\\]icons[/\\]vantrel\.ico"$'
    grep -Eq "^Icon: \".*$icon" "$log" || miss "the installer's icon is not vantrel.ico"
    grep -Eq "^UninstallIcon: \".*$icon" "$log" || miss "the uninstaller's icon is not vantrel.ico"
    pictures=$(grep -Ei '^File: .*\.bmp"' "$log" | sed 's/ [0-9/]* bytes$//' | sort -u)
    # shellcheck disable=SC2016 # NSIS's variables, as the log writes them
    [ "$pictures" = 'File: "installer-wizard.bmp"->"$PLUGINSDIR\modern-wizard.bmp"' ] ||
        miss "the installer's pictures are not just installer-wizard.bmp: $pictures"
    grep -Ei 'Contrib[/\\]Graphics' "$log" >&2 && miss "a picture of NSIS's own is named"
    grep -Ei '^ChangeUI: .*header' "$log" >&2 && miss "the pages have a header picture"
    grep -q '^!define: "MUI_FINISHPAGE_RUN_TEXT"="Run Vantrel Expression Converter"$' "$log" ||
        miss "the finish page's box does not read \"Run Vantrel Expression Converter\""
    run=$(sed -n '/^Function: "RunAsUser"$/,/^FunctionEnd$/p' "$log")
    # shellcheck disable=SC2016 # NSIS's variables, as the log writes them
    grep -qF 'Exec: ""$WINDIR\explorer.exe" "$INSTDIR\bin\vantrel.exe""' <<<"$run" ||
        miss "the finish page's box does not start bin\\vantrel.exe through Explorer: $run"
    picture=$(grep -o '"MUI_WELCOMEFINISHPAGE_BITMAP"=".*"' "$log" | cut -d'"' -f4)
    file "$picture" | grep -q 'PC bitmap, Windows 3.x format, 164 x 314 x 24' ||
        miss "the welcome page's picture is not a 164 x 314 BMP: $(file "$picture")"
    # The icon Explorer shows for the installer itself.
    icons=$(mktemp -d)
    wrestool -x -t 14 -o "$icons/installer.ico" "$installer"
    icotool -x -o "$icons/installer.png" "$icons/installer.ico"
    icotool -x -o "$icons/program.png" "$(grep -Eo "^Icon: \".*$icon" "$log" | cut -d'"' -f2)"
    cmp -s "$icons/installer.png" "$icons/program.png" ||
        miss "the installer's file shows another icon than vantrel.ico"
    rm -rf "$icons"
    ((failures == 0)) && echo "ok: the pages: the program's icon, its picture, the run box"
else
    miss "no makensis.log in $nsis_folder"
fi

# PATH as the registry holds it, unexpanded; empty when there is none.
system_environment='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
user_environment='HKCU\Environment'
path_of() {
    wine reg query "$1" /v PATH 2>/dev/null | tr -d '\r' | sed -n 's/^ *PATH  *REG_[A-Z_]*  *//Ip'
}
set_path() {
    wine reg add "$1" /v PATH /t REG_EXPAND_SZ /d "$2" /f >/dev/null
}
# The installer is done when it exits. The uninstaller copies itself elsewhere and runs from
# there; it is done when the program folder and the Start-menu folder have gone, which it
# removes last. (Waiting for Wine's server to end would take half a minute each time: it stays
# that long after its last program.)
install() {
    echo "installing: $(basename "$installer") /S $*"
    wine "$installer" /S "$@" || true
}
uninstall() {
    echo "uninstalling: Uninstall.exe /S"
    wine "$installed/Uninstall.exe" /S || true
    wait_for 1200 test ! -e "$installed" -a ! -e "$start_menu" ||
        miss "the uninstaller has not removed the program within two minutes"
}
expect_path() { # WHEN EXPECTED
    local actual
    actual=$(path_of "$system_environment")
    if [ "$actual" != "$2" ]; then
        miss "$1, the system's PATH is"
        printf '  %s\n  where this was expected:\n  %s\n' "$actual" "$2" >&2
    fi
    actual=$(path_of "$user_environment")
    [ "$actual" = "$user_path" ] || miss "$1, the user's PATH is '$actual', not '$user_path'"
}

# A PATH with entries that look like the program folder's but are not, and the user's own PATH,
# which stays as it is. (Wine itself reads only the first 1024 characters of a PATH when it
# starts a program, so the longer PATH is tried further down, in the registry alone.)
windows_folder="C:\\Program Files\\$name"
entry="$windows_folder\\bin"
system_path="C:\\windows\\system32;C:\\windows;%SystemRoot%\\system32\\wbem;C:\\Tools"
system_path+=";${entry}2;$entry\\extra;D:\\$name\\bin"
user_path='C:\UserTools'
set_path "$system_environment" "$system_path"
set_path "$user_environment" "$user_path"

install /ADDTOPATH=1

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

# The program folder at the end of the system's PATH, and the filter found there by name.
expect_path "after installing with /ADDTOPATH=1" "$system_path;$entry"
answer=$( (cd "$work" && wine cmd /c vantrel-translate 1+2 | tr -d '\r') || true)
[ "$answer" = " 1 2 +" ] || miss "'cmd /c vantrel-translate 1+2' answered '$answer'"
((failures == 0)) && echo "ok: $entry added to the system's PATH; cmd runs vantrel-translate"

uninstall
if [ -e "$installed" ]; then
    miss "files are left after uninstalling:"
    find "$installed" >&2
fi
[ -e "$start_menu" ] && miss "the Start-menu folder is left after uninstalling"
if wine reg query "$key" >/dev/null 2>&1; then
    miss "the uninstall entry is left after uninstalling"
fi
expect_path "after uninstalling" "$system_path"
((failures == 0)) && echo "ok: uninstalled, nothing left, PATH as it was"

# PATH before | the installer's options | PATH after installing; uninstalling gives back PATH as
# it was before. No option, or an invalid one, adds nothing (and the invalid one installs
# nothing); a PATH longer than the 1024 characters of NSIS's strings is added to whole; a PATH
# that names the folder already (in its own case, with a backslash) is neither added to nor, by
# the uninstaller, taken from.
short="C:\\windows\\system32;C:\\Tools"
long=$system_path$(for i in $(seq 1 30); do printf ';C:\\Filler\\a folder that makes PATH long %02d' "$i"; done)
((${#long} > 1024)) || miss "the long PATH of the test is not longer than 1024 characters"
while IFS='|' read -r before options after; do
    set_path "$system_environment" "$before"
    # shellcheck disable=SC2086 # the options are words
    install $options
    if [ "$options" = /ADDTOPATH=yes ]; then
        [ -e "$installed" ] && miss "$options installed the program"
    else
        [ -f "$installed/bin/vantrel-translate.exe" ] || miss "'$options' installed nothing"
    fi
    expect_path "after installing with '$options'" "$after"
    [ -e "$installed/Uninstall.exe" ] && uninstall
    expect_path "after uninstalling what '$options' installed" "$before"
    [ -e "$installed" ] && miss "files are left after uninstalling what '$options' installed"
done <<ROWS
$system_path||$system_path
$system_path|/ADDTOPATH=0|$system_path
$system_path|/ADDTOPATH=yes|$system_path
$long|/ADDTOPATH=1|$long;$entry
$short;${entry^^}\\;C:\\Later|/ADDTOPATH=1|$short;${entry^^}\\;C:\\Later
$short;|/ADDTOPATH=1|$short;$entry
$short;${entry}2|/ADDTOPATH=1|$short;${entry}2;$entry
|/ADDTOPATH=1|$entry
ROWS
((failures == 0)) && echo "ok: PATH as expected in every row"

end_checks
