#!/bin/sh
# Builds the coverage page (the browser GL layer and the scenes, emscripten) into OUT and runs
# it in headless Chromium, driven as the browser tests drive it (tests/web/chromium.js;
# tools/install-web-test-deps.sh installs Chromium and Node.js). With GLU_PREFIX, where the
# browser's GLU was built (tools/build-web-deps.sh), GLU's scenes are drawn too.
#   run.sh SOURCE_DIR OUT [GLU_PREFIX]
set -eu
src=$1
out=$2
glu=${3:-}
mkdir -p "$out"
set --
[ -z "$glu" ] || set -- -DNIMBREL_COVERAGE_GLU -I"$glu/include" "$glu/lib/libGLU.a"
# Debian's emcc finds its JavaScript modules there when the node on the PATH is another one.
NODE_PATH=/usr/share/nodejs emcc -std=c++17 -O1 -I"$src/src" \
  "$src"/src/webgl/*.cpp "$src/src/webgl/browser/exports.cpp" "$src/tests/webgl/coverage_page/coverage_main.cpp" \
  "$@" -sLEGACY_GL_EMULATION=1 -sALLOW_MEMORY_GROWTH=1 -fexceptions -o "$out/coverage.js"
cp "$src/tests/webgl/coverage_page/index.html" "$out/index.html"
"$src/tools/install-web-test-deps.sh"
exec node "$src/tests/webgl/coverage_page/run_coverage_page.js" "$out"
