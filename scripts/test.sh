#!/usr/bin/env bash
# Runs every test suite: native and companion (CTest), the same native suites under
# AddressSanitizer + UBSan, interface units (Vitest), browser end-to-end suites (Playwright),
# and the window suite under Xvfb. Stops at the first failing stage.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
ASAN_BUILD=${2:-build-asan}
JOBS=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1

stage() { printf '\n=== %s ===\n' "$*"; }

stage "native and companion suites"
ctest --test-dir "$BUILD" -j "$JOBS" --timeout 900

stage "native suites with AddressSanitizer and UndefinedBehaviorSanitizer"
if [ ! -f "$ASAN_BUILD/build.ninja" ]; then
  cmake -S . -B "$ASAN_BUILD" -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache \
    -DCMAKE_BUILD_TYPE=Debug -DKELT_SANITIZE=ON -DKELT_NATIVE_ONLY=ON >/dev/null
fi
cmake --build "$ASAN_BUILD" -j "$JOBS"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$ASAN_BUILD" -L native -j "$JOBS" --timeout 900

if [ -f ui/package.json ]; then
  stage "interface unit tests"
  (cd ui && npm run --silent test)
  if grep -q '"e2e"' ui/package.json; then
    stage "browser end-to-end suites"
    (cd ui && KELT_BUILD_DIR="$PWD/../$BUILD" npm run --silent e2e)
  fi
fi

if [ -x scripts/window-test.sh ]; then
  stage "window suite"
  bash scripts/window-test.sh "$BUILD"
fi
