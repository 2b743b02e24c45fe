#!/usr/bin/env bash
# Builds the Debian package from an existing build (the interface is not built again):
#   scripts/package.sh <build dir> [output folder]
# Prints the path of kelt-duze_<version>_amd64.deb, written to the output folder (default: here).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
OUT=${2:-.}
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "package: $tool is missing (scripts/deps.sh installs it)" >&2; exit 1; }
done
[ -f "$BUILD/CPackConfig.cmake" ] || { echo "package: $BUILD is not configured (make build)" >&2; exit 1; }
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
STAGE="$BUILD/package"
rm -rf "$STAGE/_CPack_Packages"
cpack --config "$BUILD/CPackConfig.cmake" -B "$STAGE" >"$STAGE.log" 2>&1 || { cat "$STAGE.log" >&2; exit 1; }
deb=$(ls "$STAGE"/kelt-duze_*_amd64.deb)
mv -f "$deb" "$OUT/"
echo "$OUT/$(basename "$deb")"
