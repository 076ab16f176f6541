#!/usr/bin/env bash
# Takes the README's pictures of the real program: `lirnato --demo --auto-login` in a window of
# its own on a private Xvfb screen with a window manager (openbox), with its demo files in a
# temporary folder, so that nothing of the user's (settings, keyring, documents, display) is
# touched. Writes docs/lista.png (the window at 900×700) and docs/lista-piccola.png (at the
# pocket screen's 240×320); the end-to-end tests then bring up the details view, the search, a
# web page and the login under a dark desktop palette in the real windows against the simulator
# and leave docs/dettagli.png, ricerca.png, risultati.png, grafico.png, alert.png and
# tema-scuro.png.
#
# A session with the simulator as a process of its own, whose feed is then silenced, leaves
# docs/dati-fermi.png (stale data).
#
# Usage: scripts/screenshots.sh [path/to/lirnato]   (default: build/release/lirnato, built here)
set -euo pipefail
cd "$(dirname "$0")/.."

program=${1:-}
if [ -z "$program" ]; then
  bash scripts/install-deps.sh
  cmake --preset release >/dev/null
  cmake --build --preset release >/dev/null
  program=build/release/lirnato
fi
[ -x "$program" ] || { echo "screenshots: no program at $program" >&2; exit 1; }

source scripts/lib/private-screen.sh
start_private_screen 1024x768
use_private_home

mkdir -p docs
"$program" --demo --auto-login >"$work/lirnato.log" 2>&1 &
pids+=($!)

# The program's top-level window, once it is mapped, into $window; $1 is the program's log.
find_window() {
  window=
  for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name '^Lirnato$' 2>/dev/null | head -n 1) || true
    [ -n "$window" ] && return 0
    sleep 0.1
  done
  echo "screenshots: the window did not appear" >&2
  cat "$1" >&2
  exit 1
}
find_window "$work/lirnato.log"

# The login, the first table and a few price changes with their flashes, at a desktop size and at
# the pocket screen's. The window manager's frame is part of the picture.
shoot() {
  xdotool windowsize --sync "$window" "$1" "$2" 2>/dev/null ||
    xdotool windowsize "$window" "$1" "$2"
  sleep "${SCREENSHOT_WAIT:-6}"
  frame=$(xwininfo -id "$window" -children | awk '/Parent window id:/ { print $4 }')
  case "$frame" in 0x*) ;; *) frame=$window ;; esac
  import -window "$frame" -strip "docs/$3"
  echo "screenshots: docs/$3"
}
shoot 900 700 lista.png
shoot 240 320 lista-piccola.png

# Stale data: a session of its own with the simulator as a process, whose feed is then silenced
# past the watchdog's first probe (15 s): the strip says how long nothing came, the prices grey.
kill "${pids[-1]}" 2>/dev/null || true
wait "${pids[-1]}" 2>/dev/null || true
sim="$(dirname "$program")/sim/lirnato-sim"
[ -x "$sim" ] || sim="$(dirname "$program")/lirnato-sim"
[ -x "$sim" ] || { echo "screenshots: no simulator beside $program" >&2; exit 1; }
"$sim" --ephemeral --extras 0 --rate 40 >"$work/sim.out" 2>"$work/sim.log" &
pids+=($!)
for _ in $(seq 100); do grep -q '"control"' "$work/sim.out" 2>/dev/null && break; sleep 0.1; done
port() { sed -n "s/.*\"$1\":\([0-9]*\).*/\1/p" "$work/sim.out" | head -n 1; }
access=$(port access)
data=$(port data)
control=$(port control)
[ -n "$control" ] || { echo "screenshots: the simulator did not start" >&2; cat "$work/sim.log" >&2; exit 1; }
exec 3<>"/dev/tcp/127.0.0.1/$access"
printf 'Bdemo:demo\r\n' >&3
IFS= read -r -t 5 reply <&3 || true
exec 3>&-
ticket=${reply#*] }
ticket=${ticket%$'\r'}
[ -n "$ticket" ] && [ "$ticket" != "$reply" ] || { echo "screenshots: no ticket from the simulator" >&2; exit 1; }
mkdir -p "$work/documents"
printf '%s\n' "$ticket" | "$program" --documents "$work/documents" --connect "127.0.0.1:$data" --ticket - >"$work/stale.log" 2>&1 &
pids+=($!)
find_window "$work/stale.log"
xdotool windowsize "$window" 900 700
sleep 5
exec 3<>"/dev/tcp/127.0.0.1/$control"
printf 'SILENT on\n' >&3
IFS= read -r -t 5 answer <&3 || true
exec 3>&-
SCREENSHOT_WAIT=20 shoot 900 700 dati-fermi.png

# The other views: the end-to-end tests that show them save their pictures when told where.
tests="$(dirname "$program")/tests/lirnato_qt_tests"
[ -x "$tests" ] || { echo "screenshots: no Qt tests at $tests" >&2; exit 1; }
LIRNATO_SCREENSHOT_DIR="$PWD/docs" QT_QPA_PLATFORM=offscreen "$tests" \
  --gtest_filter='EndToEndTest.MySecurities*:SearchEndToEnd*:WebPagesEndToEnd*:*ShellLookEndToEndTest*scuro' \
  >"$work/tests.log" 2>&1 ||
  { echo "screenshots: the end-to-end tests failed" >&2; cat "$work/tests.log" >&2; exit 1; }
echo "screenshots: docs/dettagli.png ricerca.png risultati.png grafico.png alert.png tema-scuro.png"
