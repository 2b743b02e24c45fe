#!/usr/bin/env bash
# The assistant chat in headless Chromium against kelt-code --serve and the scripted model server:
# a 20,000-piece streamed answer, send → whole answer shown beside the model server's own stream
# time, with the page's longest task meanwhile (on the clock, and its own processor time); and the
# agent's own time per tool call, from one model reply written to the next model request in.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
BIN=$BUILD/src/desktop/kelt-code
if [ ! -x "$BIN" ]; then
  echo "bench-chat: $BIN is not built (make build)" >&2
  exit 1
fi
node scripts/bench_chat.mjs "$BIN"
