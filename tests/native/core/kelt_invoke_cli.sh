#!/usr/bin/env bash
# The command-line front: JSON on stdout and exit 0, or the error on stderr and exit 1.
set -u
invoke=$1
fail() { echo "FAIL: $*"; exit 1; }
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT

out=$("$invoke" get_home_dir 2>"$tmp/err") || fail "get_home_dir exited $?"
[ "$out" = "\"$HOME\"" ] || fail "get_home_dir printed $out"

"$invoke" read_file '{"path":"x"}' >"$tmp/out" 2>"$tmp/err"; rc=$?
[ $rc -eq 1 ] || fail "unknown command exited $rc"
[ ! -s "$tmp/out" ] || fail "unknown command wrote to stdout"
grep -q 'command read_file not found' "$tmp/err" || fail "unknown command said: $(cat "$tmp/err")"

"$invoke" get_directory_tree '{"path":".","depth":2.5}' >"$tmp/out" 2>"$tmp/err"; rc=$?
[ $rc -eq 1 ] || fail "bad depth exited $rc"
grep -q '`depth`' "$tmp/err" || fail "bad depth said: $(cat "$tmp/err")"

"$invoke" read_file_content '{"path":""}' >"$tmp/out" 2>"$tmp/err"; rc=$?
[ $rc -eq 1 ] && [ "$(cat "$tmp/err")" = "Ruta vacía" ] || fail "empty path: rc=$rc err=$(cat "$tmp/err")"

"$invoke" get_home_dir '{not json' >"$tmp/out" 2>"$tmp/err"; rc=$?
[ $rc -eq 1 ] || fail "bad JSON exited $rc"

# Nesting that would exhaust the stack is refused before anything is built.
deep=$(printf '%60000s' '' | tr ' ' '['; printf '%60000s' '' | tr ' ' ']')
"$invoke" read_file_content "{\"path\":$deep}" >"$tmp/out" 2>"$tmp/err"; rc=$?
[ $rc -eq 1 ] && [ "$(cat "$tmp/err")" = "invalid JSON arguments: JSON nested deeper than 256 levels" ] ||
  fail "60,000-deep arguments: rc=$rc err=$(head -c 200 "$tmp/err")"
# The Ollama installer with an unreachable release address: a clear error, nothing installed.
KELT_OLLAMA_CHECKSUM_URL=http://127.0.0.1:1/sha256sum.txt KELT_OLLAMA_PREFIX="$tmp/prefix" \
  "$invoke" install_ollama >"$tmp/out" 2>"$tmp/err"; rc=$?
[ $rc -eq 1 ] && grep -q '^No se pudo descargar http://127.0.0.1:1/sha256sum.txt: ' "$tmp/err" && [ ! -e "$tmp/prefix" ] ||
  fail "unreachable installer: rc=$rc err=$(cat "$tmp/err")"
echo "kelt-invoke: all checks passed"
