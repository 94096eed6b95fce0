#!/bin/bash
# Installs the build into a temporary prefix, starts the installed dialog through its link in
# PREFIX/bin on a private X server, presses Help with the keyboard and checks that the page Help
# asks to open is the installed help page beside the program's real folder,
# PREFIX/lib/vantrel/doc4. A fake xdg-open records the URL instead of opening a browser.
# Usage: install_help.sh BUILD_DIR SOURCE_DIR
set -u
build_dir=$1
source_dir=$2

# shellcheck source-path=SCRIPTDIR source=../x11-session.sh
. "$(dirname "$0")/../x11-session.sh"
x11_begin

prefix=$work/prefix
timeout 120 cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "cmake --install"; }
prefix=$(realpath "$prefix")

# What the install must lay out (install_tree.sh checks the rest).
for file in bin/vantrel bin/vantrel-translate; do
    [ -L "$prefix/$file" ] && [ -x "$prefix/$file" ] || fail "$file is not a link to a program"
done
page=$prefix/lib/vantrel/doc4/Vantrel.htm
cmp "$source_dir/doc4/Vantrel.htm" "$page" || fail "help page not installed"
desktop=$prefix/share/applications/org.vantrel.Converter.desktop
desktop-file-validate "$desktop" || fail "installed desktop entry does not validate"

# The installed filter runs from its new place.
out=$(timeout 10 "$prefix/bin/vantrel-translate" '1+2*3') || fail "installed vantrel-translate"
[ "$out" = " 1 2 3 * +" ] || fail "installed vantrel-translate wrote '$out'"

x11_start_xvfb 100
x11_record_xdg_open
PATH=$work/fakebin:$PATH x11_start_app "$prefix/bin/vantrel" >"$work/app.log" 2>&1

x11_find_window || { cat "$work/app.log"; fail "the dialog window did not appear"; }

# The program's icon reaches the window.
icons=$(timeout 10 xprop -id "$wid" _NET_WM_ICON)
grep -q 'Icon (48 x 48)' <<<"$icons" || fail "the window carries no 48 x 48 icon"

# Desktops match the window with its menu entry through the window's class.
wm_class=$(timeout 10 xprop -id "$wid" WM_CLASS)
wm_class_key=$(sed -n 's/^StartupWMClass=//p' "$desktop")
grep -q "\"$wm_class_key\"\$" <<<"$wm_class" ||
    fail "window class ($wm_class) does not match StartupWMClass=$wm_class_key"

timeout 10 xdotool windowfocus --sync "$wid" || fail "cannot focus the dialog"
sleep 0.3
# Focus starts in the input box; two steps back along the tab chain reach Help.
timeout 10 xdotool key shift+Tab shift+Tab space || fail "xdotool key"
wait_for 100 test -s "$work/opened" || { cat "$work/app.log"; fail "Help opened nothing"; }

timeout 10 xdotool key Escape || fail "xdotool key Escape"
x11_await_exit 100 || fail "Escape did not end the program"
[ "$app_status" -eq 0 ] || { cat "$work/app.log"; fail "the program exited with $app_status"; }

url=$(head -n 1 "$work/opened")
[ "$(wc -l <"$work/opened")" -eq 1 ] || fail "Help opened more than one URL"
case $url in
file:///*) ;;
*) fail "Help opened '$url', not a file URL" ;;
esac
# The URL's path may start with more slashes than one; they name the same file.
path=/$(sed -E 's|^file:/+||' <<<"$url")
[ "$path" = "$page" ] || fail "Help opened '$url', not the installed page $page"
[ -f "$path" ] || fail "the page Help opens is not there"
echo "Help opened $url"
