#!/usr/bin/env bash
# Builds the browser engine's libraries with Debian's emscripten from Debian's source packages,
# once per machine, into a cache outside the clone:
#   tools/build-web-deps.sh [--list FILE] [NAME...]
# Each library lands in $NIMBREL_WEB_CACHE/NAME-VERSION-KEY (by default /var/cache/nimbrel/web
# as root, ~/.cache/nimbrel/web otherwise), VERSION being the Debian version it was built from
# and KEY a hash of that version, its recipe below, the compiler and the libraries it builds on;
# the prefix's file debian-source names the source package. With --list, FILE receives one
# "NAME=PREFIX VERSION" line per library (what `make web` reads, and prints). NAMEs default to
# every library.
set -euo pipefail

HOST=wasm32-unknown-emscripten
if [[ $(id -u) -eq 0 ]]; then
  CACHE=${NIMBREL_WEB_CACHE:-/var/cache/nimbrel/web}
  sudo_cmd=()
else
  CACHE=${NIMBREL_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/nimbrel/web}
  sudo_cmd=(sudo)
fi
JOBS=${JOBS:-$(nproc)}
here=$(cd "$(dirname "$0")" && pwd)

# Source packages: "PACKAGE UPSTREAM [SUITE...]". Only the upstream version is pinned; the
# archive serves each suite's current Debian revision alone, which is taken and recorded.
declare -A source=(
  [zlib]="zlib 1.2.13.dfsg"
  [ogg]="libogg 1.3.5"
  [vorbis]="libvorbis 1.3.7"
  [png]="libpng1.6 1.6.39"
  [freetype]="freetype 2.12.1+dfsg"
  [glu]="libglu 9.0.2"
  [ruby]="ruby3.1 3.1.2"
)
# What each library is built against.
declare -A needs=([vorbis]=ogg [png]=zlib [freetype]=zlib [ruby]=zlib)
order=(zlib ogg vorbis png freetype glu ruby)


log() { echo "[web-deps] $*" >&2; }

# emcc finds its JavaScript helpers in Debian's node modules, whichever node runs it.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
export EM_PKG_CONFIG_LIBDIR=/nonexistent
# The libraries' own config.sub predate the emscripten host: Debian's autotools-dev knows it.
fresh_config_sub() {
  local file
  while IFS= read -r file; do cp /usr/share/misc/config.sub "$file"; done < <(find . -name config.sub)
  while IFS= read -r file; do cp /usr/share/misc/config.guess "$file"; done < <(find . -name config.guess)
}

# --- recipes: each runs in the unpacked source tree and installs into $1 -------------------

recipe_zlib() {
  # zlib's own configure is no autoconf script: it takes the compiler from CC.
  CC=emcc AR=emar RANLIB=emranlib CFLAGS=-O2 ./configure --prefix="$1" --static
  emmake make -j"$JOBS" libz.a
  emmake make install-libs-only install-headers 2>/dev/null || {
    mkdir -p "$1/lib" "$1/include" "$1/lib/pkgconfig"
    cp libz.a "$1/lib/"; cp zlib.h zconf.h "$1/include/"; cp zlib.pc "$1/lib/pkgconfig/"
  }
}

recipe_ogg() {
  fresh_config_sub
  emconfigure ./configure --host=$HOST --prefix="$1" --disable-shared --enable-static CFLAGS=-O2
  emmake make -j"$JOBS" -C src install
  emmake make -j"$JOBS" -C include install
  make install-pkgconfigDATA
}

recipe_vorbis() {
  fresh_config_sub
  PKG_CONFIG_LIBDIR="${prefix[ogg]}/lib/pkgconfig" emconfigure ./configure --host=$HOST \
    --prefix="$1" --disable-shared --enable-static --disable-docs --disable-examples \
    --disable-oggtest --with-ogg="${prefix[ogg]}" CFLAGS=-O2
  emmake make -j"$JOBS" -C lib install
  emmake make -j"$JOBS" -C include install
  make install-pkgconfigDATA
}

