#!/usr/bin/env bash
# Runs the README's two commands as a fresh Debian 12 machine would: in a clean root made with
# debootstrap from Debian's archive, holding what such a machine comes with (a compiler, CMake,
# GoogleTest, git), on a fresh clone of this repository's HEAD, with nothing cached (no Windows
# libraries, no apt lists, no builds) and with two processors (`nproc` answers 2).
#
#   tools/fresh-machine-test.sh [--cpus LIST] [--dir DIR] [--keep] [--no-run] [-- MAKE TARGETS]
#
#   --cpus LIST   processors to run on (taskset's list), by default the first two
#   --dir DIR     where the root is made (by default a new folder under /var/tmp); it must not exist
#   --keep        leave the root in place afterwards (to look at its builds and logs)
#   --no-run      skip `make run`
#   MAKE TARGETS  what to run instead of `make test` (say `-- test-plain`)
#
# Needs root (debootstrap, chroot, mounts). Every line the commands print goes to DIR.log with
# the time of day; the times of the phases and of the whole run are printed at the end.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(git -C "$here/.." rev-parse --show-toplevel)
commit=$(git -C "$repo" rev-parse HEAD)

cpus=
dir=
keep=0
run_example=1
targets=(test)
while [[ $# -gt 0 ]]; do
  case $1 in
    --cpus) cpus=$2; shift 2 ;;
    --dir) dir=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    --no-run) run_example=0; shift ;;
    --) shift; targets=("$@"); break ;;
    *) echo "usage: $0 [--cpus LIST] [--dir DIR] [--keep] [--no-run] [-- MAKE TARGETS]" >&2; exit 2 ;;
  esac
