#!/usr/bin/env bash
# Takes the README's pictures of the real program: `lirnato --demo --auto-login` in a window of
# its own on a private Xvfb screen, with its demo files in a temporary folder, so that nothing of
# the user's (settings, keyring, documents, display) is touched. Writes docs/lista.png; the
# end-to-end tests then bring up the details view, the search and a web page in the real windows
# against the simulator and leave docs/dettagli.png, ricerca.png, risultati.png, grafico.png and
# alert.png.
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

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# A display number nobody uses: the first without a lock file.
display=99
while [ -e "/tmp/.X${display}-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 480x400x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done

mkdir -p "$work/data" "$work/config" "$work/runtime" docs
chmod 700 "$work/runtime"
DISPLAY=":$display" QT_QPA_PLATFORM=xcb LC_ALL=it_IT.UTF-8 XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" \
  XDG_RUNTIME_DIR="$work/runtime" HOME="$work" DBUS_SESSION_BUS_ADDRESS=disabled: \
  "$program" --demo --auto-login >"$work/lirnato.log" 2>&1 &
pids+=($!)

# The program's top-level window, once it is mapped.
window=
for _ in $(seq 100); do
  window=$(DISPLAY=":$display" xwininfo -root -children 2>/dev/null |
    awk '/"Lirnato"/ && /240x320/ { print $1; exit }') || true
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "screenshots: the window did not appear" >&2; cat "$work/lirnato.log" >&2; exit 1; }

# The login, the first table and a few price changes with their flashes.
sleep "${SCREENSHOT_WAIT:-6}"
DISPLAY=":$display" import -window "$window" -strip docs/lista.png
echo "screenshots: docs/lista.png"

# The other views: the end-to-end tests that show them save their pictures when told where.
tests="$(dirname "$program")/tests/lirnato_qt_tests"
[ -x "$tests" ] || { echo "screenshots: no Qt tests at $tests" >&2; exit 1; }
LIRNATO_SCREENSHOT_DIR="$PWD/docs" LC_ALL=it_IT.UTF-8 QT_QPA_PLATFORM=offscreen \
  XDG_RUNTIME_DIR="$work/runtime" "$tests" \
  --gtest_filter='EndToEndTest.MySecurities*:SearchEndToEnd*:WebPagesEndToEnd*' >"$work/tests.log" 2>&1 ||
  { echo "screenshots: the end-to-end tests failed" >&2; cat "$work/tests.log" >&2; exit 1; }
echo "screenshots: docs/dettagli.png ricerca.png risultati.png grafico.png alert.png"
