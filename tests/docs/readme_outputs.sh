#!/bin/bash
# What the README's commands leave in the tree: every file that a command of ./build/
# writes (> FILE, --dump, --save, --plot, --record), and the run key w's files, is one
# that git ignores and none that it tracks; a web server in a command listens on the
# loopback address alone.
#
#   readme_outputs.sh README.md
#
# Outside a git checkout the test is skipped (exit code 77), except in CI.
set -euo pipefail
readme=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
top=$(dirname "$readme")
cd "$top"
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  if [ -n "${CI:-}" ]; then
    echo "readme_outputs: $top must be a git checkout in CI" >&2
    exit 1
  fi
  echo "readme_outputs: $top is not a git checkout; skipped"
  exit 77
fi

failed=0
outputs=$(grep -o '\./build/[a-z]* [^`]*' "$readme" |
            grep -oE '(>|--dump|--save|--plot|--record) [^ |&;`]+' | awk '{print $2}' | sort -u)
if [ -z "$outputs" ]; then
  echo "readme_outputs: no command output found in $readme" >&2
  exit 1
fi
# w writes PROGRAM-GEN.txt or PROGRAM-GEN-K.txt where the program started: the top or patterns/.
for file in $outputs hazocell-12.txt vekcell-0-2.txt patterns/hazocell-7.txt; do
  case $file in /dev/*|-) continue ;; esac
  if git ls-files --error-unmatch -- "$file" >/dev/null 2>&1; then
    echo "readme_outputs: $file: a command of the README writes over this tracked file" >&2
    failed=1
  elif ! git check-ignore -q --no-index -- "$file"; then
    echo "readme_outputs: $file: written by a command of the README but not in .gitignore" >&2
    failed=1
  fi
done

while IFS= read -r command; do
  if ! grep -qE -- '(-b|--bind) 127\.0\.0\.1' <<<"$command"; then
    echo "readme_outputs: the web server listens beyond the loopback address: $command" >&2
    failed=1
  fi
done < <(grep -o 'http\.server.*' "$readme" || true)
exit $failed
