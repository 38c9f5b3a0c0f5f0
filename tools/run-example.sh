#!/usr/bin/env bash
# Runs the example game from its own directory; without a display, under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bin="$(pwd)/$1/nimbrel"
cd examples
if [[ -z "${DISPLAY:-}" ]]; then
  echo "No display: running the example game under Xvfb (it ends by itself)."
  # A machine without a display rarely has speakers: OpenAL's silent device unless told otherwise.
  export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
  NIMBREL_EXAMPLE_AUTOQUIT=1 exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$bin"
fi
exec "$bin"
