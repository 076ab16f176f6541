#!/usr/bin/env bash
# Checks what a user gets: builds the release preset, installs it into a temporary prefix and
# checks the tree, makes the Debian package (cpack --preset release) and checks it (lintian without
# errors, its control fields, apt able to install it, desktop-file-validate and appstreamcli on
# the files it holds), checks that the committed icons are what resources/icons/make-icons.py
# draws, and runs the program from the package's tree: --version, then --demo on a private Xvfb
# screen with a window manager until its list is live, its window carries the icon, and a second
# start brings it back from minimised. Nothing is installed into the system.
#
# Usage: scripts/package-check.sh      (leaves build/release/lirnato_<version>_<arch>.deb)
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS

bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/release/CMakeCache.txt)
app_id=example.lirnato.Lirnato
[ -n "$version" ] || { echo "package-check: no project version in the build" >&2; exit 1; }

source scripts/lib/private-screen.sh
fail() {
  echo "package-check: $*" >&2
  exit 1
}

# --- the installed tree ---------------------------------------------------------------------------
cmake --install build/release --prefix "$work/prefix" >/dev/null
expected="bin/lirnato
bin/lirnato-sim
share/applications/$app_id.desktop
share/doc/lirnato/changelog.gz
share/doc/lirnato/copyright
$(for size in 16 22 24 32 48 64 96 128 256; do
    echo "share/icons/hicolor/${size}x${size}/apps/$app_id.png"
  done)
share/icons/hicolor/scalable/apps/$app_id.svg
share/man/man1/lirnato-sim.1.gz
share/man/man1/lirnato.1.gz
share/metainfo/$app_id.metainfo.xml"
installed=$(cd "$work/prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
if [ "$installed" != "$(echo "$expected" | LC_ALL=C sort)" ]; then
  diff <(echo "$expected" | LC_ALL=C sort) <(echo "$installed") >&2 || true
  fail "the installed tree is not the expected one (- expected, + installed)"
fi
for program in lirnato lirnato-sim; do
  [ -x "$work/prefix/bin/$program" ] || fail "bin/$program is not executable"
done
echo "package-check: the install tree holds the $(echo "$installed" | wc -l) expected files"

# --- the package ----------------------------------------------------------------------------------
rm -f build/release/lirnato_*.deb
cpack --preset release >/dev/null
deb=$(ls build/release/lirnato_*.deb)
[ "$(dpkg-deb -f "$deb" Package)" = lirnato ] || fail "the package is not named lirnato"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libsodium23 qt6-qpa-plugins; do
  [[ "$depends" == *"$needed"* ]] || fail "the package does not depend on $needed: $depends"
done
lintian_status=0
lintian --fail-on error --display-info "$deb" >"$work/lintian.log" 2>&1 || lintian_status=$?
grep -v 'running with root privileges' "$work/lintian.log" || true
[ "$lintian_status" -eq 0 ] || fail "lintian reports errors on $deb"
# apt resolves what the package needs from the archive, without installing anything.
apt-get install --simulate -qq "./$deb" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; fail "apt can't install $deb"; }
echo "package-check: $deb passes lintian and apt can install it"

root=$work/root
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/$app_id.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml"

# --- the icons are the script's -------------------------------------------------------------------
python3 resources/icons/make-icons.py --out "$work/icons"
cmp -s "$work/icons/lirnato.svg" resources/icons/lirnato.svg ||
  fail "resources/icons/lirnato.svg is not make-icons.py's: run it again and commit"
for png in resources/icons/lirnato-*.png; do
  differing=$(compare -metric AE "$png" "$work/icons/${png##*/}" null: 2>&1) || true
  [ "$differing" = 0 ] || fail "$png is not make-icons.py's ($differing pixels differ)"
done
echo "package-check: the icons are make-icons.py's"

# --- the program from the package -----------------------------------------------------------------
lirnato=$root/usr/bin/lirnato
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY "$lirnato" --version)" = "lirnato $version" ] ||
  fail "lirnato --version does not print 'lirnato $version'"
[ "$("$root/usr/bin/lirnato-sim" --help | head -n 1)" = "usage: lirnato-sim [options]" ] ||
  fail "lirnato-sim --help does not print its usage"

# A private screen with a window manager, and the program's own folders.
start_private_screen 800x600
use_private_home

"$lirnato" --demo --auto-login >"$work/first.log" 2>&1 &
pids+=($!)
window=
for _ in $(seq 100); do
  window=$(xdotool search --class lirnato 2>/dev/null | head -n 1) || true
  [ -n "$window" ] && xwininfo -id "$window" 2>/dev/null | grep -q 'IsViewable' && break
  window=
  sleep 0.1
done
[ -n "$window" ] || { cat "$work/first.log" >&2; fail "the program's window did not appear"; }
xprop -id "$window" _NET_WM_ICON | grep -q '_NET_WM_ICON(CARDINAL) = ' ||
  fail "the window carries no icon"
xprop -id "$window" WM_CLASS | grep -q '"lirnato"' ||
  fail "the window's class is not the .desktop file's StartupWMClass: $(xprop -id "$window" WM_CLASS)"

# The list is live once two pictures a second apart differ after the demo's login: the prices
# flash and fade.
live=
for _ in $(seq 20); do
  import -window "$window" "$work/a.png"
  sleep 1
  import -window "$window" "$work/b.png"
  differing=$(compare -metric AE "$work/a.png" "$work/b.png" null: 2>&1) || true
  if [ "$differing" != 0 ] && [ "$(xdotool search --name '^Login$' 2>/dev/null)" = "" ]; then
    live=yes
    break
  fi
done
[ -n "$live" ] || { cat "$work/first.log" >&2; fail "the demo's list did not go live"; }
mkdir -p build/release/package-check
cp "$work/b.png" build/release/package-check/lista.png
echo "package-check: the installed program's demo shows a live list" \
  "(build/release/package-check/lista.png)"

# A second start brings the minimised window back and active.
state() { xprop -id "$window" WM_STATE 2>/dev/null | sed -n 's/.*window state: //p'; }
xdotool windowminimize "$window"
for _ in $(seq 50); do [ "$(state)" = Iconic ] && break; sleep 0.1; done
[ "$(state)" = Iconic ] || fail "the window manager did not minimise the window"
second=$("$lirnato" 2>&1) || fail "the second start ended with an error: $second"
[ "$second" = "lirnato: already running; its window has been brought to the front" ] ||
  fail "the second start said: $second"
for _ in $(seq 50); do
  [ "$(state)" = Normal ] && [ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ] && break
  sleep 0.1
done
[ "$(state)" = Normal ] || fail "the first window is still $(state) after a second start"
[ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ] ||
  fail "the first window is not the active one after a second start"
sleep 0.5
import -window root build/release/package-check/second-start.png
echo "package-check: a second start brought the minimised window back and active" \
  "(build/release/package-check/second-start.png)"

echo "package-check: all checks passed in $((SECONDS - started)) s"
