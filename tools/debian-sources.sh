# Debian source packages for the libraries the engine's other targets are built from. Sourced by
# the dependency scripts (build-windows-deps.sh, ...), never run on its own.
#
#   debian_source_resolve NAME UPSTREAM [SUITE...]     -> prints the served version, e.g. 1.6.39-2+deb12u5
#   debian_source_unpack NAME VERSION DEST [SUITE...]  -> DEST holds the source, Debian's patches applied
#
# SUITEs default to bookworm and bookworm-updates; each set of suites has indexes of its own.
#
# Only the upstream version is pinned by a caller: the archive serves each suite's current
# revision alone, so the revision is asked for and recorded by whoever builds from it. apt runs
# with a configuration of its own under $DEBIAN_SOURCES_DIR (indexes, downloads): nothing is added
# to the machine's apt sources, and no root is needed.
#
# Settings: DEBIAN_SOURCES_DIR (required), DEBIAN_SOURCES_MIRROR (default: the machine's own
# Debian mirror), DEBIAN_SOURCES_MAX_AGE (seconds an index is trusted before it is fetched again;
# default one day), DEBIAN_SOURCES_LIST (a whole sources.list to use instead, for tests).

DEBIAN_SOURCES_SUITES_DEFAULT=(bookworm bookworm-updates)

_debsrc_log() { echo "[debian-sources] $*" >&2; }

