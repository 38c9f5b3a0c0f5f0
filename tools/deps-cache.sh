# What the dependency scripts share (build-windows-deps.sh, build-web-deps.sh,
# build-player-libs.sh): each library built once per machine from its Debian source package into
# a cache, and found there again. Sourced by a script that has defined
#   here              the tools folder;           CACHE   the cache folder;   log MESSAGE...
#   source[NAME]      "PACKAGE UPSTREAM [SUITE...]" (only the upstream version is pinned);
#   order             every NAME, in build order;  needs[NAME]  the NAMEs it is built against;
#   recipe_NAME DEST  builds in the unpacked source tree and installs into DEST;
#   key_parts NAME    what else a build depends on (the compiler's version, settings);
#   install_packages  the Debian packages the recipes need;
# and then calls deps_main "$@":
#   deps_main [--list FILE] [NAME...]
# builds each NAME (by default every one) and what it needs into $CACHE/NAME-VERSION-KEY,
# VERSION being the Debian version the archive serves and KEY a hash of that version, the recipe,
# key_parts and the prefixes it builds on, so that a changed recipe or a new Debian revision
# builds again and an unchanged one is reused; the prefix's file debian-source names the source
# package. With --list, FILE receives one "NAME=PREFIX VERSION" line per library.

# shellcheck source=tools/debian-sources.sh
source "$here/debian-sources.sh"
export DEBIAN_SOURCES_DIR=$CACHE/debian-sources
declare -A prefix=() version=()

# version[NAME]: the Debian version the archive serves for the pinned upstream one.
resolve_version() {
  local name=$1 parts
  read -ra parts <<<"${source[$name]}"
  version[$name]=$(debian_source_resolve "${parts[0]}" "${parts[1]}" "${parts[@]:2}") || exit 1
}

key_of() {
  local name=$1 dep
  {
    echo "${source[$name]%% *} ${version[$name]}"
    declare -f "recipe_$name"
    key_parts "$name"
    for dep in ${needs[$name]:-}; do echo "${prefix[$dep]}"; done
  } | sha256sum | cut -c1-12
}

build_one() {
  local name=$1 key dest package=${source[$1]%% *}
  resolve_version "$name"
  key=$(key_of "$name")
  dest="$CACHE/$name-$(echo "${version[$name]}" | tr ':+~' '___')-$key"
  prefix[$name]=$dest
  [[ -f $dest/.complete ]] && return
  mkdir -p "$CACHE"
  exec 9>"$dest.lock"
  flock 9
  if [[ ! -f $dest/.complete ]]; then
    local work started parts
    read -ra parts <<<"${source[$name]}"
    work=$(mktemp -d "$CACHE/work.XXXXXX")
    started=$(date +%s)
    log "building $name from Debian's $package ${version[$name]} into $dest"
    rm -rf "$dest"
    debian_source_unpack "$package" "${version[$name]}" "$work/src" "${parts[@]:2}" ||
      { rm -rf "$work"; exit 1; }
    local status=0
    # Started apart and waited for: inside a condition `set -e` would not stop a failed recipe.
    (cd "$work/src" && "recipe_$name" "$dest") >"$work/build.log" 2>&1 &
    wait $! || status=$?
    if [[ $status -ne 0 ]]; then
      tail -n 40 "$work/build.log" >&2
      log "$name failed; its tree and build.log are in $work"
      exit 1
    fi
    echo "$package ${version[$name]}" >"$dest/debian-source"
    touch "$dest/.complete"
    rm -rf "$work"
    log "built $name in $(($(date +%s) - started)) s"
  fi
  exec 9>&-
}

deps_main() {
  local list_file= name w
  if [[ ${1:-} == --list ]]; then list_file=$2; shift 2; fi
  local wanted=("$@")
  [[ ${#wanted[@]} -gt 0 ]] || wanted=("${order[@]}")
  install_packages
  for name in "${order[@]}"; do
    for w in "${wanted[@]}"; do
      if [[ $w == "$name" || " ${needs[$w]:-} " == *" $name "* ]]; then build_one "$name"; break; fi
    done
  done
  for name in "${order[@]}"; do
    [[ -n ${prefix[$name]:-} ]] && log "$name: Debian's ${source[$name]%% *} ${version[$name]}"
  done
  if [[ -n $list_file ]]; then
    mkdir -p "$(dirname "$list_file")"
    for name in "${order[@]}"; do
      [[ -n ${prefix[$name]:-} ]] && echo "$name=${prefix[$name]} ${version[$name]}"
    done >"$list_file"
  fi
  return 0
}
