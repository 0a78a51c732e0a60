#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12, when missing.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config git clang-format clang-tidy ccache
  qt6-base-dev qt6-serialport-dev libqt6test6
  libxcb1-dev libxcb-xtest0-dev libxcb-keysyms1-dev libx11-dev
  libcanberra-dev sound-theme-freedesktop xdg-utils
  libgtest-dev libgmock-dev libbenchmark-dev libbelcard-dev
  xvfb xdotool wmctrl x11-utils openbox trayer socat python3 hyperfine
  libcups2-dev cups printer-driver-cups-pdf poppler-utils
  radicale xandikos openssl
  qtkeychain-qt6-dev gnome-keyring dbus-daemon dbus-x11 libsecret-tools
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
$sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
