#!/usr/bin/env bash
# Runs a replay (its program, then its arguments) with the temporary folder pointed at a fresh one: fails when
# the replay fails or leaves anything behind there.
set -u
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
TMPDIR="$tmp" "$@" || exit $?
left=$(ls -A "$tmp")
if [ -n "$left" ]; then
  echo "left in the temporary folder: $left" >&2
  exit 1
fi
