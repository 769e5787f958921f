#!/usr/bin/env bash
# Renders the documentation's pictures from their Graphviz sources (docs/*.dot -> docs/*.svg).
# With --verificar it renders to a temporary folder and fails when a committed picture differs
# from its source, so a changed source without its picture is caught by the tests.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
command -v dot >/dev/null || { echo "figuras: dot not found: run scripts/setup.sh (graphviz)" >&2; exit 1; }

verificar=false
[ "${1:-}" = "--verificar" ] && verificar=true
temporaria=$(mktemp -d)
trap 'rm -rf "$temporaria"' EXIT

falhas=0
for fonte in "$ROOT"/docs/*.dot; do
  figura="${fonte%.dot}.svg"
  dot -Tsvg "$fonte" -o "$temporaria/figura.svg"
  if $verificar; then
    if ! cmp -s "$temporaria/figura.svg" "$figura"; then
      echo "figuras: $(basename "$figura") differs from $(basename "$fonte"): run make figuras" >&2
      falhas=1
    fi
  else
    mv "$temporaria/figura.svg" "$figura"
    echo "figuras: $(basename "$figura")"
  fi
done
exit "$falhas"
