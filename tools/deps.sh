#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build and test Orvel: Debian packages only,
# through apt-get (with sudo when not root). Does nothing when everything is present.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    juce-modules-source juce-tools
    libasound2-dev libcurl4-gnutls-dev libfreetype-dev libx11-dev libxext-dev libxrandr-dev
    libxinerama-dev libxcursor-dev
    libgtest-dev libgmock-dev libbenchmark-dev libsodium-dev
    xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
