#!/usr/bin/env bash
# Prints the benchmark figures, each a ratio measured in this one run.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
if [[ -z "${DISPLAY:-}" && -z "${NIMBREL_UNDER_XVFB:-}" ]]; then
  export NIMBREL_UNDER_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$0" "$@"
fi
export SDL_VIDEODRIVER=x11 ALSOFT_DRIVERS=null
cmake --build "$build" --target benchmarks -j"$(nproc)" >/dev/null
# A benchmark that stops says so, and the others still run; the run then ends with a failure.
stopped=()
for bench in bench/*_bench.rb; do
  status=0
  ruby -Ibench "$bench" "$build" || status=$?
  if [[ $status -ne 0 ]]; then
    echo "$bench stopped (status $status): its figures after the message above are missing"
    stopped+=("$bench")
  fi
done
if [[ ${#stopped[@]} -gt 0 ]]; then
  echo "Benchmarks that stopped: ${stopped[*]}"
  exit 1
fi
