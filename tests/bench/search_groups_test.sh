#!/bin/bash
# bench_search_bench --groups writes each member's path as the bytes the file
# system holds, a name that is not UTF-8 included.
set -euo pipefail
bench="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_STATE_HOME="$work/home/.state"
mkdir -p "$work/tree" "$HOME"
printf 'same content\n' >"$work/tree/$(printf 'caf\xe9')"
printf 'same content\n' >"$work/tree/$(printf 'raw\xff\xfe')"
printf 'same content\n' >"$work/tree/plain"
"$bench" "$work/tree" size --groups "$work/groups" >/dev/null
expected=$(printf '%s\0' "$work/tree/$(printf 'caf\xe9')" "$work/tree/plain" "$work/tree/$(printf 'raw\xff\xfe')" | od -An -tx1)
# One group: the three paths in byte order, each ended by a NUL, then a NUL.
actual=$(head -c -1 "$work/groups" | od -An -tx1)
if [ "$actual" != "$expected" ] || [ "$(tail -c 1 "$work/groups" | od -An -tx1 | tr -d ' ')" != "00" ]; then
    echo "groups file differs:"; od -c "$work/groups"; exit 1
fi
echo "raw bytes kept"
