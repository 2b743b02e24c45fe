#!/usr/bin/env bash
# The editor's inline completion (Shadowpen) in headless Chromium against kelt-code --serve and the
# scripted model server answering at once: the interface's own time around 200 completions (debounce
# fired → request issued, answer arrived → ghost painted), and key press → paint while typing in a
# 10,000-line file with Shadowpen on, beside the same keys with it off.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
BIN=$BUILD/src/desktop/kelt-code
if [ ! -x "$BIN" ]; then
  echo "bench-editor-ai: $BIN is not built (make build)" >&2
  exit 1
fi
node scripts/bench_editor_ai.mjs "$BIN"
