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
)
missing=()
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
