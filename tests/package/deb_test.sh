#!/usr/bin/env bash
# The Debian package as a user and a packager meet it: unpacked into an empty folder and moved
# elsewhere, the game still finds its own assets and plays headless to the title screen; its menu
# entry, AppStream metadata, icons and manual are there and valid; it depends on runtime library
# packages only; lintian finds no error.
#
#   tests/package/deb_test.sh build/deb/minimart_<version>_<arch>.deb
set -u
deb=${1:?usage: deb_test.sh PACKAGE.deb}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # check NAME CONDITION...
    local name=$1; shift
    if "$@"; then echo "ok   $name"; else echo "FAIL $name"; failures=$((failures + 1)); fi
}
has() { grep -q -- "$2" "$1"; }

mkdir "$work/empty"
dpkg-deb -x "$deb" "$work/empty"
mkdir "$work/elsewhere"
mv "$work/empty" "$work/elsewhere/moved"
root=$work/elsewhere/moved
game=$root/usr/games/minimart
app=com.minimart.Minimart

# To the title screen without --assets: the moved copy's own share/games/minimart.
cat > "$work/title.txt" <<'SCRIPT'
ready MainMenu
shot title.png
wait 0.1
SCRIPT
"$game" --script "$work/title.txt" --data-dir "$work/data" --shots "$work" \
    --trace "$work/trace.jsonl" 2>"$work/stderr"; status=$?
check "the moved game runs without --assets" test $status -eq 0
check "it reaches the title screen" has "$work/trace.jsonl" '"ev":"ready","scene":"MainMenu"'
check "it draws the title screen" test -s "$work/title.png"
check "nothing is reported missing" test ! -s "$work/stderr"

# The copy really reads its own folder: without its first layout it names that folder.
rm "$root/usr/share/games/minimart/scenes/mainScene.csb"
"$game" --script "$work/title.txt" --data-dir "$work/data" --shots "$work" 2>"$work/stderr"; status=$?
check "a broken copy exits 2" test $status -eq 2
check "and names its own folder" has "$work/stderr" "$root/usr/share/games/minimart"

version=$(dpkg-deb -f "$deb" Version)
check "--version prints the package's version" test "$("$game" --version)" = "minimart $version"

check "the menu entry is valid" desktop-file-validate "$root/usr/share/applications/$app.desktop"
check "the menu entry names its icon" has "$root/usr/share/applications/$app.desktop" "^Icon=$app$"
check "the AppStream metadata is valid" appstreamcli validate --no-net \
    "$root/usr/share/metainfo/$app.metainfo.xml"
for size in 16 22 24 32 48 64 128 256 512; do
    icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/$app.png
    check "the ${size}x${size} icon is a PNG of that size" \
        sh -c "file '$icon' | grep -q 'PNG image data, $size x $size,'"
done

# The manual is the program's own help: every option it lists is in the page.
man_text=$(zcat "$root/usr/share/man/man6/minimart.6.gz" | sed 's/\\-/-/g')
missing=""
for option in $("$game" --help | grep -oE -- '--[a-z-]+' | sort -u); do
    grep -qF -- "$option" <<<"$man_text" || missing="$missing $option"
done
check "the manual lists every option of --help${missing:+ (missing:$missing)}" test -z "$missing"

# Depends: library packages that run the game, never a -dev package or a JDK.
depends=$(dpkg-deb -f "$deb" Depends)
echo "     Depends: $depends"
for needed in libsdl2-2.0-0 libsdl2-image-2.0-0 libsdl2-mixer-2.0-0 libsqlite3-0 libcurl4; do
    check "it depends on $needed" grep -qE "(^|, )$needed( |,|$)" <<<"$depends"
done
noBuildPackage() { ! grep -qE -- '-dev\b|jdk|jre|build-essential|cmake' <<<"$depends"; }
check "it depends on no build package" noBuildPackage

lintian --fail-on error "$deb" >"$work/lintian" 2>&1; status=$?
check "lintian finds no error" test $status -eq 0
grep -E '^[EW]:' "$work/lintian"

if [ $failures -gt 0 ]; then echo "$failures check(s) failed"; exit 1; fi
echo "all package checks passed"
