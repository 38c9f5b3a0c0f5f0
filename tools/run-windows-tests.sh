#!/usr/bin/env bash
# Runs engine tests against the Windows engine under Wine, in a Wine prefix of this run's own:
#   tools/run-windows-tests.sh WINDOWS_BUILD LINUX_BUILD [TEST_NAME...]
# The Linux build gives nimbrel-pack and the Linux engine the Windows results are compared with.
# TEST_NAMEs (file names without .rb, from tests/integration or tests/windows) narrow the run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
if [[ -z "${NIMBREL_UNDER_XVFB:-}" ]]; then
  export NIMBREL_UNDER_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$0" "$@"
fi
windows_build=$1 linux_build=$2
shift 2
# The engine tests that need nothing Linux-only, and the Windows engine's own tests.
tests=("$@")
[[ ${#tests[@]} -gt 0 ]] || tests=(
  windows_engine_test windows_download_test
  startup_test archive_mode_test image_load_test image_capture_test
  music_wave_test al_wave_test glu_test events_test kit_error_screen_test kit_save_folder_test
)

prefix=$(mktemp -d /tmp/nimbrel-wine-XXXXXX)
prefixes=$(mktemp -d /tmp/nimbrel-wine-tests-XXXXXX)
logs=$(mktemp -d /tmp/nimbrel-windows-tests-XXXXXX)
export WINEPREFIX=$prefix WINEDEBUG=-all
cleanup() {
  local own
  for own in "$prefix" "$prefixes"/*; do
    [[ -d $own ]] && WINEPREFIX=$own wineserver -k >/dev/null 2>&1 || true
  done
  rm -rf "$prefix" "$prefixes" "$logs"
}
trap cleanup EXIT
started=$(date +%s)
# No menu builder, for every Wine program of the run: Wine's desktop starts it with each new Wine
# server, and it writes menu entries into the user's ~/.config and ~/.local.
export WINEDLLOVERRIDES='winemenubuilder.exe=d'
# The prefix's first start (about 15 s) happens here, not inside a test's time limit. No Mono
# or Gecko: Wine would otherwise offer to download them in a dialog nobody can answer.
WINEDLLOVERRIDES="mscoree=;mshtml=;$WINEDLLOVERRIDES" wine wineboot --init >/dev/null 2>&1
wineserver -w
echo "Wine prefix ready in $(($(date +%s) - started)) s"

export NIMBREL_BIN=$root/$windows_build/nimbrel.exe NIMBREL_LINUX_BIN=$root/$linux_build/nimbrel
export NIMBREL_PACK=$root/$linux_build/nimbrel-pack NIMBREL_SOURCE_DIR=$root
export NIMBREL_BUILD_DIR=$root/$linux_build NIMBREL_TESTDATA=$root/tests/data
export NIMBREL_WINDOWS_BUILD=$root/$windows_build
export SDL_VIDEODRIVER=x11 ALSOFT_DRIVERS=null
# Mesa's compiled shaders in the build folder, not in the user's ~/.cache.
export MESA_SHADER_CACHE_DIR=$(cd "$windows_build" && pwd)/mesa-shader-cache

run_one() {
  local name=$1 file
  for file in "tests/windows/$name.rb" "tests/integration/$name.rb" ""; do
    [[ -z $file || -f $file ]] && break
  done
  [[ -n $file ]] || { echo "no test $name" >"$logs/$name.log"; return 1; }
  local begun=$(date +%s) status=0
  # A copy of the prefix for each test: its own Wine server, so that the window another test
  # brings to the foreground does not take the keys this test sends its own.
  local own=$prefixes/$name
  cp -a "$prefix" "$own"
  WINEPREFIX=$own timeout 900 ruby -Itests/support "$file" >"$logs/$name.log" 2>&1 || status=$?
  WINEPREFIX=$own wineserver -k >/dev/null 2>&1 || true
  rm -rf "$own"
  echo "$name: $([[ $status -eq 0 ]] && echo passed || echo FAILED) in $(($(date +%s) - begun)) s"
  return $status
}

# As many tests at once as there are cores.
status=0
pids=()
names=()
for name in "${tests[@]}"; do
  while [[ $(jobs -rp | wc -l) -ge $(nproc) ]]; do wait -n || true; done
  run_one "$name" &
  pids+=($!)
  names+=("$name")
done
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    status=1
    echo "=== ${names[$i]} (under Wine)"
    cat "$logs/${names[$i]}.log" || true
  fi
done
echo "Windows tests took $(($(date +%s) - started)) s"
exit $status
