#!/usr/bin/env bash
# Fails when engine, utility, sample or launcher code includes a header that is
# internal to the platform layer. A game sees only src/platform/include/ (the
# Windows-named headers and the tests' control header); everything else under
# src/platform/ belongs to the layer.
set -euo pipefail
cd "$(dirname "$0")/.."

root=$(pwd)
platform=$root/src/platform

# Is this existing file one of the layer's own headers?
internal() {
  [[ $1 == *platform/* ]] || return 1
  local file
  file=$(realpath -m "$1")
  [[ $file == "$platform"/* && $file != "$platform"/include/* ]]
}

dirs=()
for d in src/engine src/utils src/brelix examples launcher; do
  [ -d "$d" ] && dirs+=("$d")
done
[ ${#dirs[@]} -gt 0 ] || exit 0

bad=0
while IFS= read -r hit; do
  src=${hit%%:*}
  rest=${hit#*:}
  line=${rest%%:*}
  text=${rest#*:}
  [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*([\"\<])([^\">]+) ]] || continue
  quote=${BASH_REMATCH[1]}
  path=${BASH_REMATCH[2]}
  found=""
  # Quoted includes look beside the including file first.
  if [ "$quote" = '"' ] && [ -f "${src%/*}/$path" ]; then
    found=${src%/*}/$path
  else
    # The directories a build could reach the header through: the engine's
    # source root, and the layer's private root.
    for base in src src/platform; do
      if [ -f "$base/$path" ]; then
        found=$base/$path
        break
      fi
    done
  fi
  if [ -n "$found" ] && internal "$found"; then
    echo "$src:$line: includes the platform layer's internal header $path" >&2
    bad=1
  fi
done < <(grep -rnE --include='*.h' --include='*.hpp' --include='*.inl' --include='*.c' --include='*.cpp' \
           '^[[:space:]]*#[[:space:]]*include' "${dirs[@]}")

# The utilities and the binary data layer sit below the engine.
while IFS= read -r hit; do
  echo "${hit%%:*}: includes the engine from below it: ${hit#*:*:}" >&2
  bad=1
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"engine/' src/utils src/brelix || true)

if [ $bad -ne 0 ]; then
  echo "only the headers under src/platform/include/ are for code outside the platform layer" >&2
  exit 1
fi
echo "platform includes: engine code uses only public headers"
