#!/usr/bin/env bash
# tools/run-as-player.sh DOWNLOAD COMMAND [ARGS...]
# Runs COMMAND as on a player's machine without Ruby or the engine's libraries: in a private
# mount namespace where Ruby's library folders, its gems and programs, libruby, SDL 1.2, OpenAL,
# libpng, vorbisfile, libogg and every other library the download DOWNLOAD bundles (its lib/)
# are absent from the system (files read as empty, folders are empty). The C library, OpenGL,
# the X libraries and the sound servers' libraries stay, as on a player's desktop.
# Needs root or unprivileged user namespaces (unshare).
set -euo pipefail
if [[ $# -lt 2 ]]; then
  echo "usage: $0 DOWNLOAD COMMAND [ARGS...]" >&2
  exit 2
fi
if [[ -z "${NIMBREL_AS_PLAYER:-}" ]]; then
  export NIMBREL_AS_PLAYER=1
  if [[ $(id -u) -eq 0 ]]; then
    exec unshare --mount --propagation private "$0" "$@"
  fi
  exec unshare --mount --propagation private --map-root-user "$0" "$@"
fi
unset NIMBREL_AS_PLAYER
download=$1
shift
multiarch=$(gcc -print-multiarch 2>/dev/null || echo x86_64-linux-gnu)

hidden_files=()
# A file: whatever a symbolic link names gets hidden, and each real file once.
hide_file() {
  local real
  real=$(readlink -f "$1") || return 0
  [[ -f $real ]] || return 0
  local seen
  for seen in "${hidden_files[@]}"; do [[ $seen == "$real" ]] && return 0; done
  hidden_files+=("$real")
  mount --bind /dev/null "$real"
}

for dir in /usr/lib/ruby "/usr/lib/$multiarch/ruby" /usr/local/lib/site_ruby "/usr/local/lib/$multiarch/site_ruby" \
           /var/lib/gems /usr/share/rubygems-integration; do
  [[ -d $dir ]] && mount -t tmpfs -o ro,mode=755 none "$dir"
done
shopt -s nullglob
libraries=()
for lib in "$download"/lib/*.so*; do libraries+=("$(basename "$lib")"); done
for name in libruby-3.1.so libSDL-1.2.so libopenal.so libpng16.so libvorbisfile.so libvorbis.so libogg.so \
            "${libraries[@]}"; do
  for file in /usr/lib/"$multiarch"/"$name"* /lib/"$multiarch"/"$name"*; do hide_file "$file"; done
done
for program in /usr/bin/ruby* /usr/bin/gem* /usr/bin/irb* /usr/bin/erb*; do hide_file "$program"; done
exec "$@"
