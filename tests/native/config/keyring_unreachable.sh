#!/usr/bin/env bash
# Without a reachable Secret Service, saving a configuration with a key fails with the
# service's own text, never echoes the key, and leaves the file as it was.
set -euo pipefail
invoke=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.quillfencode"
printf '{"old":1}' > "$home/.quillfencode/ai_config.json"

run() { env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" DBUS_SESSION_BUS_ADDRESS="unix:path=$home/no-bus" "$invoke" "$@"; }

if run save_ai_config '{"config":{"provider":"openai","apiKey":"sk-unreachable-7e7e"}}' 2>"$home/err"; then
  echo "save_ai_config succeeded without a keyring" >&2; exit 1
fi
[ -s "$home/err" ] || { echo "no error text" >&2; exit 1; }
if grep -q "sk-unreachable" "$home/err"; then echo "the key leaked into the error text" >&2; exit 1; fi
[ "$(cat "$home/.quillfencode/ai_config.json")" = '{"old":1}' ] || { echo "file changed" >&2; exit 1; }

# The same holds for the credential commands: the service's text, no crash.
if run get_secure_credential '{"account":"kelt_groq_key"}' 2>/dev/null; then
  echo "get_secure_credential succeeded without a keyring" >&2; exit 1
fi
echo ok
