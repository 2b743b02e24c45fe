#!/usr/bin/env bash
# Native benchmark: search_in_project, index_project and get_directory_tree through kelt-invoke,
# each beside a reference tool on the same generated tree (about 100,000 files in 10,000 folders),
# warm cache, median wall time of several runs. Prints the ratios and their targets.
#   scripts/bench-native.sh <build dir>
# KELT_BENCH_RUNS (default 10) sets the runs per command; KELT_BENCH_TREE=<dir> keeps the
# generated tree there and reuses it on the next run.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
INVOKE=$(realpath "$BUILD/src/core/kelt-invoke")
RUNS=${KELT_BENCH_RUNS:-10}
QUERY=resolveWorkspaceConfig

for tool in hyperfine rg find git python3; do
  command -v "$tool" >/dev/null || { echo "bench-native: $tool is missing (scripts/deps.sh installs it)" >&2; exit 1; }
done
[ -x "$INVOKE" ] || { echo "bench-native: build $INVOKE first" >&2; exit 1; }

WORK=$(mktemp -d /tmp/kelt-bench-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
ROOT=${KELT_BENCH_TREE:-$WORK/project}
if [ ! -f "$ROOT/.gitignore" ]; then
  echo "Generating the tree in $ROOT ..."
  python3 tests/bench/make_tree.py "$ROOT"
  git -C "$ROOT" init -q
fi
# Neither side may read the user's own git or ripgrep settings.
export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config GIT_CONFIG_NOSYSTEM=1
unset RIPGREP_CONFIG_PATH
mkdir -p "$HOME"

printf 'tree: %s files, %s folders\n' "$(find "$ROOT" -type f | wc -l)" "$(find "$ROOT" -type d | wc -l)"
ours=$("$INVOKE" search_in_project "{\"path\":\"$ROOT\",\"query\":\"$QUERY\"}" | python3 -c 'import json,sys; print(len(json.load(sys.stdin)["files"]))')
theirs=$(rg --no-config -l -F "$QUERY" "$ROOT" | wc -l)
printf 'search finds %s files, rg -l finds %s\n' "$ours" "$theirs"

measure() {  # name target ours reference
  hyperfine -N --warmup 2 --runs "$RUNS" --export-json "$WORK/$1.json" "$3" "$4" >/dev/null
  python3 - "$WORK/$1.json" "$1" "$2" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
ours, ref = (r["median"] for r in results)
ratio = ours / ref
verdict = "ok" if ratio <= float(sys.argv[3]) else "ABOVE TARGET"
print(f"{sys.argv[2]:<48} {ours*1000:8.1f} ms vs {ref*1000:8.1f} ms  ratio {ratio:5.2f}x  (target <= {sys.argv[3]}x, {verdict})")
PY
}

measure "search_in_project vs rg -l -F" 1.3 \
  "$INVOKE search_in_project '{\"path\":\"$ROOT\",\"query\":\"$QUERY\"}'" \
  "rg --no-config -l -F $QUERY $ROOT"
measure "index_project vs rg --files" 2 \
  "$INVOKE index_project '{\"path\":\"$ROOT\"}'" \
  "rg --no-config --files $ROOT"
measure "get_directory_tree vs find -maxdepth 7" 1.5 \
  "$INVOKE get_directory_tree '{\"path\":\"$ROOT\"}'" \
  "find $ROOT -maxdepth 7"
