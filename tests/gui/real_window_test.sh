#!/usr/bin/env bash
# The real kormerge on a real X server (Xvfb, with the openbox window manager), with no test
# seams: types the paths of three sample recordings into the start-up dialog, resizes the
# window, merges with the keyboard, and compares the merged file byte for byte with what
# kormerge-cli merge makes of the same files. Large fonts (QT_FONT_DPI=144) on a screen 1000
# pixels high: the window must fit it. Then the ways a person could lose data: a file that does
# not load blocks the merge until removed; a relative output name lands beside the recordings;
# Enter on Close closes; after Stop the window names the incomplete output. Then merges a folder
# with --folder, the same way.
# Usage: real_window_test.sh KORMERGE KORMERGE_CLI KORMERGE_SAMPLES CLIPBOARD_TEXT
set -euo pipefail
# Absolute, as the program is started from other folders below.
kormerge=$(realpath "$1") cli=$(realpath "$2") samples_tool=$(realpath "$3")
clipboard_text=$(realpath "$4")

for tool in Xvfb openbox xdotool; do
  if ! command -v "$tool" >/dev/null; then
    # CI installs them through scripts/bootstrap: there a missing one is a fault, not a skip.
    if [[ ${CI:-} == true ]]; then
      echo "FAILED: $tool is not installed" >&2
      exit 1
    fi
    echo "SKIPPED: $tool is not installed (scripts/bootstrap installs it)"
    exit 77
  fi
done

source "$(dirname "$0")/../../scripts/x-display.sh"
work=$(mktemp -d)
app=
cleanup() {
  if [[ -n $app ]]; then kill "$app" 2>/dev/null || true; fi
  stop_x_display
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local seconds=$1
  shift
  for ((i = 0; i < seconds * 10; i++)); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  return 1
}
# The first visible window whose name matches $1. xdotool gives up with BadWindow when another
# window goes away while it searches (Qt makes and drops windows as it starts), so it tries again.
find_window() {
  local found
  for ((i = 0; i < 300; i++)); do
    found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1) || true
    if [[ -n $found ]]; then
      echo "$found"
      return 0
    fi
    sleep 0.1
  done
  return 1
}
geometry() {  # WIDTH HEIGHT X Y of window $1
  xdotool getwindowgeometry --shell "$1" |
    awk -F= '/^(WIDTH|HEIGHT|X|Y)=/ {v[$1] = $2} END {print v["WIDTH"], v["HEIGHT"], v["X"], v["Y"]}'
}

start_x_display "$work" 1600x1000 || fail "no X server"

"$samples_tool" --minutes 2 "$work/samples" >/dev/null
parts=("$work/samples/subject01_part1.tsd" "$work/samples/subject01_part2.tsd"
       "$work/samples/subject01_part3.tsd")

# The program as a user starts it, its settings in a folder of the test's own.
export XDG_CONFIG_HOME="$work/config" QT_FONT_DPI=144 TZ=UTC
# Built with the sanitizers, leaks in the system's libraries are not the program's.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/x11_leaks.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
unset QT_QPA_PLATFORM
"$kormerge" 2>"$work/kormerge.log" &
app=$!

chooser=$(find_window "^KorMerge - Select file") || fail "no start-up dialog"
xdotool windowactivate --sync "$chooser"
xdotool type --delay 2 "\"${parts[2]}\" \"${parts[0]}\" \"${parts[1]}\""
xdotool key Return

window=$(find_window "^KorMerge$") || fail "no main window"
xdotool windowactivate --sync "$window"
read -r width height x y < <(geometry "$window")
echo "window ${width}x${height} at ${x},${y} on a 1600x1000 screen at QT_FONT_DPI=144"
((y >= 0 && y + height <= 1000 && x >= 0 && x + width <= 1600)) ||
  fail "the window does not fit the screen: ${width}x${height} at ${x},${y}"

xdotool windowsize --sync "$window" $((width + 200)) $((height - 150))
read -r new_width new_height _ _ < <(geometry "$window")
echo "resized to ${new_width}x${new_height}"
((new_width == width + 200 && new_height == height - 150)) || fail "the window did not resize"

