#!/usr/bin/env bash
# Runs the test suite of each build directory given, under one Xvfb server.
# The first directory is a plain build; any further ones are sanitizer builds.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
# -noreset: without it the server resets whenever its last client leaves, and an engine that
# connects during the reset fails with "Couldn't open X11 display".
if [[ -z "${NIMBREL_UNDER_XVFB:-}" ]]; then
  export NIMBREL_UNDER_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$0" "$@"
fi
export SDL_VIDEODRIVER=x11 ALSOFT_DRIVERS=null
jobs=$(nproc)
status=0
first=1
for build in "$@"; do
  if [[ $first -eq 0 ]]; then
    echo "=== Sanitizer run ($build)"
    # use_sigaltstack=0: the interpreter gives each of its threads an alternate signal stack
    # from malloc, which AddressSanitizer would try to unmap as its own when the thread ends.
    # malloc_context_size=2: an allocation's stack holds the allocator and the function that
    # called it, so a suppression in lsan.supp names the library that made the allocation;
    # with whole stacks it would also match every leak whose stack merely passes through the
    # interpreter or SDL (a binding function, the music refill on SDL's timer thread). To see a
    # whole stack, run the test again with malloc_context_size=30.
    export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=0:strict_string_checks=0:use_sigaltstack=0:malloc_context_size=2"
    export LSAN_OPTIONS="suppressions=$root/tools/sanitizer/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$root/tools/sanitizer/ubsan.supp"
  else
    echo "=== Test run ($build)"
  fi
  first=0
  ctest --test-dir "$build" --output-on-failure -j"$jobs" ${CTEST_ARGS:-} || status=1
done
exit $status
