#!/bin/sh
# Installs what building and testing need on Debian 12: the packages below and the pages' npm
# modules. Safe to run again; it only installs what is missing.
set -eu
cd "$(dirname "$0")/.."

build_packages="build-essential cmake pkg-config git libgtk-3-dev libwebkit2gtk-4.1-dev
  libsoup-3.0-dev libsecret-1-dev libsodium-dev libcurl4-openssl-dev nlohmann-json3-dev libasio-dev
  libbrotli-dev fonts-dejavu-core ca-certificates"
test_packages="googletest libgtest-dev clang libclang-rt-14-dev xvfb xauth x11-utils x11-xserver-utils openbox xdotool
  imagemagick imagemagick-6.q16 xclip strace dbus dbus-daemon libglib2.0-bin gnome-keyring libsecret-tools
  minisign openssl dpkg-dev python3 iproute2 util-linux
  python3-cryptography python3-gi gir1.2-atspi-2.0 at-spi2-core"

packages=$build_packages
[ "${1:-}" = "--with-tests" ] && packages="$packages $test_packages"
command -v node >/dev/null 2>&1 || packages="$packages nodejs npm"

missing=""
for package in $packages; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing="$missing $package"
done
if [ -n "$missing" ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
fi

(cd web && npm ci --no-audit --no-fund --loglevel=error)