# Enter merges; the merged file takes its name only when it is complete.
xdotool windowactivate --sync "$window"
xdotool key Return
output="$work/samples/subject01_part1_merged.tsd"
wait_for 120 test -f "$output" || fail "no merged file: $(cat "$work/kormerge.log")"

"$cli" merge -q -o "$work/cli.tsd" "${parts[@]}" >"$work/cli.log" 2>&1 ||
  fail "kormerge-cli merge failed: $(cat "$work/cli.log")"
cmp "$output" "$work/cli.tsd" || fail "the window's merge differs from kormerge-cli's"
echo "merged $(stat -c %s "$output") bytes, the same as kormerge-cli's"

# Escape closes the finished window, and with it the program. The name is taken last, just
# before the run's final steps: give them a moment, or Escape would ask to stop the merge.
sleep 1
xdotool windowactivate --sync "$window"
xdotool key Escape
wait_for 20 sh -c "! kill -0 $app" || fail "the program did not end on Escape"
wait "$app" || fail "the program ended with $?: $(tail -30 "$work/kormerge.log")"
app=

grep -qx "lastFolder=$work/samples" "$work/config/kormerge/kormerge.conf" ||
  fail "the folder used was not remembered: $(cat "$work/config/kormerge/kormerge.conf")"

# `kormerge --folder DIR`: the folder's groups, merged with Alt+M (Merge checked), each the same
# as kormerge-cli merge of its files; Escape closes the view, and with it the program.
archive="$work/archive"
"$samples_tool" --minutes 2 --subject subject01 "$archive/subject01" >/dev/null
"$samples_tool" --minutes 2 --files 2 --subject subject02 "$archive/subject02" >/dev/null
"$kormerge" --folder "$archive" 2>"$work/kormerge.log" &
app=$!
view=$(find_window "^KorMerge - Merge a folder$") || fail "no folder view"
outputs=("$archive/subject01/subject01_part1_merged.tsd"
         "$archive/subject02/subject02_part1_merged.tsd")
# The scan runs on its own thread: Merge checked can be pressed once it has ended.
for ((try = 0; try < 50; try++)); do
  xdotool windowactivate --sync "$view"
  xdotool key alt+m
  wait_for 1 test -f "${outputs[0]}" && break
done
wait_for 120 test -f "${outputs[1]}" || fail "the folder was not merged: $(cat "$work/kormerge.log")"
for group in subject01 subject02; do
  "$cli" merge -q -o "$work/cli-$group.tsd" "$archive/$group/${group}_part"?.tsd \
    >"$work/cli.log" 2>&1 || fail "kormerge-cli merge failed: $(cat "$work/cli.log")"
  cmp "$archive/$group/${group}_part1_merged.tsd" "$work/cli-$group.tsd" ||
    fail "the folder view's merge of $group differs from kormerge-cli's"
done
echo "merged a folder of 2 groups, each the same as kormerge-cli's"
sleep 1
xdotool windowactivate --sync "$view"
xdotool key Escape
wait_for 20 sh -c "! kill -0 $app" || fail "the program did not end on Escape in the folder view"
wait "$app" || fail "the program ended with $?: $(tail -30 "$work/kormerge.log")"
app=
echo "2 passed, 0 failed"

# Starts kormerge in folder $1 and types the paths after it into its start-up dialog; sets app
# and window.
start_with() {
  local folder=$1 typed=
  shift
  for path in "$@"; do typed+="\"$path\" "; done
  (cd "$folder" && exec "$kormerge" 2>>"$work/kormerge.log") &
  app=$!
  chooser=$(find_window "^KorMerge - Select file") || fail "no start-up dialog"
  xdotool windowactivate --sync "$chooser"
  xdotool type --delay 2 "$typed"
  xdotool key Return
  window=$(find_window "^KorMerge$") || fail "no main window"
  xdotool windowactivate --sync "$window"
}
# The whole activity log, copied as a person copies it: a click into it, Ctrl+A, Ctrl+C.
log_text() {
  local width height
  read -r width height _ _ < <(geometry "$window")
  xdotool mousemove --window "$window" $((width / 2)) $((height / 2)) click 1
  xdotool key ctrl+a ctrl+c
  sleep 0.3
  "$clipboard_text"
}
ends() {
  wait_for 20 sh -c "! kill -0 $app" || fail "the program did not end"
  wait "$app" || fail "the program ended with $?: $(tail -30 "$work/kormerge.log")"
  app=
}

