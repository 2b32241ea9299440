#!/usr/bin/env bash
# Starts the built IDE under a plain X server (Xvfb, no window manager) on a
# copy of an example and drives it with real key presses: the window title
# must name "Tarvik IDE" and the file, Ctrl+N must open an untitled page,
# Ctrl+F4 must close it, and typing then Ctrl+S must write the file; Ctrl+G
# must move the caret to the line typed, F1 must open the guide's window, and
# a file dragged from another window (the drag-source helper, standing in for
# a file manager) must open on a page of its own; Alt+F4 ends the program. Then, started from "/" on a source given by its full path
# whose INCL and MEM name files relative to it, F12 must find the include and
# write the MEM file beside the source. Needs xvfb-run and xdotool (Debian
# packages xvfb, xdotool). Everything it writes stays in a temporary folder.
#   scripts/ide-xvfb-check.sh [build/TarvikIDE [build/tests/tarvik-drag-source]]
set -euo pipefail
cd "$(dirname "$0")/.."
ide=$(realpath "${1:-build/TarvikIDE}")
drag=$(realpath "${2:-build/tests/tarvik-drag-source}")
for tool in xvfb-run xdotool; do
  command -v "$tool" >/dev/null || { echo "ide-xvfb-check: $tool is missing" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp examples/pbt3_counter.psm "$work/"
printf '; dropped here\n' > "$work/dropped.psm"
mkdir "$work/proj"
printf 'count EQU $2A\r\n' > "$work/proj/lib.psm"
printf '  INCL "lib.psm"\r\n  MEM "count.mem"\r\n  LOAD s0, count\r\n' > "$work/proj/count.psm"

cat > "$work/drive.sh" <<'DRIVE'
#!/usr/bin/env bash
set -uo pipefail
cd "$1"
ide=$2
drag=$3
# On a failure the IDE's own output is shown, for what it said before it hung.
fail() {
  echo "ide-xvfb-check: FAILED: $*"
  for log in ide.log ide2.log; do [ -s "$log" ] && sed "s/^/  $log: /" "$log" | tail -20; done
  kill "$pid" 2>/dev/null; exit 1
}
# Waits for a visible window whose name matches $1 and prints its id. The wait
# ends as soon as it shows; the bound is generous because a loaded machine (a
# parallel test run) can take many seconds to start a Qt program.
wait_window() {
  for _ in $(seq 600); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
# Waits up to 20 s for window $1 to be named exactly $2.
wait_title() {
  for _ in $(seq 200); do
    [ "$(xdotool getwindowname "$1")" = "$2" ] && return 0
    sleep 0.1
  done
  fail "title is '$(xdotool getwindowname "$1")', expected '$2'"
}
# A settings file of its own, as after an earlier run: no about box.
printf '[Window]\n.key=\nLastVersion=%s\n' "$("$ide" --version | cut -d' ' -f2)" > settings.ini
# The test suite runs with the offscreen platform; this check needs the X server.
QT_QPA_PLATFORM=xcb TARVIK_SETTINGS=$PWD/settings.ini "$ide" pbt3_counter.psm > ide.log 2>&1 &
pid=$!
win=$(wait_window "Tarvik IDE") || fail "no main window"
wait_title "$win" "  Tarvik IDE  $PWD/pbt3_counter.psm"
echo "ide-xvfb-check: window title '$(xdotool getwindowname "$win")'"
xdotool windowfocus --sync "$win"
xdotool key ctrl+n
wait_title "$win" "  Tarvik IDE  "
echo "ide-xvfb-check: Ctrl+N opened an untitled page"
xdotool key ctrl+F4
wait_title "$win" "  Tarvik IDE  $PWD/pbt3_counter.psm"
echo "ide-xvfb-check: Ctrl+F4 closed it"
xdotool type "; saved"
xdotool key ctrl+s
for _ in $(seq 50); do
  head -c 7 pbt3_counter.psm | grep -q '; saved' && break
  sleep 0.1
done
head -c 7 pbt3_counter.psm | grep -q '; saved' || fail "Ctrl+S did not write the file"
echo "ide-xvfb-check: Ctrl+S wrote the file"
# Ctrl+G 5: what is typed next lands on line 5.
xdotool key ctrl+g
goto=$(wait_window "Go to Line") || fail "Ctrl+G opened no Go to Line dialog"
xdotool windowfocus --sync "$goto"
sleep 0.3
xdotool key ctrl+a
xdotool type "5"
xdotool key Return
for _ in $(seq 50); do xdotool search --onlyvisible --name "Go to Line" >/dev/null 2>&1 || break; sleep 0.1; done
xdotool windowfocus --sync "$win"
sleep 0.3
xdotool type "; line five"
xdotool key ctrl+s
for _ in $(seq 50); do
  sed -n 5p pbt3_counter.psm | grep -q '^; line five' && break
  sleep 0.1
done
sed -n 5p pbt3_counter.psm | grep -q '^; line five' || fail "Ctrl+G 5 did not put the caret on line 5: $(head -6 pbt3_counter.psm | tr "\n" "|")"
echo "ide-xvfb-check: Ctrl+G moved the caret to line 5"
# F1: the guide in its own window.
xdotool key F1
help=$(wait_window "Tarvik IDE Help") || fail "F1 opened no help window"
echo "ide-xvfb-check: F1 opened '$(xdotool getwindowname "$help")'"
xdotool windowfocus --sync "$help"
sleep 0.3
xdotool key Escape
for _ in $(seq 50); do xdotool search --onlyvisible --name "Tarvik IDE Help" >/dev/null 2>&1 || break; sleep 0.1; done
xdotool search --onlyvisible --name "Tarvik IDE Help" >/dev/null 2>&1 && fail "Escape did not close the help window"
xdotool windowfocus --sync "$win"
# A file dragged from another program and dropped on the editor opens on a
# page of its own, which becomes the active one.
QT_QPA_PLATFORM=xcb "$drag" "$PWD/dropped.psm" > drag.log 2>&1 &
dragpid=$!
source=$(wait_window "drag source") || fail "the drag source did not start"
eval "$(xdotool getwindowgeometry --shell "$source")"
xdotool mousemove $((X + 80)) $((Y + 60)) mousedown 1
sleep 0.3
eval "$(xdotool getwindowgeometry --shell "$win")"
for step in 1 2 3 4 5 6 7 8; do
  xdotool mousemove $((X + 100 + step * 40)) $((Y + 250 + step * 10))
  sleep 0.1
done
xdotool mouseup 1
wait_title "$win" "  Tarvik IDE  $PWD/dropped.psm"
wait "$dragpid" 2>/dev/null || true
echo "ide-xvfb-check: a dropped file opened on a page of its own"
xdotool windowfocus --sync "$win"
xdotool key alt+F4
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "Alt+F4 did not end the program"
wait "$pid" || fail "the program ended with status $?"
echo "ide-xvfb-check: Alt+F4 ended the program"

# Started from the root folder, as a launcher might: the source's own folder
# counts, not the working one.
(cd / && exec env QT_QPA_PLATFORM=xcb TARVIK_SETTINGS="$1/settings.ini" "$ide" "$1/proj/count.psm" > "$1/ide2.log" 2>&1) &
pid=$!
win=$(wait_window "Tarvik IDE") || fail "no main window for the run from /"
wait_title "$win" "  Tarvik IDE  $1/proj/count.psm"
xdotool windowfocus --sync "$win"
xdotool key F12
for _ in $(seq 150); do [ -f proj/count.mem ] && break; sleep 0.1; done
[ -f proj/count.mem ] || fail "F12 did not write proj/count.mem"
head -1 proj/count.mem | grep -Eq '^@0000  0*2A ' || fail "count.mem does not hold the included value"
echo "ide-xvfb-check: F12 from / found the include and wrote the MEM file beside the source"
xdotool key alt+F4
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "Alt+F4 did not end the second run"
wait "$pid" || fail "the second run ended with status $?"
echo "ide-xvfb-check: all passed"
DRIVE
chmod +x "$work/drive.sh"
xvfb-run -a -s "-screen 0 1280x800x24" "$work/drive.sh" "$work" "$ide" "$drag"
