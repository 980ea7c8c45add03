#!/usr/bin/env bash
# Fails when two folders of src/ include each other: folders depend downwards only.
set -euo pipefail
cd "$(dirname "$0")/../src"

edges=$(grep -rHo '^#include "[a-z_]*/' --include='*.h' --include='*.cpp' . |
  sed -E 's#^\./([a-z_]+)/[^:]*:\#include "([a-z_]+)/#\1 \2#' | awk '$1 != $2' | sort -u)

status=0
while read -r from to; do
  [ -z "$from" ] && continue
  if grep -qx "$to $from" <<<"$edges"; then
    if [[ "$from" < "$to" ]]; then
      echo "src/$from and src/$to include each other:" >&2
      grep -rln "^#include \"$to/" "$from" | sed "s#^#  $from -> $to: #" >&2
      grep -rln "^#include \"$from/" "$to" | sed "s#^#  $to -> $from: #" >&2
    fi
    status=1
  fi
done <<<"$edges"
[ $status -eq 0 ] && echo "folder includes: no two folders of src/ include each other"
exit $status