done
[[ $(id -u) -eq 0 ]] || { echo "$0: needs root (debootstrap, chroot, mounts)" >&2; exit 1; }
if [[ -z $cpus ]]; then
  # The first two processors this process may run on.
  allowed=()
  for range in $(taskset -pc $$ | sed 's/.*: //' | tr ',' ' '); do
    allowed+=($(seq "${range%-*}" "${range#*-}"))
  done
  [[ ${#allowed[@]} -ge 2 ]] || { echo "$0: fewer than two processors to run on" >&2; exit 1; }
  cpus="${allowed[0]},${allowed[1]}"
fi
[[ -n $dir ]] || dir=$(mktemp -u /var/tmp/nimbrel-fresh-XXXXXX)
[[ ! -e $dir ]] || { echo "$0: $dir exists" >&2; exit 1; }
log=$dir.log
mirror=http://deb.debian.org/debian

"$here/install-deps.sh" debootstrap

mounted=()
cleanup() {
  local status=$?
  # Whatever the run left going inside the root (a Wine server, an X server) ends with it.
  local pid
  for pid in $(ls /proc | grep -E '^[0-9]+$'); do
    [[ $(readlink "/proc/$pid/root" 2>/dev/null) == "$dir" ]] && kill -KILL "$pid" 2>/dev/null || true
  done
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" || true
  done
  if [[ $keep -eq 0 && -d $dir ]]; then
    rm -rf --one-file-system "$dir"
  elif [[ -d $dir ]]; then
    echo "The root is kept in $dir"
  fi
  exit $status
}
trap cleanup EXIT
trap 'exit 130' INT TERM

stamp() { while IFS= read -r line; do printf '%(%H:%M:%S)T %s\n' -1 "$line"; done; }
say() { echo "[fresh-machine] $*" | stamp | tee -a "$log"; }

: >"$log"
started=$(date +%s)
say "making a Debian 12 root in $dir (log: $log)"
debootstrap --variant=minbase bookworm "$dir" "$mirror" >>"$log" 2>&1
# The archive's three suites, as a Debian 12 installation lists them.
rm -f "$dir/etc/apt/sources.list"
cat >"$dir/etc/apt/sources.list.d/debian.sources" <<EOF
Types: deb
URIs: $mirror
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
cp /etc/resolv.conf "$dir/etc/resolv.conf"

mount_in() {  # mount_in TARGET MOUNT-ARGS...
  local target=$dir${1%/}
  shift
  mkdir -p "$target"
  mount "$@" "$target"
  mounted+=("$target")
}
# The root is a mount point of its own, as / is on a machine: tools that make a private mount
# namespace (the download test's unshare) change the propagation of /, which needs one.
mount_in / --bind "$dir"
mount --make-private "$dir"
mount_in /proc -t proc proc
mount_in /sys -t sysfs sysfs
mount_in /dev --bind /dev
mount_in /dev/pts -t devpts -o newinstance,ptmxmode=0666 devpts
mount_in /dev/shm -t tmpfs -o mode=1777 tmpfs

# X servers of this machine are reached through abstract sockets, which a chroot does not
# separate: their display numbers (and every low one) are marked taken in the root's /tmp, so
# that the root's own servers choose numbers nobody here uses. A lock naming process 1, which
# is always alive, is one that X servers respect too.
chmod 1777 "$dir/tmp"
mkdir -p "$dir/tmp/.X11-unix"
chmod 1777 "$dir/tmp/.X11-unix"
for n in $(seq 0 999); do printf '%10d\n' 1 >"$dir/tmp/.X$n-lock"; done

inside() {  # inside COMMAND: runs COMMAND (a bash script) in the root, on the chosen processors
  chroot "$dir" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    taskset -c "$cpus" bash -c "$1"
}

# What a new machine of CI's kind comes with, as Debian's packages.
say "installing what a new machine has: compiler, CMake, GoogleTest, git"
inside 'export DEBIAN_FRONTEND=noninteractive; apt-get update -qq &&
  apt-get install -y -qq --no-install-recommends build-essential cmake libgtest-dev libgmock-dev \
    libbenchmark-dev git ca-certificates && apt-get clean && rm -rf /var/lib/apt/lists/*' \
  >>"$log" 2>&1
made=$(date +%s)
say "root ready in $((made - started)) s"

git clone -q --no-hardlinks "$repo" "$dir/root/nimbrel"
git -C "$dir/root/nimbrel" checkout -q --detach "$commit"
say "fresh clone of $commit; nproc in the root: $(inside nproc)"

touch "$dir/.before-make"
status=0
phase() {  # phase NAME COMMAND
  local name=$1 begun
  begun=$(date +%s)
  say "begin $name"
  if inside "cd /root/nimbrel && $2" 2>&1 | stamp >>"$log"; then
    say "end $name: passed in $(($(date +%s) - begun)) s"
  else
    say "end $name: FAILED in $(($(date +%s) - begun)) s"
    status=1
  fi
}
[[ $run_example -eq 1 ]] && phase "make run" "make run"
[[ $status -eq 0 ]] && phase "make ${targets[*]}" "make ${targets[*]}"

# What the commands left outside the clone and the Windows libraries' cache that no Debian
# package installed (files of packages and apt's, dpkg's and the logs' own folders aside).
say "files made outside the clone, the cache, /tmp and Debian's packages:"
inside 'find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /tmp -o -path /root/nimbrel \
    -o -path /var/cache/nimbrel -o -path /var/lib/dpkg -o -path /var/lib/apt -o -path /var/cache/apt \
    -o -path /var/cache/debconf -o -path /var/log \) -prune -o ! -type d -newer /.before-make -print |
  sort >/tmp/made; cat /var/lib/dpkg/info/*.list | sort -u >/tmp/owned; comm -23 /tmp/made /tmp/owned' |
  tee -a "$log"
say "left in /tmp: $(inside 'find /tmp -mindepth 1 -maxdepth 1 ! -name ".X*" ! -name made ! -name owned | wc -l') entries"

# The phases as the run's own messages mark them.
say "phases (first line of each, from $log):"
grep -aE '\[fresh-machine\] (begin|end)|Installing missing packages|=== |\[windows-deps\] built|Wine prefix ready|Windows tests took|tests passed|Total Test time|: (passed|FAILED) in' \
  "$log" | cut -c1-160 || true
say "whole run: $(($(date +%s) - made)) s after the root was ready ($(($(date +%s) - started)) s in all)"
if [[ $status -eq 0 ]]; then say "PASSED"; else say "FAILED (see $log)"; fi
exit $status
