#!/usr/bin/env bash
# Neovim's built-in LSP client, set up by editors/neovim/tarvik.lua with
# tarvik-lsp found on PATH, on an example with a mistyped label: it must
# report the diagnostic that tarvik-lsp sends. Skipped (status 77) without nvim.
#   nvim_test.sh PATH-TO-tarvik-lsp SOURCE-DIR
set -euo pipefail
server=$(realpath "${1:?tarvik-lsp}")
top=$(realpath "${2:?source folder}")
if ! command -v nvim >/dev/null; then
  echo "SKIP: nvim is not installed (Debian package neovim)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
ln -s "$server" "$work/bin/tarvik-lsp"
sed 's/CALL  wait/CALL  wiat/' "$top/examples/pbt3_counter.psm" > "$work/counter.psm"
grep -q 'CALL  wiat' "$work/counter.psm"

# No user configuration, no shada or swap files of the user's.
out=$(cd "$work" && HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
  XDG_STATE_HOME="$work/state" TARVIK_SETTINGS="$work/settings.ini" PATH="$work/bin:$PATH" \
  TARVIK_SOURCE="$work/counter.psm" \
  timeout -k 5 60 nvim --headless --clean -n -i NONE -u NONE -c "filetype on" \
    -c "luafile $top/editors/neovim/tarvik.lua" -c "luafile $top/tests/lsp/nvim_client.lua" 2>"$work/err") || {
  echo "nvim failed:"; cat "$work/err"; exit 1; }
expected='26:10:Undefined:Undefined: The expression uses a name that is not defined (an EQU may only use names defined above it).'
if [ "$out" != "$expected" ]; then
  echo "nvim reported:"; echo "$out"; echo "expected:"; echo "$expected"; cat "$work/err"; exit 1
fi
echo "nvim $(nvim --version | head -1): $out"
