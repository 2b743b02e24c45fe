#!/usr/bin/env bash
# Runs each libFuzzer target for a bounded time (FUZZ_SECONDS, default 60) with its own corpus.
#   scripts/fuzz.sh <fuzz build dir>
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build-fuzz}
SECONDS_EACH=${FUZZ_SECONDS:-60}
status=0
for target in fuzz_decode_arguments fuzz_ignore_rules; do
  bin="$BUILD/tests/fuzz/$target"
  [ -x "$bin" ] || { echo "fuzz: $bin is not built (cmake --build $BUILD --target fuzz_targets)" >&2; exit 1; }
  corpus="$BUILD/fuzz-corpus/$target"
  mkdir -p "$corpus"
  echo "=== $target (${SECONDS_EACH}s) ==="
  if ! "$bin" "$corpus" -max_total_time="$SECONDS_EACH" -max_len=4096 -print_final_stats=1 \
      -artifact_prefix="$BUILD/fuzz-corpus/$target-" 2>"$BUILD/fuzz-corpus/$target.log"; then
    echo "fuzz: $target found a failure; see $BUILD/fuzz-corpus/$target.log" >&2
    status=1
  fi
  grep -E "^Done [0-9]+ runs" "$BUILD/fuzz-corpus/$target.log" || true
done
exit $status
