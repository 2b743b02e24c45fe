#!/usr/bin/env bash
# The Debian package, built from this build and checked the way a user's machine would see it:
# control fields and dependencies, the files unpacked into a throw-away root, the programs run
# from there on the system's libraries alone, the desktop entry and the user unit validated, and
# lintian without errors (its warnings are listed).
#   scripts/package-test.sh <build dir>
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
passed=0
failed=0
check() {  # check "what" command...
  local what=$1
  shift
  if "$@" >"$WORK/check.log" 2>&1; then
    passed=$((passed + 1))
    echo "ok - $what"
  else
    failed=$((failed + 1))
    echo "FAIL - $what"
    sed 's/^/    /' "$WORK/check.log"
  fi
}

started=$(date +%s)
deb=$(bash scripts/package.sh "$BUILD" "$WORK")
echo "built $(basename "$deb") in $(($(date +%s) - started)) s, $(stat -c %s "$deb") bytes"
field() { dpkg-deb --field "$deb" "$1"; }
version=$(sed -nE 's/^project\(kelt_duze VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)

# --- control fields -------------------------------------------------------------------------
echo "Depends: $(field Depends)"
check "named kelt-duze_${version}_amd64.deb" test "$(basename "$deb")" = "kelt-duze_${version}_amd64.deb"
check "package, version, architecture and section" \
  test "$(field Package) $(field Version) $(field Architecture) $(field Section)" = "kelt-duze $version amd64 devel"
check "a maintainer with an address" grep -qE '<[^@ ]+@[^> ]+>' <<<"$(field Maintainer)"
check "no -dev package among the dependencies" bash -c '! tr "," "\n" <<<"$1" | grep -E -- "-dev( |$)"' _ "$(field Depends)"
for needed in libwebkit2gtk-4.1-0 libgtk-3-0 libsecret-1-0 libsqlite3-0 libsodium23 libcurl4 libzip4 libc6 \
  git zsh bubblewrap xdg-dbus-proxy; do
  check "depends on $needed" grep -qE "(^|, )$needed( |,|$)" <<<"$(field Depends)"
done
check "recommends a Secret Service" grep -q gnome-keyring <<<"$(field Recommends)"

# --- the files, unpacked --------------------------------------------------------------------
ROOT="$WORK/root"
dpkg -x "$deb" "$ROOT"
for program in kelt-code kelt-invoke kelt-companion; do
  check "$program is installed executable" test -x "$ROOT/usr/bin/$program"
  check "$program is stripped" bash -c '! readelf -S "$1" | grep -qE "\.(debug_info|symtab)\b"' _ "$ROOT/usr/bin/$program"
  check "$program finds every library on this system" bash -c '! env -u LD_LIBRARY_PATH ldd "$1" | grep "not found"' _ "$ROOT/usr/bin/$program"
  check "$program has a manual page" test -s "$ROOT/usr/share/man/man1/$program.1.gz"
done
check "kelt-invoke --help runs and lists the commands" \
  bash -c 'env -u LD_LIBRARY_PATH "$1" --help 2>&1 | grep -q "get_directory_tree"' _ "$ROOT/usr/bin/kelt-invoke"
check "kelt-companion --help runs" \
  bash -c 'env -u LD_LIBRARY_PATH "$1" --help | grep -q "^Usage: kelt-companion"' _ "$ROOT/usr/bin/kelt-companion"
check "kelt-code --help runs without a display" \
  bash -c 'env -u LD_LIBRARY_PATH -u DISPLAY -u WAYLAND_DISPLAY "$1" --help | grep -q "kelt-code --serve"' _ "$ROOT/usr/bin/kelt-code"

desktop="$ROOT/usr/share/applications/kelt-code.desktop"
check "the desktop entry validates" desktop-file-validate "$desktop"
exec_program=$(sed -nE 's/^Exec=([^ ]+).*/\1/p' "$desktop")
check "the desktop entry starts the installed kelt-code ($exec_program)" test -x "$ROOT/usr/bin/$(basename "$exec_program")"
icon=$(sed -nE 's/^Icon=(.*)/\1/p' "$desktop")
for size in 32 128 256; do
  check "a ${size}x${size} $icon icon" \
    bash -c 'file "$1" | grep -q "PNG image data, $2 x $2"' _ "$ROOT/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png" "$size"
done

doc="$ROOT/usr/share/doc/kelt-duze"
check "the copyright file is machine-readable" \
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$doc/copyright"
uncovered() {  # the About tab's libraries the copyright file has no paragraph for
  sed -nE "s/.*name: '([^']+)'.*/\1/p" ui/shell/settings/licences.ts | while read -r library; do
    grep -qF "Files: ui/node_modules/$library/*" "$1" || echo "$library"
  done
}
check "the copyright file covers every library of the About tab" test -z "$(uncovered "$doc/copyright")"
check "the changelog's newest entry is this version" \
  bash -c 'zcat "$1" | head -1 | grep -qF "kelt-duze ($2)"' _ "$doc/changelog.gz" "$version"

unit="$ROOT/usr/lib/systemd/user/kelt-companion.service"
check "the user unit starts the installed companion on 127.0.0.1:3001" \
  grep -qx 'ExecStart=/usr/bin/kelt-companion --host 127.0.0.1 --port 3001' "$unit"
check "the user unit restarts on failure and starts with the session" \
  bash -c 'grep -qx "Restart=on-failure" "$1" && grep -qx "WantedBy=default.target" "$1"' _ "$unit"
if command -v systemd-analyze >/dev/null; then
  # verify checks that ExecStart exists and the man page it names: both point into the root.
  sed "s|/usr/bin/|$ROOT/usr/bin/|" "$unit" >"$WORK/kelt-companion.service"
  check "systemd-analyze verify accepts the user unit" bash -c \
    'out=$(MANPATH="$2/usr/share/man" systemd-analyze verify "$1" 2>&1); rc=$?; printf "%s" "$out"; [ $rc -eq 0 ] && [ -z "$out" ]' \
    _ "$WORK/kelt-companion.service" "$ROOT"
else
  echo "WARNING: systemd-analyze is not installed: the user unit was not verified" >&2
fi

# --- enabling at login: the maintainer scripts, run against the unpacked root ------------------
dpkg-deb -e "$deb" "$WORK/control"
wants="$ROOT/etc/systemd/user/default.target.wants/kelt-companion.service"
mask="$ROOT/etc/systemd/user/kelt-companion.service"
script() { DPKG_ROOT="$ROOT" DPKG_MAINTSCRIPT_PACKAGE=kelt-duze sh "$WORK/control/$1" "$2" >/dev/null; }
script postinst configure
check "installing enables the unit for every user's login" test "$(readlink "$wants")" = /usr/lib/systemd/user/kelt-companion.service
rm "$wants"  # what `systemctl --global disable` does
script postinst configure
check "an upgrade keeps the administrator's disable" test ! -L "$wants"
script postrm remove
check "removing masks the unit" test "$(readlink "$mask")" = /dev/null
script postinst configure
check "installing again unmasks it" test ! -L "$mask"
script postrm purge
check "purging leaves no link behind" test -z "$(find "$ROOT/etc/systemd" -type l)"

# --- lintian --------------------------------------------------------------------------------
lintian --allow-root --display-info "$deb" >"$WORK/lintian.log" 2>&1 || true
echo "lintian:"
sed 's/^/    /' "$WORK/lintian.log"
check "lintian reports no errors" bash -c '! grep -q "^E:" "$1" && ! grep -q "^internal error" "$1"' _ "$WORK/lintian.log"

echo "package checks: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
