#!/usr/bin/env bash
# Installs what the build, the product and the tests need from Debian and npm.
# Idempotent: prints nothing and changes nothing when everything is present.
set -euo pipefail
cd "$(dirname "$0")/.."

DEBIAN_PACKAGES=(
  # build
  build-essential cmake ninja-build ccache pkg-config git
  nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
  libcpp-httplib-dev libssl-dev libbrotli-dev brotli
  # host libraries
  libgtk-3-dev libwebkit2gtk-4.1-dev libsecret-1-dev libglib2.0-dev
  libmongoc-dev libbson-dev
  # companion
  libsqlite3-dev libsodium-dev libcurl4-openssl-dev sqlite3 libzip-dev
  # the companion on PostgreSQL, and the real server its test suite starts
  libpq-dev postgresql
  # the companion's command sandbox
  bubblewrap
  # the slide-deck test opens decks with LibreOffice Impress
  libreoffice-impress poppler-utils
  # programs the commands and tests use
  zsh ripgrep hyperfine xdg-utils gnome-keyring dbus dbus-x11 libsecret-tools procps
  # `make package` and its checks
  dpkg-dev lintian desktop-file-utils file
  # benchmarks and the fuzzing seeds
  python3
  # interface build and browser tests
  chromium xvfb xauth
  # the interface's emoji (folder buttons, theme names) on machines without a desktop
  fonts-noto-color-emoji
  # the window's web-process sandbox (WebKitGTK runs both from /usr/bin)
  xdg-dbus-proxy
  # the window suite: WebDriver for WebKitGTK, X window queries, window captures (xwd)
  webkit2gtk-driver x11-utils x11-apps
)
# `make fuzz` needs clang with libFuzzer; clang 16 is the first whose libstdc++ support covers std::expected.
if [ "${KELT_DEPS_FUZZ:-0}" = 1 ]; then
  DEBIAN_PACKAGES+=(clang-16 libclang-rt-16-dev)
fi

missing=()
for p in "${DEBIAN_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "Installing Debian packages: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Node.js and npm come with the machine's nodejs package (npm bundled); only install
# Debian's when node is missing, since its separate npm package conflicts with a bundled one.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "Installing Node.js"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends nodejs npm >/dev/null
fi

# Interface packages, exactly as the lock file records them.
if [ -f ui/package-lock.json ]; then
  stamp=ui/node_modules/.deps-stamp
  if [ ! -f "$stamp" ] || ! cmp -s ui/package-lock.json "$stamp"; then
    echo "Installing interface packages"
    (cd ui && npm ci --no-audit --no-fund --loglevel=error)
    cp ui/package-lock.json "$stamp"
  fi
fi
