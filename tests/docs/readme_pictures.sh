#!/bin/bash
# The README's picture commands make the pictures it shows: each line that runs a program
# of ./build/ and then convert, run in an empty folder with the programs of this build,
# writes a PNG with the pixels of the picture of that name in docs/.
#
#   readme_pictures.sh README.md BUILD_DIR
#
# Without ImageMagick the test is skipped (exit code 77), except in CI.
set -euo pipefail
readme=$1
build=$(cd "$2" && pwd)
docs=$(dirname "$readme")/docs

if ! command -v convert >/dev/null || ! command -v compare >/dev/null; then
  if [ -n "${CI:-}" ]; then
    echo "readme_pictures: ImageMagick (convert, compare) is needed in CI" >&2
    exit 1
  fi
  echo "readme_pictures: no ImageMagick; skipped"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

commands=$(grep -o '^`\./build/[^`]* && convert [^`]*`$' "$readme" | tr -d '`' || true)
if [ -z "$commands" ]; then
  echo "readme_pictures: no picture command found in $readme" >&2
  exit 1
fi
failed=0
while IFS= read -r command; do
  picture=$(grep -o 'docs/[A-Za-z0-9_-]*\.png' <<<"$command" | tail -n 1)
  rm -rf "${work:?}"/* && mkdir "$work/docs"
  if ! (cd "$work" && sh -c "${command//.\/build\//$build/}" >/dev/null); then
    echo "readme_pictures: the command failed: $command" >&2
    failed=1
    continue
  fi
  differ=$(compare -metric AE "$work/$picture" "$docs/${picture#docs/}" null: 2>&1 || true)
  if [ "${differ%% *}" != 0 ]; then
    echo "readme_pictures: $picture: $differ pixels differ from the picture shown; the command: $command" >&2
    failed=1
  fi
done <<<"$commands"
exit $failed
