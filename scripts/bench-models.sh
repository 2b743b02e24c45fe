#!/usr/bin/env bash
# The companion's model endpoints against the scripted model server:
# - the streaming proxy: time to the first byte through it minus the model server's own, 200
#   streamed requests at 20 concurrent clients (target: p99 under 5 ms added);
# - the swarm engine: 8 agents, every reply taking 50 ms, beside the 400 ms they would need one
#   after another (target: at most 1.5 times that, the plan call included).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
SERVICE="$BUILD/companion/kelt-companion"
if [ ! -x "$SERVICE" ]; then
  echo "kelt-companion is not built in $BUILD; skipping"
  exit 0
fi
node scripts/bench_proxy.mjs "$SERVICE"
node scripts/bench_swarm.mjs "$SERVICE"
