#!/usr/bin/env bash
# Pictures of the IDE as a user first meets it, under a plain X server with a
# window manager (Xvfb and openbox), on a settings file of its own: the first
# start (about box, then the window with its title bar and the default
# colours), and after the IDE was killed with a change unsaved, the question
# of the next start and the page it brings back.
#   scripts/xvfb-screenshots.sh [BUILD_DIR [OUTPUT_DIR]]
# Writes first-start-about.png, first-start.png, recovery-question.png and
# recovered.png. Needs xvfb, xdotool, openbox and imagemagick (import).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
out=$(realpath -m "${2:-$build/screenshots}")
for tool in xvfb-run xdotool openbox import; do
  command -v "$tool" >/dev/null || { echo "xvfb-screenshots: $tool is missing" >&2; exit 2; }
done
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp examples/pbt3_counter.psm "$work/"

cat > "$work/drive.sh" <<'DRIVE'
#!/usr/bin/env bash
set -uo pipefail
cd "$1"
ide=$2
out=$3
export QT_QPA_PLATFORM=xcb TARVIK_SETTINGS=$PWD/settings.ini
openbox >/dev/null 2>&1 &
wm=$!
# Waits up to 60 s for a visible window whose name matches $1.
wait_window() {
  for _ in $(seq 600); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
"$ide" pbt3_counter.psm > ide.log 2>&1 &
pid=$!
about=$(wait_window "^ *About *$") || { echo "xvfb-screenshots: no about box"; exit 1; }
sleep 1
import -window root "$out/first-start-about.png"
xdotool windowfocus --sync "$about" key Return
sleep 1
import -window root "$out/first-start.png"
win=$(wait_window "Tarvik IDE") || { echo "xvfb-screenshots: no main window"; exit 1; }
xdotool windowfocus --sync "$win"
xdotool type "; unsaved change"
# The recovery copy is written a few seconds after the last change.
sleep 6
kill -9 "$pid"
wait "$pid" 2>/dev/null
"$ide" > ide2.log 2>&1 &
pid=$!
question=$(wait_window "^ *Tarvik IDE *$") || { echo "xvfb-screenshots: no recovery question"; exit 1; }
sleep 1
import -window root "$out/recovery-question.png"
xdotool windowfocus --sync "$question" key Return
sleep 1
import -window root "$out/recovered.png"
kill "$pid" "$wm" 2>/dev/null
sleep 0.5
kill -9 "$pid" 2>/dev/null
exit 0
DRIVE
chmod +x "$work/drive.sh"
xvfb-run -a -s "-screen 0 1280x800x24" "$work/drive.sh" "$work" "$build/TarvikIDE" "$out"
echo "xvfb-screenshots: wrote $out/first-start-about.png first-start.png recovery-question.png recovered.png"
