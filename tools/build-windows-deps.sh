#!/usr/bin/env bash
# Builds the Windows engine's libraries with MinGW-w64 from Debian's source packages, once per
# machine, into a cache outside the clone:
#   tools/build-windows-deps.sh [--list FILE] [NAME...]
# Each library lands in $NIMBREL_WINDOWS_CACHE/NAME-VERSION-KEY (by default
# /var/cache/nimbrel/windows as root, ~/.cache/nimbrel/windows otherwise), VERSION being the
# Debian version it was built from and KEY a hash of that version, its recipe below, the compiler
# and the libraries it builds on, so that a changed recipe or a new Debian revision builds again
# and an unchanged one is reused; the prefix's file debian-source names the source package. With
# --list, FILE receives one "NAME=PREFIX VERSION" line per library (what `make windows` reads). NAMEs
# default to every library. zlib comes built from Debian's libz-mingw-w64-dev package. (The machinery is tools/deps-cache.sh.)
set -euo pipefail

HOST=x86_64-w64-mingw32
if [[ $(id -u) -eq 0 ]]; then
  CACHE=${NIMBREL_WINDOWS_CACHE:-/var/cache/nimbrel/windows}
  sudo_cmd=()
else
  CACHE=${NIMBREL_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/nimbrel/windows}
  sudo_cmd=(sudo)
fi
JOBS=${JOBS:-$(nproc)}
here=$(cd "$(dirname "$0")" && pwd)

# Source packages: "PACKAGE UPSTREAM [SUITE...]". Only the upstream version is pinned; the
# archive serves each suite's current Debian revision alone, which is taken and recorded.
# OpenAL Soft comes from trixie: bookworm's is not served.
declare -A source=(
  [ogg]="libogg 1.3.5"
  [vorbis]="libvorbis 1.3.7"
  [png]="libpng1.6 1.6.39"
  [sdl]="libsdl1.2 1.2.15+dfsg2"
  [openal]="openal-soft 1.24.2 trixie"
  [ruby]="ruby3.1 3.1.2"
  [freetype]="freetype 2.12.1+dfsg"
)
# What each library is built against, besides the system's MinGW zlib.
declare -A needs=([vorbis]=ogg)
order=(ogg vorbis png sdl openal ruby freetype)


log() { echo "[windows-deps] $*" >&2; }

export CC=$HOST-gcc-posix CXX=$HOST-g++-posix
# Ruby installs its bundled gems through the build machine's RubyGems, which Debian points at
# /var/lib/gems: keep them in the prefix instead of in the machine's own gem folder.
export DEBIAN_DISABLE_RUBYGEMS_INTEGRATION=1
# pkg-config sees only Windows libraries, never the build machine's.
export PKG_CONFIG_LIBDIR=/usr/$HOST/lib/pkgconfig

# --- recipes: each runs in the unpacked source tree and installs into $1 -------------------

recipe_ogg() {
  ./configure --host=$HOST --prefix="$1" --disable-shared --enable-static
  make -j"$JOBS" -C src install
  make -j"$JOBS" -C include install
  make install-pkgconfigDATA
}

recipe_vorbis() {
  PKG_CONFIG_LIBDIR="${prefix[ogg]}/lib/pkgconfig" ./configure --host=$HOST --prefix="$1" --disable-shared --enable-static --disable-docs \
    --disable-examples --disable-oggtest --with-ogg="${prefix[ogg]}"
  make -j"$JOBS" -C lib install
  make -j"$JOBS" -C include install
  make install-pkgconfigDATA
}

recipe_png() {
  ./configure --host=$HOST --prefix="$1" --disable-shared --enable-static \
    --disable-tools
  make -j"$JOBS" install-libLTLIBRARIES install-pkgincludeHEADERS \
    install-nodist_pkgincludeHEADERS install-pkgconfigDATA
  make install-header-links install-library-links || true
}

recipe_sdl() {
  ./configure --host=$HOST --prefix="$1" --disable-static --enable-shared
  make -j"$JOBS"
  make install-hdrs install-lib install-bin
}

recipe_openal() {
  cmake -S . -B build -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_C_COMPILER=$CC \
    -DCMAKE_CXX_COMPILER=$CXX -DCMAKE_RC_COMPILER=$HOST-windres \
    -DCMAKE_FIND_ROOT_PATH=/usr/$HOST -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$1" -DALSOFT_UTILS=OFF -DALSOFT_EXAMPLES=OFF \
    -DALSOFT_TESTS=OFF -DALSOFT_INSTALL_CONFIG=OFF -DALSOFT_INSTALL_HRTF_DATA=OFF \
    -DALSOFT_INSTALL_AMBDEC_PRESETS=OFF -DALSOFT_INSTALL_EXAMPLES=OFF \
    -DALSOFT_INSTALL_UTILS=OFF
  cmake --build build -j"$JOBS"
  cmake --install build
}

# Ruby: the DLL, its import library and headers, the standard library and the extensions a game
# may use. No documentation, no JIT (its header alone takes minutes to make).
recipe_ruby() {
  local exts="bigdecimal,cgi/*,continuation,coverage,date,digest,digest/*,etc,fcntl,io/*"
  exts+=",json,json/*,monitor,objspace,pathname,racc/*,rbconfig/*,ripper,stringio,strscan,zlib"
  # Debian's patches touch configure.ac only in ways that do not matter here: keep the shipped
  # configure rather than needing autoconf.
  touch configure
  ./configure --host=$HOST --target=$HOST --prefix="$1" --enable-shared \
    --disable-install-doc --disable-install-static-library --disable-jit-support \
    --with-baseruby="$(command -v ruby)" --with-ext="$exts" optflags=-O2 debugflags=
  make -j"$JOBS"
  make install-nodoc
}

# FreeType for the kit's outline fonts: linked in, with the system's MinGW zlib (its own copy
# would clash with it at link time) and without the other optional libraries.
recipe_freetype() {
  cmake -S . -B build -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_C_COMPILER=$CC \
    -DCMAKE_RC_COMPILER=$HOST-windres -DCMAKE_FIND_ROOT_PATH=/usr/$HOST \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$1" -DBUILD_SHARED_LIBS=OFF \
    -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON \
    -DFT_DISABLE_BROTLI=ON
  cmake --build build -j"$JOBS"
  cmake --install build
}

# --- machinery --------------------------------------------------------------------------

install_packages() {
  local packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
    libz-mingw-w64-dev dpkg-dev cmake ruby make wine wine64 zip unzip xvfb xdotool libx11-dev icoutils)
  "$here/install-deps.sh" "${packages[@]}"
}

key_parts() { $CC --version | head -1; }

# Earlier versions of this script left a deb-src entry in the machine's apt sources: take it away.
old_list=/etc/apt/sources.list.d/nimbrel-deb-src.sources
if [[ -f $old_list ]] && grep -q '^Suites: bookworm trixie$' "$old_list"; then
  log "removing $old_list, which an earlier version of this script added"
  "${sudo_cmd[@]}" rm -f "$old_list"
fi

# shellcheck source=tools/deps-cache.sh
source "$here/deps-cache.sh"
deps_main "$@"
