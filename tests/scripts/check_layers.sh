#!/usr/bin/env bash
# Checks that the program's source folders include only the layers below their own
# (the table below, drawn in the README's layout section) and never each other in a circle.
set -euo pipefail

src=${1:-$(dirname "$0")/../../src}

# folder: the folders of ours it may include
declare -A allowed=(
  [grid]=""
  [platform]=""
  [midi]="platform"
  [processor]="grid platform"
  [ui]="platform"
  [devices]="midi grid platform"
  [engine]="processor devices midi grid platform"
  [editor]="processor devices ui midi grid platform"
  [app]="editor engine devices processor ui midi grid platform"
)

[[ -d $src ]] || { echo "check_layers: no source folder at $src" >&2; exit 2; }

status=0
edges=()
found=0

while IFS= read -r -d '' file; do
  folder=${file#"$src"/}
  folder=${folder%%/*}

  if [[ -z ${allowed[$folder]+set} ]]; then
    echo "check_layers: ${file#"$src"/} is in a folder the layer table does not name" >&2
    status=1
    continue
  fi

  while IFS= read -r included; do
    target=${included%%/*}
    [[ $target == "$folder" || -z ${allowed[$target]+set} ]] && continue
    found=$((found + 1))
    edges+=("$folder $target")

    if [[ " ${allowed[$folder]} " != *" $target "* ]]; then
      echo "check_layers: ${file#"$src"/} includes \"$included\": $folder may include only: ${allowed[$folder]:-nothing of ours}" >&2
      status=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\/[^"]*\)".*/\1/p' "$file")
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)

((found > 0)) || { echo "check_layers: no includes between folders found under $src: nothing was checked" >&2; exit 2; }

# tsort names a loop among the folders' includes, whatever the table says.
loops=$(mktemp)
if ! printf '%s\n' "${edges[@]}" | sort -u | tsort >/dev/null 2>"$loops"; then
  echo "check_layers: folders include each other in a circle:" >&2
  cat "$loops" >&2
  status=1
fi
rm -f "$loops"

((status == 0)) && echo "check_layers: $found includes between folders, all pointing down"
exit $status
