#!/usr/bin/env bash
# The semantic project index in headless Chromium: ranking 10,000 chunks of 768 dimensions for a
# request (the search modules bundled into a blank page), and indexing 2,000 small files through
# kelt-code --serve against the scripted model server, with batched embeddings and one text per
# request, with the page's longest task meanwhile.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
BIN=$BUILD/src/desktop/kelt-code
if [ ! -x "$BIN" ]; then
  echo "bench-semantic: $BIN is not built (make build)" >&2
  exit 1
fi
node scripts/bench_semantic.mjs "$BIN"
