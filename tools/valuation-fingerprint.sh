#!/usr/bin/env bash
# Values copies of database folders with quarnel_valuate and writes, per folder, the tool's output
# and a full `sqlite3 .dump` of the valued database into an output folder. Two output folders
# made by two builds (before and after a change to the engines or the dataset layer) must be
# identical: `diff -r before after` shows any stored number that moved.
#
#   tools/valuation-fingerprint.sh <quarnel_valuate> <output folder> <database folder>...
#
# The copies live in a temporary folder; the databases given are not touched.
set -euo pipefail
if [ $# -lt 3 ]; then
  echo "usage: $0 <quarnel_valuate> <output folder> <database folder>..." >&2
  exit 2
fi
valuate=$1
out=$2
shift 2
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for db in "$@"; do
  name=$(basename "$db")
  cp -r "$db" "$work/$name"
  status=0
  "$valuate" "$work/$name" >"$out/$name.valuate" 2>"$out/$name.stderr" || status=$?
  echo "exit $status" >>"$out/$name.valuate"
  sqlite3 "$work/$name/Quarnel.sqlite" .dump >"$out/$name.dump"
done
