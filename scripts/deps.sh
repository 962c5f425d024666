#!/usr/bin/env bash
# Installs what building, running and testing Zorvik needs on Debian 12 (run as root, or with sudo).
set -euo pipefail
PACKAGES=(
    build-essential cmake ninja-build pkg-config git clang-format-14
    qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools libqt6opengl6-dev
    qt6-svg-dev qt6-image-formats-plugins libgl1-mesa-dev libxkbcommon-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libv4l-dev v4l-utils
    libpython3.11 python3 python3-nacl
    xvfb xauth x11-utils imagemagick
    libxcb1-dev libxcb-xfixes0-dev
    openbox xcompmgr xdotool trayer
    shared-mime-info desktop-file-utils xdg-utils libfile-mimeinfo-perl libglib2.0-bin
    fonts-dejavu-core
    libopencv-dev
    libpipewire-0.3-dev pipewire wireplumber gstreamer1.0-pipewire gstreamer1.0-tools dbus
    xdg-desktop-portal
    mpv mpv-mpris sox libsox-fmt-base python3-dbus
    qt6-webengine-dev qt6-webengine-dev-tools libqt6webenginecore6-bin
)
missing=()
# npm may come with another Node.js installation; Debian's package only when there is none.
command -v npm >/dev/null || missing+=(npm)
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO=sudo
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The Flash component: the pinned Ruffle tarball (flash_player/ruffle.pin), fetched once with npm's
# own client and kept, checked, in the cache folder that CMake reads (ZORVIK_RUFFLE_TARBALL).
pin=$(dirname "$0")/../flash_player/ruffle.pin
version=$(awk '$1 == "version" {print $2}' "$pin")
sha256=$(awk '$1 == "sha256" {print $2}' "$pin")
cache=${XDG_CACHE_HOME:-${HOME:-/root}/.cache}/zorvik
tarball=$cache/ruffle-rs-ruffle-$version.tgz
if ! echo "$sha256  $tarball" | sha256sum --check --status 2>/dev/null; then
    mkdir -p "$cache"
    fetch=$(mktemp -d "$cache/fetch.XXXXXX")
    trap 'rm -rf "$fetch"' EXIT
    (cd "$fetch" && npm pack --silent "@ruffle-rs/ruffle@$version" >/dev/null)
    if ! echo "$sha256  $fetch/ruffle-rs-ruffle-$version.tgz" | sha256sum --check --status; then
        echo "deps.sh: the Ruffle $version tarball does not have the pinned SHA-256" >&2
        exit 1
    fi
    mv "$fetch/ruffle-rs-ruffle-$version.tgz" "$tarball"
fi