# The machine's Debian mirror as its own apt sources name it, so that a local mirror or proxy
# serves the source packages too.
_debsrc_mirror() {
  if [[ -n ${DEBIAN_SOURCES_MIRROR:-} ]]; then echo "$DEBIAN_SOURCES_MIRROR"; return; fi
  local uri
  uri=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
    awk 'tolower($1) == "uris:" && $2 !~ /security/ { print $2; exit }')
  [[ -n $uri ]] || uri=$(awk '$1 == "deb" && $0 !~ /security/ { for (i = 2; i <= NF; i++)
    if ($i ~ /^[a-z]+:\/\//) { print $i; exit } }' /etc/apt/sources.list 2>/dev/null)
  echo "${uri:-http://deb.debian.org/debian}"
}

# Sets _debsrc_root and _debsrc_opts for the suites given.
_debsrc_apt_options() {
  local suites=("$@")
  [[ ${#suites[@]} -gt 0 ]] || suites=("${DEBIAN_SOURCES_SUITES_DEFAULT[@]}")
  _debsrc_suites=("${suites[@]}")
  local IFS=+
  _debsrc_root=$DEBIAN_SOURCES_DIR/apt/${suites[*]}
  local root=$_debsrc_root
  _debsrc_opts=(-o "Dir::Etc::SourceList=$root/sources.list" -o "Dir::Etc::SourceParts=$root/none"
    -o "Dir::State::Lists=$root/lists" -o "Dir::Cache=$root/cache"
    -o "Debug::NoLocking=1" -o "APT::Sandbox::User=$(id -un)")
}

# Writes the private sources list for the suites; fetches the indexes when they are missing, older
# than DEBIAN_SOURCES_MAX_AGE, or were fetched from another list.
_debsrc_update() {
  local root=$_debsrc_root list wanted
  mkdir -p "$root/lists/partial" "$root/cache/archives/partial" "$root/none"
  if [[ -n ${DEBIAN_SOURCES_LIST:-} ]]; then
    wanted=$(cat "$DEBIAN_SOURCES_LIST")
  else
    local mirror suite
    mirror=$(_debsrc_mirror)
    wanted=$(for suite in "${_debsrc_suites[@]}"; do
      echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $suite main"
    done)
  fi
  list=$root/sources.list
  local stamp=$root/lists/.fetched now age
  now=$(date +%s)
  age=$((now - $(stat -c %Y "$stamp" 2>/dev/null || echo 0)))
  if [[ ! -f $list || $(cat "$list") != "$wanted" || $age -ge ${DEBIAN_SOURCES_MAX_AGE:-86400} ]]; then
    printf '%s\n' "$wanted" >"$list"
    _debsrc_log "fetching the source indexes ($(printf '%s' "$wanted" | awk '{printf "%s%s", (NR > 1 ? ", " : ""), $NF == "main" ? $(NF-1) : $NF}'))"
    if apt-get "${_debsrc_opts[@]}" update -qq 2>"$root/update.log"; then
      touch "$stamp"
    elif [[ -f $stamp && $(cat "$root/fetched-list" 2>/dev/null) == "$wanted" ]]; then
      # Offline: the indexes fetched before still name what the cache was built from.
      _debsrc_log "could not reach the archive; using the indexes of $(date -d "@$(stat -c %Y "$stamp")" '+%F %R')"
    else
      cat "$root/update.log" >&2
      _debsrc_log "could not fetch the source indexes"
      return 1
    fi
    printf '%s\n' "$wanted" >"$root/fetched-list"
  fi
}

# One caller at a time works on the indexes and downloads (dependency scripts may run side by side).
_debsrc_locked() {
  (
    mkdir -p "$DEBIAN_SOURCES_DIR"
    exec 8>"$DEBIAN_SOURCES_DIR/.lock"
    flock 8
    "$@"
  )
}

debian_source_resolve() { _debsrc_locked _debsrc_resolve "$@"; }
debian_source_unpack() { _debsrc_locked _debsrc_unpack "$@"; }

# The newest served version of source package NAME whose upstream part is UPSTREAM.
_debsrc_resolve() {
  local name=$1 upstream=$2
  shift 2
  _debsrc_apt_options "$@"
  _debsrc_update || return 1
  local versions best=
  versions=$(apt-cache "${_debsrc_opts[@]}" showsrc "$name" 2>/dev/null |
    awk -v n="$name" '$1 == "Package:" { p = $2 } $1 == "Version:" && p == n { print $2 }')
  local v u
  for v in $versions; do
    u=${v#*:}
    u=${u%-*}
    [[ $u == "$upstream" ]] || continue
    if [[ -z $best ]] || dpkg --compare-versions "$v" gt "$best"; then best=$v; fi
  done
  if [[ -z $best ]]; then
    _debsrc_log "the archive serves no $name $upstream (served: ${versions:-none}); move the pinned upstream version to one it serves"
    return 1
  fi
  echo "$best"
}

# Downloads NAME=VERSION (kept under $DEBIAN_SOURCES_DIR/files) and unpacks it into DEST with its
# Debian part applied. dpkg-source checks every file against the .dsc, whose checksums apt checked
# against the signed index: a missing or changed Debian part fails here rather than building
# bare upstream sources.
_debsrc_unpack() {
  local name=$1 version=$2 dest=$3 files=$DEBIAN_SOURCES_DIR/files
  shift 3
  local dsc="$files/${name}_${version#*:}.dsc"
  _debsrc_apt_options "$@"
  mkdir -p "$files"
  if [[ ! -f $dsc ]] || ! _debsrc_dsc_complete "$dsc"; then
    _debsrc_update || return 1
    if ! (cd "$files" && apt-get "${_debsrc_opts[@]}" source --download-only -qq "$name=$version") \
      >"$files/fetch.log" 2>&1; then
      cat "$files/fetch.log" >&2
      _debsrc_log "could not fetch the source package $name $version"
      return 1
    fi
  fi
  if ! _debsrc_dsc_complete "$dsc"; then
    _debsrc_log "$name $version arrived without all its files (${dsc##*/} names them); not building it"
    return 1
  fi
  rm -rf "$dest"
  if ! dpkg-source --no-copy -x "$dsc" "$dest" >"$files/unpack.log" 2>&1; then
    cat "$files/unpack.log" >&2
    _debsrc_log "could not unpack $name $version"
    return 1
  fi
  _debsrc_patched "$dest" || {
    _debsrc_log "$name $version unpacked without its Debian patches"
    return 1
  }
}

# Every file the .dsc lists is beside it, and it lists a Debian part (unless the package is native).
_debsrc_dsc_complete() {
  local dsc=$1 dir file
  dir=$(dirname "$dsc")
  [[ -f $dsc ]] || return 1
  local listed
  listed=$(awk '/^Files:/ { on = 1; next } /^[^ ]/ { on = 0 } on && NF == 3 { print $3 }' "$dsc")
  [[ -n $listed ]] || return 1
  for file in $listed; do [[ -f $dir/$file ]] || return 1; done
  if grep -q '^Format: 3.0 (quilt)' "$dsc"; then
    grep -q '\.debian\.tar\.' <<<"$listed" || return 1
  fi
}

# A quilt-format source whose series names patches has them applied.
_debsrc_patched() {
  local dest=$1
  [[ -d $dest/debian ]] || return 1
  [[ -s $dest/debian/patches/series ]] || return 0
  [[ -f $dest/.pc/applied-patches ]]
}
