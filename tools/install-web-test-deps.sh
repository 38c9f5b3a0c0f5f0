#!/usr/bin/env bash
# What the browser tests need: Debian's Chromium, driven over its DevTools pipe by
# tests/web/chromium.js with whatever Node.js the machine has (Debian's own will do), and the
# test web server's Python.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/install-deps.sh" chromium nodejs python3 zip unzip >&2
