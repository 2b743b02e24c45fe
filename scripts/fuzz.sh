#!/usr/bin/env bash
# Runs each libFuzzer target for a bounded time (FUZZ_SECONDS, default 60) with its own corpus.
#   scripts/fuzz.sh <fuzz build dir>
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build-fuzz}
SECONDS_EACH=${FUZZ_SECONDS:-60}

# JSON targets take inputs as large as a deeply nested document that once crashed callers of
# the decoder (140 KB), and start from such documents so the fuzzer need not find them.
seed_deep_json() {
  local corpus=$1
  python3 - "$corpus" <<'PY'
import sys, os
corpus = sys.argv[1]
seeds = {
    "deep-arrays": "[" * 70000 + "]" * 70000,
    "deep-objects": '{"a":' * 30000 + "1" + "}" * 30000,
    "deep-messages": '{"messages":' + '[{"c":' * 20000 + "1" + "}]" * 20000 + "}",
    "deep-args": '{"path":"x","args":' + "[" * 60000 + "]" * 60000 + "}",
    "many-values": "{\"a\":[" + ",".join(["{}"] * 40000) + "]}",
}
for name, text in seeds.items():
    with open(os.path.join(corpus, "seed-" + name), "w") as f:
        f.write(text)
PY
}

status=0
for target in fuzz_decode_arguments fuzz_ignore_rules fuzz_companion_body; do
  bin="$BUILD/tests/fuzz/$target"
  [ -x "$bin" ] || { echo "fuzz: $bin is not built (cmake --build $BUILD --target fuzz_targets)" >&2; exit 1; }
  corpus="$BUILD/fuzz-corpus/$target"
  mkdir -p "$corpus"
  max_len=4096
  if [ "$target" != fuzz_ignore_rules ]; then
    max_len=160000
    seed_deep_json "$corpus"
  fi
  echo "=== $target (${SECONDS_EACH}s, inputs up to $max_len bytes) ==="
  if ! "$bin" "$corpus" -max_total_time="$SECONDS_EACH" -max_len="$max_len" -print_final_stats=1 \
      -artifact_prefix="$BUILD/fuzz-corpus/$target-" 2>"$BUILD/fuzz-corpus/$target.log"; then
    echo "fuzz: $target found a failure; see $BUILD/fuzz-corpus/$target.log" >&2
    status=1
  fi
  grep -E "^Done [0-9]+ runs" "$BUILD/fuzz-corpus/$target.log" || true
done
exit $status
