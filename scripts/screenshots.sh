#!/usr/bin/env bash
# Takes the README's pictures of the real program, driven as a person would with xdotool, on a
# private Xvfb screen with a window manager (openbox), with its demo files in a temporary folder,
# so that nothing of the user's (settings, keyring, documents, display) is touched:
#   docs/lista.png          the list with the current row's details beside it, 1280×760
#   docs/dettagli.png       the details in the list's place, a narrow window
#   docs/grafico.png        the chart page
#   docs/ricerca.png        the search dialog, docs/risultati.png its results
#   docs/alert.png          the alert dialog
#   docs/lista-piccola.png  the window at its smallest, 240×320
#   docs/tema-scuro.png     the same program under a dark desktop style (Adwaita-Dark)
#   docs/scala-2.png        at scale 2 (QT_SCALE_FACTOR=2), its top left quarter
#   docs/dati-fermi.png     stale prices: a session with the simulator as a process whose feed
#                           is then silenced past the watchdog's first probe
#
# Usage: scripts/screenshots.sh [path/to/lirnato]   (default: build/release/lirnato, built here)
set -euo pipefail
cd "$(dirname "$0")/.."

program=${1:-}
if [ -z "$program" ]; then
  bash scripts/install-deps.sh
  cmake --preset release >/dev/null
  cmake --build --preset release --target lirnato lirnato-sim >/dev/null
  program=build/release/lirnato
fi
[ -x "$program" ] || { echo "screenshots: no program at $program" >&2; exit 1; }

source scripts/lib/private-screen.sh
start_private_screen 2600x1700
use_private_home
mkdir -p docs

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

# The window with its window manager's frame as docs/$1, or the active dialog's with $2 = dialog.
shoot() {
  sleep "${SCREENSHOT_WAIT:-3}"
  local target=$window
  [ "${2:-}" = dialog ] && target=$(xdotool getactivewindow)
  frame=$(xwininfo -id "$target" -children | awk '/Parent window id:/ { print $4 }')
  case "$frame" in 0x*) ;; *) frame=$target ;; esac
  import -window "$frame" -strip "docs/$1"
  echo "screenshots: docs/$1"
}

place() {
  xdotool windowmove "$window" 40 40
  xdotool windowsize --sync "$window" "$1" "$2" 2>/dev/null || xdotool windowsize "$window" "$1" "$2"
}

# Opens the instrument menu of the list's first row (a click on it, below the menu bar and the
# header) and picks item $1.
row_menu() {
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove $((X + 60)) $((Y + 50)) click 1
  sleep 0.7
  for _ in $(seq "$1"); do xdotool key Down; done
  xdotool key Return
}

# A demo run: the program with its login confirmed, started with the given environment.
start_demo() {
  env "$@" "$program" --demo --auto-login >"$work/lirnato.log" 2>&1 &
  pids+=($!)
  find_window "$work/lirnato.log"
  sleep 4
}

stop_last() {
  kill "${pids[-1]}" 2>/dev/null || true
  wait "${pids[-1]}" 2>/dev/null || true
}

start_demo
place 1280 760
shoot lista.png
row_menu 4            # "Dettagli"
place 520 700
shoot dettagli.png
xdotool key Escape
place 1000 700
row_menu 1            # "Grafico"
SCREENSHOT_WAIT=5 shoot grafico.png
xdotool key ctrl+m
place 1000 700
sleep 1
xdotool key ctrl+f    # "Aggiungi titolo..."
sleep 1
xdotool type --delay 40 "BANCA"
shoot ricerca.png dialog
xdotool key Return
SCREENSHOT_WAIT=4 shoot risultati.png dialog
xdotool key Escape
sleep 1
row_menu 2            # "Imposta Alert..."
shoot alert.png dialog
xdotool key Escape
place 240 320
shoot lista-piccola.png
stop_last

if [ -e /usr/lib/x86_64-linux-gnu/qt6/plugins/styles/adwaita.so ] ||
   ls /usr/lib/*/qt6/plugins/styles/adwaita.so >/dev/null 2>&1; then
  start_demo QT_STYLE_OVERRIDE=Adwaita-Dark
  place 1280 760
  shoot tema-scuro.png
  stop_last
else
  echo "screenshots: no dark desktop style (adwaita-qt6): docs/tema-scuro.png left as it was" >&2
fi

start_demo QT_SCALE_FACTOR=2
place 2400 1500
shoot scala-2-intera.png
convert "docs/scala-2-intera.png" -crop 50%x50%+0+0 +repage "docs/scala-2.png"
rm -f docs/scala-2-intera.png
echo "screenshots: docs/scala-2.png (the top left quarter)"
stop_last

# Stale data: a session of its own with the simulator as a process, whose feed is then silenced
# past the watchdog's first probe (15 s): the status bar says how long nothing came, the prices
# grey.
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
place 1000 700
sleep 5
exec 3<>"/dev/tcp/127.0.0.1/$control"
printf 'SILENT on\n' >&3
IFS= read -r -t 5 answer <&3 || true
exec 3>&-
SCREENSHOT_WAIT=20 shoot dati-fermi.png
