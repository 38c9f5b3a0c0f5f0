#!/usr/bin/env bash
# Installs the Debian packages the engine and its tests need (or the packages named as
# arguments); does nothing when all are present.
set -euo pipefail
packages=("$@")
[[ $# -gt 0 ]] || packages=(
  build-essential binutils cmake pkg-config mount
  ruby ruby-dev
  libsdl1.2-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri
  libopenal-dev libpng-dev libvorbis-dev libfreetype-dev fonts-dejavu-core
  libgtest-dev
  xvfb xauth xdotool x11-utils
  sox vorbis-tools imagemagick pulseaudio pulseaudio-utils debootstrap
  clang libclang-rt-14-dev libosmesa6-dev
)
missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0
echo "Installing missing packages: ${missing[*]}"
sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 update -qq
"${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
