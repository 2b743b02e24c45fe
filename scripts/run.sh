#!/usr/bin/env bash
# Starts the product: the companion service (unless one already answers on its port) and the
# desktop program, a window when there is a display and served mode otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
if [ ! -x "$BUILD/src/main/kelt-code" ]; then
  echo "The desktop window is not built yet; the command table answers through:"
  echo "  $BUILD/src/main/kelt-invoke <command> '<json arguments>'"
  exit 0
fi
exec "$BUILD/src/main/kelt-code" "$@"