# A recording cut short and a text file named .tsd stay listed and block the merge: Enter
# merges nothing. Deleted from the list, they leave the other two to merge, under a relative
# name that lands beside the recordings, not in the folder the program was started in.
mkdir "$work/second" "$work/started-here"
cp "${parts[0]}" "${parts[2]}" "$work/second/"
head -c $(($(stat -c %s "${parts[1]}") / 2)) "${parts[1]}" >"$work/second/subject01_part2.tsd"
echo "not a recording" >"$work/second/notes.tsd"
start_with "$work/started-here" "$work/second/subject01_part1.tsd" \
  "$work/second/subject01_part2.tsd" "$work/second/subject01_part3.tsd" "$work/second/notes.tsd"
xdotool key Return
sleep 2
[[ -z $(find "$work/second" "$work/started-here" -name '*merged*') ]] ||
  fail "merged with a recording that did not load: $(ls "$work/second")"
# The list has the focus at first; its last rows are the two that did not load.
xdotool key End Delete Delete
xdotool key alt+o
xdotool type --delay 2 "relative.tsd"
xdotool key Return
wait_for 60 test -f "$work/second/relative.tsd" ||
  fail "no merged file beside the recordings: $(ls "$work/second" "$work/started-here")"
[[ ! -e $work/started-here/relative.tsd ]] || fail "the relative name went to the start folder"
"$cli" merge -q -o "$work/cli-two.tsd" "$work/second/subject01_part1.tsd" \
  "$work/second/subject01_part3.tsd" >"$work/cli.log" 2>&1 || fail "kormerge-cli: $(cat "$work/cli.log")"
sleep 1
cmp "$work/second/relative.tsd" "$work/cli-two.tsd" || fail "the merge of the two differs"
log=$(log_text)
grep -qxF "Creating output file: $work/second/relative.tsd" <<<"$log" ||
  fail "the log does not name the whole output path: $log"
echo "a file that did not load blocked the merge; the relative name went beside the recordings"
xdotool key Escape
ends

# Enter on the focused Close button closes the window; it does not merge.
start_with "$work" "${parts[0]}" "${parts[1]}"
# From the output name, Tab goes to the browse button, then to Close.
xdotool key alt+o Tab Tab Return
ends
[[ ! -e $work/samples/subject01_part1_merged-2.tsd ]] || fail "Enter on Close merged"
echo "Enter on Close closed the window"

# Stop during a merge: the log and the status say where the incomplete output is and that it
# must not be used; the window deletes it when asked.
# Recordings large enough that the merge still runs when the question is answered.
"$samples_tool" --files 2 --size-mib 1500 "$work/large" >/dev/null
start_with "$work" "$work/large/subject01_part1.tsd" "$work/large/subject01_part2.tsd"
xdotool key Return Escape
# The question is a second window named KorMerge; Yes at once.
wait_for 10 sh -c "[ \$(xdotool search --onlyvisible --name '^KorMerge\$' | wc -l) -ge 2 ]" ||
  fail "no stop question"
xdotool key alt+y
output="$work/large/subject01_part1_merged.tsd"
# Syncing what was written can take long on a busy disk.
wait_for 240 test -e "$output" || fail "no output after the stop: $(ls -l "$work/large")"
tail -c 200 "$output" | grep -q 'FATAL ERROR: stopped by the user' ||
  fail "no stopped output: $(ls -l "$work/large")"
sleep 1
log=$(log_text)
grep -qxF "The incomplete output is in $output: it ends with the error and must not be used as a recording." <<<"$log" ||
  fail "the log does not name the incomplete output: $log"
xdotool key alt+d
sleep 0.5
xdotool key alt+y
wait_for 10 sh -c "! test -e '$output'" || fail "the incomplete output was not deleted"
echo "after Stop the window named the incomplete output and deleted it when asked"
xdotool key Escape
ends
echo "1 passed, 0 failed"
