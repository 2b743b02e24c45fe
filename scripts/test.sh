#!/usr/bin/env bash
# Runs every test suite: native and companion (CTest), the same native suites under
# AddressSanitizer + UBSan, interface units (Vitest), browser end-to-end suites (Playwright),
# the window suite under Xvfb, and the checks of the Debian package. Stops at the first failing
# stage. A missing prerequisite fails the run before anything starts: green means every suite
# ran. The last line counts the tests of each suite.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
ASAN_BUILD=${2:-build-asan}
JOBS=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1

stage() { printf '\n=== %s ===\n' "$*"; }
fail() { echo "make test: $*" >&2; exit 1; }

# What scripts/deps.sh installs and the suites use.
missing=()
for tool in cmake ctest ninja ccache git rg zsh node npm chromium Xvfb WebKitWebDriver xwininfo \
  dbus-run-session dbus-send gnome-keyring-daemon secret-tool cpack dpkg-deb dpkg-shlibdeps lintian \
  desktop-file-validate readelf file; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
[ ${#missing[@]} -eq 0 ] || fail "missing ${missing[*]} (scripts/deps.sh installs them)"
[ -f ui/package.json ] || fail "ui/package.json is missing: no interface suites to run"
grep -q '"e2e"' ui/package.json || fail "ui/package.json has no \"e2e\" script: the browser suites cannot run"
[ -d ui/node_modules/vitest ] && [ -d ui/node_modules/@playwright/test ] && [ -d ui/node_modules/playwright-core ] ||
  fail "ui/node_modules is incomplete (scripts/deps.sh runs npm ci)"
[ -f scripts/window-test.sh ] || fail "scripts/window-test.sh is missing: the window suite cannot run"
for binary in src/desktop/kelt-code src/core/kelt-invoke companion/kelt-companion; do
  [ -x "$BUILD/$binary" ] || fail "$BUILD/$binary is not built (make build)"
done

LOGS=$(mktemp -d)
trap 'rm -rf "$LOGS"' EXIT
# `stage_log NAME command...` runs a stage with its output shown and kept for counting.
stage_log() {
  local name=$1
  shift
  "$@" 2>&1 | tee "$LOGS/$name"
}
plain() { sed 's/\x1b\[[0-9;]*[A-Za-z]//g' "$LOGS/$1"; }
# The number in the first line of a stage's output matching the regular expression's group.
count() {
  local n
  n=$(plain "$1" | sed -nE "s/$2/\\1/p" | tail -n 1)
  [ -n "$n" ] || fail "cannot find how many $1 tests ran in its output"
  echo "$n"
}

stage "native and companion suites"
stage_log ctest ctest --test-dir "$BUILD" -j "$JOBS" --timeout 900 --no-tests=error

stage "native suites with AddressSanitizer and UndefinedBehaviorSanitizer"
if [ ! -f "$ASAN_BUILD/build.ninja" ]; then
  cmake -S . -B "$ASAN_BUILD" -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache \
    -DCMAKE_BUILD_TYPE=Debug -DKELT_SANITIZE=ON -DKELT_NATIVE_ONLY=ON >/dev/null
fi
cmake --build "$ASAN_BUILD" -j "$JOBS"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  stage_log asan ctest --test-dir "$ASAN_BUILD" -L native -j "$JOBS" --timeout 900 --no-tests=error

stage "interface unit tests"
stage_log vitest bash -c 'cd ui && npm run --silent test -- --allowOnly=false'

stage "browser end-to-end suites"
# Some suites keep routing keys in the secure store: they get a private, unlocked Secret Service.
stage_log playwright env KELT_BUILD_DIR="$(cd "$BUILD" && pwd)" bash scripts/with-keyring.sh bash -c 'cd ui && npm run --silent e2e'

stage "window suite"
stage_log window bash scripts/window-test.sh "$BUILD"

stage "Debian package"
stage_log package bash scripts/package-test.sh "$BUILD"

native=$(count ctest '.*tests passed, 0 tests failed out of ([0-9]+).*')
asan=$(count asan '.*tests passed, 0 tests failed out of ([0-9]+).*')
interface=$(count vitest '^ *Tests +([0-9]+) passed.*')
browser=$(count playwright '^ *([0-9]+) passed.*')
package=$(count package '^package checks: ([0-9]+) passed.*')
window=$(plain window | sed -nE 's/^ℹ tests ([0-9]+)$/\1/p' | awk '{ n += $1 } END { print n + 0 }')
[ "$window" -gt 0 ] || fail "cannot find how many window tests ran in its output"
skipped=$(plain vitest | sed -nE 's/^ *Tests .*[ |]([0-9]+) skipped.*/\1/p' | tail -n 1)
note=""
[ -z "$skipped" ] || note=" ($skipped interface tests marked skip)"
echo
echo "make test: native+companion $native, sanitizers $asan, interface $interface, browser $browser, window $window, package $package — all passed$note"
