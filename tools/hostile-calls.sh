#!/usr/bin/env bash
# Runs the hostile-call test seed after seed on one build until the time is up or a seed fails:
#   tools/hostile-calls.sh BUILD [TOTAL_SECONDS] [FIRST_SEED] [SECONDS_PER_SEED]
# BUILD is run as a plain build (no sanitizer options): the long runs are for the plain build,
# where glibc's checked allocator catches what the sanitizer cannot see.
# A failure leaves its game directory (with trace.rb, the calls made, replayable) in place.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?build directory}
total=${2:-600}
seed=${3:-1}
per_seed=${4:-120}
end=$((SECONDS + total))
export NIMBREL_KEEP_TEST_DIRS=1 NIMBREL_HOSTILE_SECONDS=$per_seed NIMBREL_HOSTILE_CALLS=100000000
while ((SECONDS < end)); do
  echo "=== seed $seed"
  if ! NIMBREL_HOSTILE_SEED=$seed CTEST_ARGS="-R hostile_calls" ./tools/run-tests.sh "$build"; then
    echo "seed $seed failed"
    exit 1
  fi
  seed=$((seed + 1))
done
