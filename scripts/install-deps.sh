#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian machine (run as root or with sudo).
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache
    juce-modules-source
    libgtest-dev libgmock-dev libbenchmark-dev
    libfftw3-dev
    libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev
    fonts-dejavu-core locales xvfb
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

if [ "${#missing[@]}" -gt 0 ]; then
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The locale tests set a comma-decimal host locale; generate the two they use.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf8$' || ! locale -a 2>/dev/null | grep -qi '^fr_FR\.utf8$'; then
    $SUDO sed -i -E 's/^# *(de_DE\.UTF-8 UTF-8)/\1/; s/^# *(fr_FR\.UTF-8 UTF-8)/\1/' /etc/locale.gen
    $SUDO locale-gen >/dev/null
fi
