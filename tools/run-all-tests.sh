#!/usr/bin/env bash
# make test: every build and every test, the Windows and browser libraries built meanwhile.
#   tools/run-all-tests.sh BUILD SANITIZE_BUILD FUZZ_BUILD WINDOWS_BUILD WEB_BUILD FUZZ_SECONDS
# The Windows and browser libraries (tools/build-windows-deps.sh, build-web-deps.sh) take longest
# on a machine without their cache, and the Linux tests leave processors idle while they wait for
# windows, sound and Wine: the libraries are built in the background at the lowest priority while
# the Linux builds and tests run, and the Windows and browser engines are built and tested once
# they are there. MAKE names the make to
# call (the Makefile passes its own). Each phase's time is printed as it ends.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1 sanitize_build=$2 fuzz_build=$3 windows_build=$4 web_build=$5 fuzz_seconds=$6
make=${MAKE:-make}
started=$(date +%s)
phase_started=$started

phase_done() {
  local now
  now=$(date +%s)
  echo "=== $1 in $((now - phase_started)) s ($((now - started)) s so far)"
  phase_started=$now
}

mkdir -p "$windows_build" "$web_build"
deps_log=$windows_build/deps-background.log
web_deps_log=$web_build/deps-background.log
# The Windows libraries' status, written when they are done: the Windows engine is built and
# tested then, while the browser libraries are still being built.
windows_done=$windows_build/deps-background.status
rm -f "$windows_done"
# A process group of its own (job control on while it starts), so that everything it started ends
# with it when this run stops early; not a session of its own, which would give it a scheduling
# group of its own and so an equal share of the processors whatever its niceness.
# The two one after the other: each uses every processor it is given.
set -m
nice -n 19 bash -c "./tools/build-windows-deps.sh >'$deps_log' 2>&1; status=\$?; echo \$status >'$windows_done'
  ./tools/build-web-deps.sh >'$web_deps_log' 2>&1 && exit \$status" &
deps=$!
set +m
stop_deps() {
  [[ -n ${deps:-} ]] && kill -TERM -- "-$deps" 2>/dev/null || true
}
trap stop_deps EXIT
trap 'exit 130' INT TERM

"$make" build build-sanitize build-fuzz
# The benchmarks are built (not run), so that a change that breaks one shows here.
cmake --build "$build" --target benchmarks -j"$(nproc)"
for script in bench/*.rb; do ruby -c "$script" >/dev/null; done
phase_done "Linux builds"
./tools/run-tests.sh "$build" "$sanitize_build"
phase_done "Linux tests"
./tools/run-fuzz.sh --brief "$fuzz_build" "$fuzz_seconds"
phase_done "Fuzzing"

# A failure is reported by make windows or make web below, which build what is missing themselves.
echo "=== Waiting for the Windows libraries (log: $deps_log)"
while [[ ! -s $windows_done ]] && kill -0 "$deps" 2>/dev/null; do sleep 1; done
if [[ $(cat "$windows_done" 2>/dev/null) != 0 ]]; then
  echo "The background build of the Windows libraries failed:"
  tail -n 20 "$deps_log" 2>/dev/null || true
fi
phase_done "Windows libraries (after the Linux tests)"
"$make" windows
phase_done "Windows build"
./tools/run-windows-tests.sh "$windows_build" "$build"
phase_done "Windows tests"
echo "=== Waiting for the browser libraries (log: $web_deps_log)"
deps_status=0
wait "$deps" || deps_status=$?
deps=
if [[ $deps_status -ne 0 ]]; then
  echo "The background build of the Windows or browser libraries failed:"
  tail -n 20 "$web_deps_log" 2>/dev/null || true
fi
phase_done "Browser libraries (after the Windows tests)"
"$make" web
phase_done "Browser build"
./tools/run-web-tests.sh "$web_build" "$build"
phase_done "Browser tests"
echo "=== make test passed in $(($(date +%s) - started)) s"
