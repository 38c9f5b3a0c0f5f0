#!/usr/bin/env bash
# tools/run-in-player-root.sh COMMAND [ARGS...]
# Runs COMMAND in a clean Debian 12 system that has only what a download expects of a player's
# machine (docs/shipping.md): a minimal Debian (debootstrap's minbase: glibc, libstdc++, zlib and
# the terminal library) with OpenGL and GLX (Mesa) and the X libraries, no sound server's
# library, no Ruby, nothing else. The system is made once per machine into a cache
# ($NIMBREL_PLAYER_ROOT_CACHE, by default /var/cache/nimbrel/player-root) and never changed
# by a run: each run sees it through a private mount namespace, with the machine's /tmp (where
# the download, the X server's socket and its authority file are), /dev and /proc.
# The environment is emptied but for the display, the video driver, OpenAL Soft's settings, the
# sanitizers' options (a sanitizer build's download) and the NIMBREL_ variables. Making the system needs root (or sudo); a run needs root or
# unprivileged user namespaces.
set -euo pipefail
if [[ $# -lt 1 ]]; then
  echo "usage: $0 COMMAND [ARGS...]" >&2
  exit 2
fi
CACHE=${NIMBREL_PLAYER_ROOT_CACHE:-/var/cache/nimbrel/player-root}
# What the guide names beyond the minimal system: OpenGL and GLX with a driver, the X libraries.
PACKAGES=libgl1,libopengl0,libgl1-mesa-dri,libx11-6,libxext6
SUITE=bookworm
key=$(echo "$SUITE minbase $PACKAGES" | sha256sum | cut -c1-12)
root=$CACHE/$SUITE-$key

log() { echo "[player-root] $*" >&2; }

make_root() {
  local sudo_cmd=() mirror
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  command -v debootstrap >/dev/null || "$(dirname "$0")/install-deps.sh" debootstrap
  mirror=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
    awk 'tolower($1) == "uris:" && $2 !~ /security/ { print $2; exit }')
  "${sudo_cmd[@]}" mkdir -p "$CACHE"
  exec 9>"$root.lock"
  flock 9
  if [[ ! -f $root/.complete ]]; then
    log "making a clean $SUITE system with $PACKAGES in $root"
    "${sudo_cmd[@]}" rm -rf "$root.work"
    "${sudo_cmd[@]}" debootstrap --variant=minbase --include="$PACKAGES" "$SUITE" "$root.work" \
      "${mirror:-http://deb.debian.org/debian}" >"$CACHE/debootstrap.log" 2>&1 ||
      { tail -n 20 "$CACHE/debootstrap.log" >&2; exit 1; }
    "${sudo_cmd[@]}" rm -rf "$root.work/var/cache/apt/archives"/*.deb "$root"
    "${sudo_cmd[@]}" mv "$root.work" "$root"
    "${sudo_cmd[@]}" touch "$root/.complete"
  fi
  exec 9>&-
}

if [[ -z ${NIMBREL_IN_PLAYER_ROOT:-} ]]; then
  [[ -f $root/.complete ]] || make_root
  export NIMBREL_IN_PLAYER_ROOT=$root
  if [[ $(id -u) -eq 0 ]]; then
    exec unshare --mount --propagation private "$0" "$@"
  fi
  exec unshare --mount --propagation private --map-root-user "$0" "$@"
fi

root=$NIMBREL_IN_PLAYER_ROOT
for dir in tmp dev proc; do mount --rbind "/$dir" "$root/$dir"; done
env=(HOME=/tmp PATH=/usr/bin:/bin LANG=C.UTF-8)
while IFS='=' read -r name _; do
  case $name in
    DISPLAY | XAUTHORITY | SDL_VIDEODRIVER | GALLIUM_NOOP | LIBGL_ALWAYS_SOFTWARE | ALSOFT_* | NIMBREL_* | \
      ASAN_OPTIONS | LSAN_OPTIONS | UBSAN_OPTIONS)
      [[ $name == NIMBREL_IN_PLAYER_ROOT ]] || env+=("$name=${!name}") ;;
  esac
done < <(env)
exec chroot "$root" /usr/bin/env -i "${env[@]}" "$@"
