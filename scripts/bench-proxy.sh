#!/usr/bin/env bash
# The companion's streaming proxy: time to the first byte through it minus the model server's
# own (target: p99 under 5 ms added), 200 streamed requests at 20 concurrent clients.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
SERVICE="$BUILD/companion/kelt-companion"
if [ ! -x "$SERVICE" ]; then
  echo "kelt-companion is not built in $BUILD; skipping"
  exit 0
fi
node scripts/bench_proxy.mjs "$SERVICE"
