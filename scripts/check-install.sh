#!/usr/bin/env bash
# Installs a built tree into a scratch prefix and checks what a Linux desktop
# needs: the programs, a desktop entry that opens files with the IDE, its
# icon, and the MIME type for .psm sources; ipwizard's entry and icon.
#   scripts/check-install.sh BUILD_DIR
set -euo pipefail
build=$(realpath "${1:?build folder}")
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
fail() { echo "check-install: FAILED: $*"; exit 1; }
for program in TarvikIDE tarvik-asm tarvik-sim tarvik-lsp; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is missing"
done
[ -f "$prefix/share/man/man1/tarvik-lsp.1.gz" ] || fail "no manual page of tarvik-lsp (compressed)"
[ -f "$prefix/share/doc/tarvik-ide/editors/vscode/package.json" ] || fail "no VS Code extension folder"
desktop=$prefix/share/applications/tarvik-ide.desktop
[ -f "$desktop" ] || fail "no desktop entry"
grep -qx 'Exec=TarvikIDE %F' "$desktop" || fail "the desktop entry does not open files with TarvikIDE"
grep -qx 'MimeType=text/x-picoblaze-asm;' "$desktop" || fail "the desktop entry names no MIME type"
grep -qx 'Icon=tarvik-ide' "$desktop" || fail "the desktop entry names no icon"
[ -f "$prefix/share/icons/hicolor/scalable/apps/tarvik-ide.svg" ] || fail "no icon"
mime=$prefix/share/mime/packages/tarvik-ide.xml
[ -f "$mime" ] || fail "no MIME type"
grep -q '<mime-type type="text/x-picoblaze-asm">' "$mime" || fail "MIME type has another name"
grep -qF '<glob pattern="*.psm"' "$mime" || fail "MIME type lacks *.psm"
# Every x86 assembly file is *.asm: the type does not claim them.
grep -qF '*.asm' "$mime" && fail "MIME type claims *.asm"
# An install below a prefix registers the type there at once.
if command -v update-mime-database >/dev/null; then
  [ -f "$prefix/share/mime/mime.cache" ] || fail "the install did not run update-mime-database"
  grep -q 'text/x-picoblaze-asm' "$prefix/share/mime/globs2" || fail "the registered types lack text/x-picoblaze-asm"
fi
# The guide that Help shows, in the folder named after the package.
[ -f "$prefix/share/doc/tarvik-ide/guide/ide.md" ] || fail "the guide is not in share/doc/tarvik-ide/guide"
[ -d "$prefix/share/doc/tarvik-ide/examples" ] || fail "the examples are not in share/doc/tarvik-ide"
[ ! -e "$prefix/share/doc/TarvikIDE" ] || fail "a documentation folder named after the project, not the package"
# ipwizard, where it was built: its own entry and picture.
wizard=$prefix/share/applications/ipwizard.desktop
if [ -e "$prefix/bin/ipwizard" ]; then
  [ -f "$wizard" ] || fail "no desktop entry for ipwizard"
  grep -qx 'Icon=ipwizard' "$wizard" || fail "the ipwizard entry names no icon"
  [ -f "$prefix/share/icons/hicolor/scalable/apps/ipwizard.svg" ] || fail "no ipwizard icon"
fi
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate"
  if [ -f "$wizard" ]; then desktop-file-validate "$wizard" || fail "desktop-file-validate ipwizard"; fi
fi
echo "check-install: all present in $prefix"
