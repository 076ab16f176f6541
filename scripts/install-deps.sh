#!/usr/bin/env bash
# Installs every Debian package the project builds, tests, fuzzes, benchmarks and packages with.
# Does nothing when they are all there already; needs root (or sudo) only when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools libqt6network6 libqt6opengl6-dev qt6-qpa-plugins
  libqt6dbus6 dbus-daemon
  qt6-translations-l10n
  libgl-dev libxkbcommon-dev
  libsodium-dev libsecret-1-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-dev clang-format
  zlib1g-dev
  fonts-dejavu-core
  tinyproxy-bin
  imagemagick xvfb x11-utils
  librsvg2-bin lintian desktop-file-utils appstream openbox xdotool
  adwaita-qt6
  locales
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The Italian locale, so that the tests can check the user's separators as a user here sees them.
if ! locale -a 2>/dev/null | grep -qix 'it_IT.utf8'; then
  echo "install-deps: generating the it_IT.UTF-8 locale" >&2
  "${sudo_cmd[@]}" localedef -i it_IT -c -f UTF-8 it_IT.UTF-8
fi
