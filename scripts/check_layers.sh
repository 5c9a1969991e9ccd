#!/usr/bin/env bash
# Checks the include layers of Source/cpp: a file may include only its own
# folder and the folders below it; build_config.h, at the root, anyone.
# Includes are written from Source/cpp ("core/position.h"). Prints every
# include that breaks the order and exits 1 when there is one.
set -euo pipefail
cd "$(dirname "$0")/../Source/cpp"

# Lowest first.
layers=(platform core eval book tablebase search uci)

rank_of() {
  local i
  for i in "${!layers[@]}"; do
    [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }
  done
  echo -1
}

status=0
while IFS= read -r file; do
  folder=${file%%/*}
  own=$(rank_of "$folder")
  if [ "$own" -lt 0 ]; then
    echo "$file: folder '$folder' has no place in the layer order"
    status=1
    continue
  fi
  while IFS= read -r line; do
    inc=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1/' <<<"$line")
    [ "$inc" = "build_config.h" ] && continue
    if [[ "$inc" != */* ]]; then
      echo "$file: \"$inc\" is not written from Source/cpp"
      status=1
      continue
    fi
    target=$(rank_of "${inc%%/*}")
    if [ "$target" -lt 0 ]; then
      echo "$file: \"$inc\" names no layer"
      status=1
    elif [ "$target" -gt "$own" ]; then
      echo "$file: \"$inc\" is above $folder"
      status=1
    fi
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
done < <(find . -mindepth 2 -type f \( -name '*.h' -o -name '*.cpp' \) | sed 's|^\./||' | sort)

# Files at the root: only the per-build settings live there.
while IFS= read -r file; do
  [ "$file" = "build_config.h" ] && continue
  echo "$file: only build_config.h lives at the root of Source/cpp"
  status=1
done < <(find . -maxdepth 1 -type f \( -name '*.h' -o -name '*.cpp' \) | sed 's|^\./||')

[ $status -eq 0 ] && echo "layers: every include keeps the order ${layers[*]}"
exit $status
