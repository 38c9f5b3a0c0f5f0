#!/usr/bin/env bash
# What the browser tests need: Debian's Chromium, and playwright-core from the npm registry in a
# cache outside the clone (by default /var/cache/nimbrel/web-test as root,
# ~/.cache/nimbrel/web-test otherwise). Prints the node_modules folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
PLAYWRIGHT=playwright-core@1.66.1
if [[ $(id -u) -eq 0 ]]; then
  CACHE=${NIMBREL_WEB_TEST_CACHE:-/var/cache/nimbrel/web-test}
else
  CACHE=${NIMBREL_WEB_TEST_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/nimbrel/web-test}
fi
# ca-certificates: npm reaches the registry over https.
"$here/install-deps.sh" chromium nodejs ca-certificates python3 zip unzip >&2
# Debian's npm, unless the machine's node brings its own.
command -v npm >/dev/null || "$here/install-deps.sh" npm >&2
mkdir -p "$CACHE"
exec 9>"$CACHE/.lock"
flock 9
if [[ "$(cat "$CACHE/.installed" 2>/dev/null)" != "$PLAYWRIGHT" ]]; then
  echo "[web-tests] installing $PLAYWRIGHT into $CACHE" >&2
  # playwright-core brings no browser of its own: the tests drive Debian's Chromium.
  (cd "$CACHE" && npm install --no-audit --no-fund --no-save --silent "$PLAYWRIGHT" >&2)
  echo "$PLAYWRIGHT" >"$CACHE/.installed"
fi
echo "$CACHE/node_modules"
