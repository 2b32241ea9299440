#!/usr/bin/env bash
# Builds the Debian package from a built tree (cpack -G DEB, into a scratch
# folder) and has lintian check it: no error may be reported. Skips (exit 77)
# where dpkg-deb or lintian is missing.
#   scripts/check-package.sh BUILD_DIR
set -euo pipefail
build=$(realpath "${1:?build folder}")
for tool in cpack dpkg-deb lintian; do
  command -v "$tool" >/dev/null || { echo "check-package: SKIPPED: $tool is not installed"; exit 77; }
done
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; echo "check-package: FAILED: cpack"; exit 1; }
deb=$(ls "$out"/*.deb)
# What a package needs beside the programs: the documentation folder
# after the package, compressed manual pages, the copyright and changelog.
contents=$(dpkg-deb -c "$deb")
for path in ./usr/share/doc/tarvik-ide/copyright ./usr/share/doc/tarvik-ide/changelog.gz \
            ./usr/share/doc/tarvik-ide/guide/ide.md ./usr/share/man/man1/TarvikIDE.1.gz; do
  grep -q " $path\$" <<<"$contents" || { echo "check-package: FAILED: $path is not in the package"; exit 1; }
done
if lintian --fail-on error --tag-display-limit 0 "$deb" >"$out/lintian.log" 2>&1; then
  grep -v 'running with root privileges' "$out/lintian.log" || true
  echo "check-package: lintian reports no error for $(basename "$deb")"
else
  cat "$out/lintian.log"
  echo "check-package: FAILED: lintian reports errors"
  exit 1
fi
