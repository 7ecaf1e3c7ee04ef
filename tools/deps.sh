#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build and test Orvel: Debian packages through
# apt-get (with sudo when not root), and the Poppins interface fonts from their npm package into
# .deps/fonts (ignored by git). Does nothing when everything is present.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

packages=(
    cmake ninja-build g++ pkg-config
    juce-modules-source juce-tools
    libasound2-dev libcurl4-gnutls-dev libfreetype-dev libx11-dev libxext-dev libxrandr-dev
    libxinerama-dev libxcursor-dev
    libgtest-dev libgmock-dev libbenchmark-dev libsodium-dev libexpat1-dev libxtst-dev libxfixes-dev zlib1g-dev
    xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
command -v npm >/dev/null || missing+=(npm)

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Poppins Medium and Regular (SIL Open Font License, kept beside them as OFL.txt), checked
# against the hashes of the pinned release.
fonts="$root/.deps/fonts"
font_package="@expo-google-fonts/poppins@0.4.1"
font_hashes="8d909883de81344e0fbcfef30e931872e92d9aeecdf85b6dcf6e0b28c078e98e  Poppins-Medium.ttf
707fdc5c8bab57a90061c6a8ed7b70d5ffb82fc810e994e79f90bace890c255a  Poppins-Regular.ttf"

if ! (cd "$fonts" 2>/dev/null && sha256sum --check --status <<<"$font_hashes") || [ ! -f "$fonts/OFL.txt" ]; then
    echo "Fetching the Poppins fonts ($font_package)"
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    (cd "$work" && npm pack --silent "$font_package" >/dev/null)
    tar -xzf "$work"/expo-google-fonts-poppins-*.tgz -C "$work"
    mkdir -p "$fonts"
    cp "$work/package/500Medium/Poppins_500Medium.ttf" "$fonts/Poppins-Medium.ttf"
    cp "$work/package/400Regular/Poppins_400Regular.ttf" "$fonts/Poppins-Regular.ttf"
    cp "$work/package/LICENSE_FONT" "$fonts/OFL.txt"
    if ! (cd "$fonts" && sha256sum --check --status <<<"$font_hashes"); then
        echo "The fetched Poppins fonts do not match the pinned release; removed them." >&2
        rm -f "$fonts"/Poppins-*.ttf
        exit 1
    fi
fi
