#!/usr/bin/env bash
# Fails when a source file includes a header of a higher layer.
#
# The layers, bottom to top (a folder may include its own layer and those
# below it, never one above):
#   0 platform
#   1 catalogue
#   2 OrbicaMedia OrbicaDecomp Coverlink Docforge drives
#   3 ui
#   4 panes enrol reports transfer
#   5 shell
# tools, tests, fuzz and bench stand above everything and are not checked.
#
# Usage: scripts/check-layers.sh [ROOT]   (default: the checkout holding it)
set -euo pipefail
ROOT=${1:-"$(cd "$(dirname "$0")/.." && pwd)"}
cd "$ROOT"

declare -A LAYER=(
  [platform]=0
  [catalogue]=1
  [OrbicaMedia]=2 [OrbicaDecomp]=2 [Coverlink]=2 [Docforge]=2 [drives]=2
  [ui]=3
  [panes]=4 [enrol]=4 [reports]=4 [transfer]=4
  [shell]=5
)

offences=0
checked=0
for folder in "${!LAYER[@]}"; do
  [[ -d $folder ]] || continue
  own=${LAYER[$folder]}
  checked=$((checked + $(find "$folder" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.c' \) | wc -l)))
  # file:line:text of every include line below the folder
  while IFS= read -r hit; do
    file=${hit%%:*}; rest=${hit#*:}; lineno=${rest%%:*}; line=${rest#*:}
    [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"\<]([^\"\>]+)[\"\>] ]] || continue
    target=${BASH_REMATCH[1]}
    top=${target%%/*}
    [[ $top == "$target" ]] && continue          # same-folder include
    [[ -n ${LAYER[$top]+x} ]] || continue         # a library's header
    if (( ${LAYER[$top]} > own )); then
      echo "$file:$lineno: includes \"$target\" ($top is above $folder)"
      offences=$((offences + 1))
    fi
  done < <(grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.c' \
             '^[[:space:]]*#[[:space:]]*include' "$folder" || true)
done

if (( offences > 0 )); then
  echo "check-layers: $offences include(s) point up a layer"
  exit 1
fi
echo "check-layers: $checked files, every include points down or sideways"
