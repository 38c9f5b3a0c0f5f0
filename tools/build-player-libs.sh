#!/usr/bin/env bash
# Builds the SDL 1.2 and OpenAL Soft that a Linux download ships, from Debian's source packages,
# once per machine, into a cache outside the clone:
#   tools/build-player-libs.sh [--list FILE]
# The system's own SDL and OpenAL Soft link the sound servers' libraries (ALSA, PulseAudio,
# sndio) and SDL's text-mode video (libcaca, S-Lang, ncursesw): a download carrying them does
# not start where one of those is missing. These builds need only the C and C++ runtime and X11:
# SDL without audio (the engine plays through OpenAL), without text-mode or console video;
# OpenAL Soft with its PipeWire, PulseAudio and ALSA back-ends loaded when the player's system
# has them, and OSS, which needs no library.
# Each lands in $NIMBREL_PLAYER_CACHE/NAME-VERSION-KEY (by default /var/cache/nimbrel/linux as
# root, ~/.cache/nimbrel/linux otherwise), KEY a hash of the Debian version, the recipe and the
# compiler, so that a changed recipe or a new Debian revision builds again. With --list, FILE
# receives one "NAME=PREFIX VERSION" line per library (what nimbrel-pack --linux reads).
set -euo pipefail

if [[ $(id -u) -eq 0 ]]; then
  CACHE=${NIMBREL_PLAYER_CACHE:-/var/cache/nimbrel/linux}
else
  CACHE=${NIMBREL_PLAYER_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/nimbrel/linux}
fi
JOBS=${JOBS:-$(nproc)}
here=$(cd "$(dirname "$0")" && pwd)

# Source packages: "PACKAGE UPSTREAM [SUITE...]"; OpenAL Soft comes from trixie, as for Windows
# (bookworm's is not served).
declare -A source=(
  [sdl]="libsdl1.2 1.2.15+dfsg2"
  [openal]="openal-soft 1.24.2 trixie"
)
order=(sdl openal)
declare -A needs=()

log() { echo "[player-libs] $*" >&2; }

# --- recipes: each runs in the unpacked source tree and installs into $1 -------------------

# X11 linked as Debian links it (its loaded-on-demand variant does not build with today's
# Xlib headers).
recipe_sdl() {
  ./configure --prefix="$1" --disable-static --enable-shared --disable-rpath --enable-sdl-dlopen \
    --disable-x11-shared --disable-audio --disable-cdrom --disable-nasm --disable-video-directfb \
    --disable-video-fbcon --disable-video-svga --disable-video-ggi --disable-video-aalib \
    --disable-video-caca --disable-video-dga --disable-esd --disable-pulseaudio --disable-alsa \
    --disable-arts --disable-nas --disable-oss --disable-diskaudio
  make -j"$JOBS"
  make install-lib
}

# The sound servers' back-ends are required, so that a build machine missing their headers
# fails here rather than making a silent download.
recipe_openal() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$1" \
    -DALSOFT_DLOPEN=ON -DALSOFT_REQUIRE_PIPEWIRE=ON -DALSOFT_REQUIRE_PULSEAUDIO=ON \
    -DALSOFT_REQUIRE_ALSA=ON -DALSOFT_BACKEND_SNDIO=OFF -DALSOFT_BACKEND_JACK=OFF \
    -DALSOFT_BACKEND_PORTAUDIO=OFF -DALSOFT_RTKIT=OFF -DALSOFT_UTILS=OFF -DALSOFT_EXAMPLES=OFF \
    -DALSOFT_TESTS=OFF -DALSOFT_INSTALL_CONFIG=OFF -DALSOFT_INSTALL_HRTF_DATA=OFF \
    -DALSOFT_INSTALL_AMBDEC_PRESETS=OFF -DALSOFT_INSTALL_EXAMPLES=OFF -DALSOFT_INSTALL_UTILS=OFF
  cmake --build build -j"$JOBS"
  cmake --install build
}

# --- machinery --------------------------------------------------------------------------

install_packages() {
  "$here/install-deps.sh" build-essential cmake dpkg-dev libx11-dev libxext-dev libgl-dev \
    libasound2-dev libpulse-dev libpipewire-0.3-dev
}

key_parts() { gcc --version | head -1; }

# shellcheck source=tools/deps-cache.sh
source "$here/deps-cache.sh"
deps_main "$@"
