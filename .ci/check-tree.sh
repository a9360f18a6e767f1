#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# SPDX-FileCopyrightText: 2027 The Grolt-S developers
# Checks of the source tree itself, run by ctest:
#   check-tree.sh spdx     every tracked file whose format has comments opens with its two SPDX lines
#   check-tree.sh release  the version and the build dependencies are the same everywhere they are written
#   check-tree.sh format   every C and C++ file is as clang-format (the project's .clang-format) writes it
set -euo pipefail
cd "$(dirname "$0")/.."

# Tracked files (a tree without git: every file but the build folders).
files() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files --cached --others --exclude-standard
  else
    find . -type f ! -path './.git/*' ! -path './build*' ! -path './obj-*' | sed 's|^\./||'
  fi
}

# Formats that cannot carry a comment, and data: documentation, the licence itself, pictures,
# fuzz seeds, JSON, and the Debian files whose syntax has no comment line.
exempt() { # PATH
  case $1 in
    *.md | LICENSE | *.png | *.json | Tests/Fuzz/corpus/*) return 0 ;;
    debian/changelog | debian/copyright | debian/source/format) return 0 ;;
  esac
  return 1
}

spdx() {
  local bad=() file
  while IFS= read -r file; do
    [ -f "$file" ] || continue
    exempt "$file" && continue
    if ! head -n 5 "$file" | grep -q 'SPDX-License-Identifier: ISC' ||
      ! head -n 5 "$file" | grep -q 'SPDX-FileCopyrightText: '; then
      bad+=("$file")
    fi
  done < <(files)
  if [ ${#bad[@]} -gt 0 ]; then
    printf 'no SPDX-License-Identifier and SPDX-FileCopyrightText lines at the top of: %s\n' "${bad[@]}" >&2
    exit 1
  fi
  echo "every source, script and build file has its SPDX lines"
}

release() {
  local version changelog_version failed=0
  version=$(sed -n 's/^project(GroltS VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
  [ -n "$version" ] || { echo "CMakeLists.txt has no project version" >&2; exit 1; }
  changelog_version=$(sed -n '1s/^grolt-s (\([^)]*\)).*/\1/p' debian/changelog)
  if [ "$changelog_version" != "$version" ]; then
    echo "debian/changelog is at $changelog_version, the project at $version" >&2
    failed=1
  fi
  if ! grep -qx "## $version" CHANGELOG.md; then
    echo "CHANGELOG.md has no section for $version" >&2
    failed=1
  fi
  # Build-Depends, without versions and the debhelper level: exactly what .ci/install --list-build names.
  local declared wanted
  declared=$(awk '/^Build-Depends:/ {on = 1; sub(/^Build-Depends:/, "")} on && /^[A-Za-z-]+:/ && !/^Build-Depends:/ {on = 0}
    on {print}' debian/control | tr ',' '\n' | sed 's/([^)]*)//; s/^[[:space:]]*//; s/[[:space:]]*$//' |
    grep -v '^$' | grep -v '^debhelper-compat$' | sort)
  wanted=$(bash .ci/install --list-build | grep -v '^build-essential$' | sort)
  if [ "$declared" != "$wanted" ]; then
    echo "debian/control's Build-Depends differ from .ci/install --list-build:" >&2
    diff <(echo "$wanted") <(echo "$declared") >&2 || true
    failed=1
  fi
  [ $failed = 0 ] && echo "version $version in CMakeLists.txt, debian/changelog and CHANGELOG.md; Build-Depends as .ci/install"
  return $failed
}

# Formatting differs between clang-format's major versions; the tree is kept as Debian 12's
# (version 14) writes it. Without clang-format the check is skipped (status 77).
format() {
  local tool bad=() file
  tool=$(command -v clang-format-14 || command -v clang-format || true)
  [ -n "$tool" ] || { echo "clang-format is not installed: not checked"; exit 77; }
  while IFS= read -r file; do
    case $file in *.c | *.cpp | *.h) ;; *) continue ;; esac
    [ -f "$file" ] || continue
    "$tool" --style=file "$file" | cmp -s - "$file" || bad+=("$file")
  done < <(files)
  if [ ${#bad[@]} -gt 0 ]; then
    printf 'not as clang-format writes it (run clang-format -i on it): %s\n' "${bad[@]}" >&2
    exit 1
  fi
  echo "every C and C++ file is formatted"
}

case "${1:-}" in
  spdx) spdx ;;
  release) release ;;
  format) format ;;
  *) echo "usage: check-tree.sh spdx|release|format" >&2; exit 2 ;;
esac
