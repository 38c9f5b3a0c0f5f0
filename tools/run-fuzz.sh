#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build (make build-fuzz) for SECONDS seconds each, starting
# from the seed corpus: the repository's test files and the inputs kept in fuzz/corpus/.
#   tools/run-fuzz.sh BUILD SECONDS          keeps what it finds in BUILD/corpus/ (make fuzz)
#   tools/run-fuzz.sh --brief BUILD SECONDS  fixed random seed, nothing kept (make test)
# A crash leaves its input in BUILD/crashes/ and fails the run.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
brief=0
if [[ "${1:-}" == "--brief" ]]; then brief=1; shift; fi
build=${1:?build directory}
seconds=${2:?seconds per target}

seeds=$(mktemp -d)
trap 'rm -rf "$seeds"' EXIT
mkdir -p "$seeds/png" "$seeds/ogg" "$seeds/archive" "$seeds/gl_size" "$seeds/font"
cp tests/data/png/suite/*.png tests/data/png/malformed/*.png examples/data/*.png "$seeds/png/"
cp examples/data/*.ogg "$seeds/ogg/"
# Font seeds: the size byte, then the font file.
for font in DejaVuSans DejaVuSansMono DejaVuSerif; do
  file=/usr/share/fonts/truetype/dejavu/$font.ttf
  [[ -f $file ]] && { printf '\x10'; cat "$file"; } >"$seeds/font/$font"
done

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# vorbisfile loses its header state when it refuses some damaged files with OV_EREAD (plain
# ov_open on a stdio file too): leaks inside the library's open that its caller can do nothing
# about. Those frames carry no frame pointers, so only the libraries' names single them out.
cat tools/sanitizer/lsan.supp - >"$seeds/lsan.supp" <<'SUPP'
leak:libvorbisfile.so
leak:libvorbis.so
SUPP
export LSAN_OPTIONS="suppressions=$seeds/lsan.supp:print_suppressions=0"
# No sound device is opened, but OpenAL reads its settings when it loads.
export ALSOFT_DRIVERS=null
# Mesa (OSMesa) keeps its compiled shaders in the build folder, not in the user's ~/.cache.
export MESA_SHADER_CACHE_DIR=$(cd "$build" && pwd)/mesa-shader-cache

mkdir -p "$build/crashes"
passed=0
failed=0
for target in png archive ogg gl_size font; do
  binary="$build/${target}_fuzzer"
  if [[ $brief -eq 1 ]]; then
    work=$(mktemp -d -p "$seeds")
    options=(-seed=1)
  else
    work="$build/corpus/$target"
    mkdir -p "$work"
    options=()
  fi
  kept=()
  [[ -d "fuzz/corpus/$target" ]] && kept=("fuzz/corpus/$target")
  echo "=== ${target}_fuzzer, ${seconds}s"
  # -close_fd_mask=1: the decoders' progress lines on standard output are noise here.
  if "$binary" "${options[@]}" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
      -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$build/crashes/${target}-" \
      "$work" "${kept[@]}" "$seeds/$target" >"$build/${target}_fuzzer.log" 2>&1; then
    passed=$((passed + 1))
    grep -E "^(stat::number_of_executed_units|Done)" "$build/${target}_fuzzer.log" || true
  else
    failed=$((failed + 1))
    tail -n 60 "$build/${target}_fuzzer.log"
    echo "${target}_fuzzer FAILED (log: $build/${target}_fuzzer.log)"
  fi
done
echo "fuzz: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
