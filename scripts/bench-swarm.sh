#!/usr/bin/env bash
# The swarm engine's parallelism: one run of 8 agents on the scripted model server, every
# reply taking 50 ms, timed beside the 400 ms the agents would need one after another
# (target: at most 1.5 times that, the plan call included).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
SERVICE="$BUILD/companion/kelt-companion"
if [ ! -x "$SERVICE" ]; then
  echo "kelt-companion is not built in $BUILD; skipping"
  exit 0
fi
node scripts/bench_swarm.mjs "$SERVICE"
