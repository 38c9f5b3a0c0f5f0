#!/usr/bin/env bash
# Runs the browser tests against the browser engine in Debian's headless Chromium:
#   tools/run-web-tests.sh WEB_BUILD LINUX_BUILD [TEST_NAME...]
# The Linux build gives nimbrel-pack and the Linux engine the browser's results are compared
# with (under Xvfb). TEST_NAMEs (tests/web/*_test.rb without .rb) narrow the run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
if [[ -z "${NIMBREL_UNDER_XVFB:-}" ]]; then
  export NIMBREL_UNDER_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$0" "$@"
fi
web_build=$1 linux_build=$2
shift 2
started=$(date +%s)
tools/install-web-test-deps.sh
export NIMBREL_CHROMIUM=${NIMBREL_CHROMIUM:-$(command -v chromium)}
export NIMBREL_WEB_BUILD=$root/$web_build NIMBREL_BIN=$root/$linux_build/nimbrel
export NIMBREL_PACK=$root/$linux_build/nimbrel-pack NIMBREL_SOURCE_DIR=$root
export NIMBREL_BUILD_DIR=$root/$linux_build NIMBREL_TESTDATA=$root/tests/data
export SDL_VIDEODRIVER=x11 ALSOFT_DRIVERS=null
# The Linux engine's runs keep Mesa's shader cache in their build, as the other test runs do.
export MESA_SHADER_CACHE_DIR=$root/$linux_build/mesa-shader-cache
[[ -f $NIMBREL_WEB_BUILD/nimbrel.wasm ]] || { echo "no browser engine in $web_build: run make web" >&2; exit 1; }

tests=("$@")
if [[ ${#tests[@]} -eq 0 ]]; then
  for file in tests/web/*_test.rb; do tests+=("$(basename "$file" .rb)"); done
fi
logs=$(mktemp -d /tmp/nimbrel-web-tests-XXXXXX)
trap 'rm -rf "$logs"' EXIT

run_one() {
  local name=$1 begun status=0
  begun=$(date +%s)
  timeout 900 ruby -Itests/support "tests/web/$name.rb" >"$logs/$name.log" 2>&1 || status=$?
  echo "$name: $([[ $status -eq 0 ]] && echo passed || echo FAILED) in $(($(date +%s) - begun)) s"
  return $status
}

# Each browser uses several cores: half as many tests at once as there are cores.
parallel=$(( $(nproc) / 2 )); [[ $parallel -ge 1 ]] || parallel=1
status=0 pids=() names=()
for name in "${tests[@]}"; do
  while [[ $(jobs -rp | wc -l) -ge $parallel ]]; do wait -n || true; done
  run_one "$name" &
  pids+=($!)
  names+=("$name")
done
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    status=1
    echo "=== ${names[$i]} (in the browser)"
    cat "$logs/${names[$i]}.log" || true
  fi
done
runs=0 failures=0
for name in "${names[@]}"; do
  line=$(grep -E '^[0-9]+ runs, ' "$logs/$name.log" | tail -1 || true)
  [[ -n $line ]] || { failures=$((failures + 1)); continue; }
  read -r r _ _ _ f _ e _ <<<"${line//,/}"
  runs=$((runs + r)) failures=$((failures + f + e))
done
echo "Browser tests took $(($(date +%s) - started)) s"
echo "web: $((runs - failures)) passed, $failures failed"
exit $status
