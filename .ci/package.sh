#!/usr/bin/env bash
# SPDX-License-Identifier: ISC
# SPDX-FileCopyrightText: 2027 The Grolt-S developers
# The Debian package, as a packager builds it: dpkg-buildpackage on a copy of the tree (it writes
# into the tree and beside it), lintian with no error or warning allowed, then, as root, the
# package installed and run from where it put things: grolt renders, lv2ls lists the plug-ins and
# lv2apply runs one. A package that was not installed before is removed again at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d "${TMPDIR:-/tmp}/grolt-package.XXXXXX")
installed_here=false
cleanup() {
  if $installed_here; then dpkg --purge grolt-s >/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

mkdir "$work/grolt-s"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard | tar --null -T - -c | tar -x -C "$work/grolt-s"
else
  tar -c --exclude='./build*' --exclude=./.git . | tar -x -C "$work/grolt-s"
fi
echo "+ dpkg-buildpackage -b -us -uc -j$(nproc)"
(cd "$work/grolt-s" && dpkg-buildpackage -b -us -uc -j"$(nproc)") >"$work/build.log" 2>&1 ||
  { tail -n 40 "$work/build.log" >&2; echo "FAIL: dpkg-buildpackage" >&2; exit 1; }
version=$(dpkg-parsechangelog -l debian/changelog -S Version)
deb="$work/grolt-s_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "FAIL: no $deb" >&2; exit 1; }

echo "+ lintian"
# Root is how CI runs; lintian's note about it is not about the package.
lintian_status=0
lintian --fail-on error,warning "$work"/grolt-s_"${version}"_*.changes >"$work/lintian.log" 2>&1 || lintian_status=$?
grep -v 'running with root privileges' "$work/lintian.log" || true
[ $lintian_status = 0 ] || { echo "FAIL: lintian reports errors or warnings" >&2; exit 1; }

if [ "$(id -u)" != 0 ]; then
  echo "package built and checked; installing it needs root: skipped"
  exit 0
fi
dpkg-query -W -f='${Status}' grolt-s 2>/dev/null | grep -q "install ok installed" || installed_here=true
echo "+ dpkg -i $(basename "$deb")"
dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; echo "FAIL: dpkg -i" >&2; exit 1; }

cd "$work"
for file in /usr/bin/grolt /usr/lib/grolt-s/Grolt-S.aaxplugin/Contents/x86_64-linux/Grolt-S.so \
  /usr/lib/lv2/grolt-s.lv2/manifest.ttl /usr/share/man/man1/grolt.1.gz /usr/share/bash-completion/completions/grolt \
  /usr/share/zsh/vendor-completions/_grolt /usr/share/doc/grolt-s/copyright; do
  dpkg -L grolt-s | grep -qxF "$file" || { echo "FAIL: the package has no $file" >&2; exit 1; }
done
[ "$(/usr/bin/grolt --version)" = "grolt $version" ] ||
  { echo "FAIL: grolt --version says '$(/usr/bin/grolt --version)', the package $version" >&2; exit 1; }
/usr/bin/grolt render --no-progress >render.log 2>&1 && [ -s grolt-demo.wav ] ||
  { cat render.log >&2; echo "FAIL: the installed grolt does not render" >&2; exit 1; }
echo "ok   the installed grolt $version renders the demo"
# Where hosts look without being told: the default LV2 path.
env -u LV2_PATH lv2ls >ls.txt
grep -qx 'urn:grolt-s:mono' ls.txt && grep -qx 'urn:grolt-s:stereo' ls.txt ||
  { cat ls.txt >&2; echo "FAIL: lv2ls does not list the installed plug-ins" >&2; exit 1; }
env -u LV2_PATH lv2apply -i grolt-demo.wav -o lv2.wav urn:grolt-s:stereo >lv2apply.log 2>&1 && [ -s lv2.wav ] ||
  { cat lv2apply.log >&2; echo "FAIL: lv2apply cannot run the installed plug-in" >&2; exit 1; }
echo "ok   lv2ls lists the installed plug-ins and lv2apply runs the stereo one"
