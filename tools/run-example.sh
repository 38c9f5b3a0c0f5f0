#!/usr/bin/env bash
# Runs the example game from its own directory. Without a display it plays a scripted demo of
# itself under Xvfb, ends by itself and saves examples/screenshot.png.
set -euo pipefail
cd "$(dirname "$0")/.."
case $1 in /*) bin="$1/nimbrel" ;; *) bin="$(pwd)/$1/nimbrel" ;; esac
cd examples
if [[ -z "${DISPLAY:-}" ]]; then
  echo "No display: playing the example game's demo under Xvfb (it ends by itself)."
  # A machine without a display rarely has speakers: OpenAL's silent device, unless the user
  # chose a back-end or a configuration (for example the wave back-end, to record the demo).
  if [[ -z "${ALSOFT_DRIVERS:-}" && -z "${ALSOFT_CONF:-}" ]]; then
    export ALSOFT_DRIVERS=null
  fi
  NIMBREL_EXAMPLE_DEMO=1 xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$bin"
  echo "Screenshot of the demo: $(pwd)/screenshot.png"
  exit 0
fi
exec "$bin"