recipe_png() {
  fresh_config_sub
  emconfigure ./configure --host=$HOST --prefix="$1" --disable-shared --enable-static \
    --disable-tools CPPFLAGS="-I${prefix[zlib]}/include" LDFLAGS="-L${prefix[zlib]}/lib" CFLAGS=-O2
  emmake make -j"$JOBS" install-libLTLIBRARIES install-pkgincludeHEADERS \
    install-nodist_pkgincludeHEADERS install-pkgconfigDATA
  make install-header-links install-library-links || true
}

# FreeType for the kit's outline fonts, with the zlib above (its own copy would clash with it at
# link time) and no optional library.
recipe_freetype() {
  fresh_config_sub
  emconfigure ./configure --host=$HOST --prefix="$1" --disable-shared --enable-static \
    --with-zlib=yes ZLIB_CFLAGS="-I${prefix[zlib]}/include" ZLIB_LIBS="-L${prefix[zlib]}/lib -lz" \
    --with-bzip2=no --with-png=no --with-harfbuzz=no --with-brotli=no CFLAGS=-O2
  emmake make -j"$JOBS"
  emmake make install
}

# SGI's GLU (quadrics, tessellator, NURBS) over emscripten's GL headers.
recipe_glu() {
  fresh_config_sub
  emconfigure ./configure --host=$HOST --prefix="$1" --disable-shared --enable-static \
    GL_CFLAGS=" " GL_LIBS=" " CFLAGS=-O2 CXXFLAGS=-O2
  emmake make -j"$JOBS"
  emmake make install
}

# Ruby: the static library, its headers, the standard library and the extensions a game may
# load, linked in (a browser loads no shared objects). Extensions stay few: each one is
# downloaded with every game.
RUBY_EXTS="bigdecimal,date,digest,digest/*,etc,json,json/*,monitor,pathname,stringio,strscan,zlib"
recipe_ruby() {
  # The interpreter's own stack check, which it leaves out for emscripten, made to guard the
  # browser's stack too, and run at every level of its C recursions over nested data.
  patch -p1 <"$here/patches/ruby-web-stack-check.patch"
  # Debian's patches touch configure.ac.
  autoreconf -fi >/dev/null 2>&1 || autoconf
  fresh_config_sub
  emconfigure ./configure --host=$HOST --prefix="$1" --disable-shared --enable-static \
    --with-static-linked-ext --disable-jit-support --disable-dln --without-gmp \
    --disable-rubygems --disable-install-doc --with-baseruby="$(command -v ruby)" \
    --with-ext="$RUBY_EXTS" --with-zlib-dir="${prefix[zlib]}" optflags=-O2 debugflags=
  emmake make -j"$JOBS"
  emmake make install-nodoc
  # The linked-in extensions and encodings with their initialisers (which take the place of
  # libruby's empty ones): what the engine links besides libruby.
  mkdir -p "$1/lib/ruby-ext"
  cp --parents ext/extinit.o enc/encinit.o enc/libenc.a enc/libtrans.a "$1/lib/ruby-ext/"
  find ext -name '*.a' -exec cp --parents {} "$1/lib/ruby-ext/" \;
  find "$1/lib/ruby-ext" -name '*.o' | sort >"$1/lib/ruby-ext/objects.txt"
  find "$1/lib/ruby-ext" -name '*.a' | sort >"$1/lib/ruby-ext/archives.txt"
}

# --- machinery --------------------------------------------------------------------------

install_packages() {
  "$here/install-deps.sh" emscripten autoconf automake libtool autotools-dev dpkg-dev patch ruby make \
    xz-utils fonts-dejavu-core
}

key_parts() {
  declare -f fresh_config_sub
  [[ $1 == ruby ]] && echo "$RUBY_EXTS" && cat "$here/patches/ruby-web-stack-check.patch"
  emcc --version | head -1
}

# shellcheck source=tools/deps-cache.sh
source "$here/deps-cache.sh"
deps_main "$@"
