#!/usr/bin/env bash
# The real kormerge on a real X server (Xvfb, with the openbox window manager), with no test
# seams: types the paths of three sample recordings into the start-up dialog, resizes the
# window, merges with the keyboard, and compares the merged file byte for byte with what
# kormerge-cli merge makes of the same files; after Finish, New merge starts again with an empty
# list. Large fonts (QT_FONT_DPI=144) on a screen 1000 pixels high: the window must fit it. Then
# merges a folder with --folder, the same way. Then the ways a person could lose data or be stuck:
# a file that does not load blocks the merge until removed; a relative output name lands beside
# the recordings; Enter on Close closes; a recording damaged in the middle keeps Merge disabled
# with the reason; Stop, or closing the window, during a merge leaves no incomplete output that
# the person was not asked about. Every wait waits for something the window does, not for time.
# Usage: real_window_test.sh KORMERGE KORMERGE_CLI KORMERGE_SAMPLES CLIPBOARD_TEXT WRITE_GATE
#        DAMAGED_RECORDING
set -euo pipefail
# Absolute, as the program is started from other folders below.
kormerge=$(realpath "$1") cli=$(realpath "$2") samples_tool=$(realpath "$3")
clipboard_text=$(realpath "$4") write_gate=$(realpath "$5") damaged_tool=$(realpath "$6")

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
# The first visible window whose name matches $1, within $2 seconds (30 when not given). xdotool
# gives up with BadWindow when another window goes away while it searches (Qt makes and drops
# windows as it starts), so it tries again.
find_window() {
  local found
  for ((i = 0; i < ${2:-30} * 10; i++)); do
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
# A question is a second window named KorMerge, over the main window.
question_is_up() {
  [ "$(xdotool search --onlyvisible --name '^KorMerge$' 2>/dev/null | wc -l)" -ge 2 ]
}
question_is_gone() {
  ! question_is_up
}
# Answers the question with the keys $@, as a person does once it has the focus.
answer() {
  local question
  question=$(xdotool search --onlyvisible --name '^KorMerge$' 2>/dev/null | grep -vx "$window" |
    head -1) || true
  [[ -n $question ]] || fail "no question to answer"
  xdotool windowactivate --sync "$question"
  xdotool key "$@"
}
# Copies, as a person does, what the control at $1 and $2 (fractions of the window's width and
# height) holds: a click into it, Ctrl+A, Ctrl+C; then prints the clipboard.
copied_at() {
  local width height
  read -r width height _ _ < <(geometry "$window")
  xdotool mousemove --window "$window" "$(awk "BEGIN {print int($width * $1)}")" \
    "$(awk "BEGIN {print int($height * $2)}")" click 1
  xdotool key ctrl+a ctrl+c
  "$clipboard_text" || true
}
# Waits up to $1 seconds until the activity log (the middle of the window) holds the line $2.
wait_for_log() {
  local seconds=$1 line=$2
  for ((try = 0; try < seconds * 4; try++)); do
    grep -qxF "$line" <<<"$(copied_at 0.5 0.5)" && return 0
    sleep 0.25
  done
  return 1
}
# Waits up to $1 seconds until the first row of the check list reads $2: reached with the
# keyboard from the output name (Alt+O, then Shift+Tab), its row copied with Ctrl+C.
wait_for_check() {
  local seconds=$1 text=$2
  for ((try = 0; try < seconds * 4; try++)); do
    xdotool key alt+o shift+Tab Home ctrl+c
    grep -qF "$text" <<<"$("$clipboard_text" || true)" && return 0
    sleep 0.25
  done
  return 1
}
ends() {
  wait_for 20 sh -c "! kill -0 $app" || fail "the program did not end"
  wait "$app" || fail "the program ended with $?: $(tail -30 "$work/kormerge.log")"
  app=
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
wait_for_log 60 "The merged recording is complete, verified and on disk: $output" ||
  fail "the log does not say the merge is complete: $(copied_at 0.5 0.5)"

# After Finish, New merge (Alt+N) starts again with an empty list: the two recordings added
# then are all that the next merge joins.
mkdir "$work/again"
cp "${parts[0]}" "$work/again/first.tsd"
cp "${parts[2]}" "$work/again/third.tsd"
# A mnemonic presses its button a moment later: Add is pressed again until its dialog is up.
xdotool key alt+n
for ((try = 0; try < 20; try++)); do
  xdotool key alt+a
  adder=$(find_window "^KorMerge - Select file\(s\) to add$" 1) && break
done
((try < 20)) || fail "no Add dialog after New merge"
xdotool windowactivate --sync "$adder"
xdotool type --delay 2 "\"$work/again/first.tsd\" \"$work/again/third.tsd\""
xdotool key Return
xdotool windowactivate --sync "$window"
xdotool key alt+o Return
wait_for 60 test -f "$work/again/first_merged.tsd" ||
  fail "no merge after New merge: $(ls "$work/again")"
"$cli" merge -q -o "$work/cli-again.tsd" "$work/again/first.tsd" "$work/again/third.tsd" \
  >"$work/cli.log" 2>&1 || fail "kormerge-cli merge failed: $(cat "$work/cli.log")"
cmp "$work/again/first_merged.tsd" "$work/cli-again.tsd" ||
  fail "New merge kept recordings of the merge before it"
echo "after Finish, New merge started again with an empty list"
wait_for_log 60 "The merged recording is complete, verified and on disk: $work/again/first_merged.tsd" ||
  fail "the second merge did not end"

# Escape closes the finished window, and with it the program.
xdotool key Escape
ends
grep -qx "lastFolder=$work/again" "$work/config/kormerge/kormerge.conf" ||
  fail "the folder used was not remembered: $(cat "$work/config/kormerge/kormerge.conf")"

# `kormerge --folder DIR`: the folder's groups, merged with Alt+M (Merge checked), each the same
# as kormerge-cli merge of its files; Escape closes the window, and with it the program.
archive="$work/archive"
"$samples_tool" --minutes 2 --subject subject01 "$archive/subject01" >/dev/null
"$samples_tool" --minutes 2 --files 2 --subject subject02 "$archive/subject02" >/dev/null
"$kormerge" --folder "$archive" 2>"$work/kormerge.log" &
app=$!
window=$(find_window "^KorMerge - Merge a folder$") || fail "no folder page"
outputs=("$archive/subject01/subject01_part1_merged.tsd"
         "$archive/subject02/subject02_part1_merged.tsd")
# The scan runs on its own thread: Merge checked can be pressed once it has ended.
for ((try = 0; try < 50; try++)); do
  xdotool windowactivate --sync "$window"
  xdotool key alt+m
  wait_for 1 test -f "${outputs[0]}" && break
done
wait_for 120 test -f "${outputs[1]}" || fail "the folder was not merged: $(cat "$work/kormerge.log")"
for group in subject01 subject02; do
  "$cli" merge -q -o "$work/cli-$group.tsd" "$archive/$group/${group}_part"?.tsd \
    >"$work/cli.log" 2>&1 || fail "kormerge-cli merge failed: $(cat "$work/cli.log")"
  cmp "$archive/$group/${group}_part1_merged.tsd" "$work/cli-$group.tsd" ||
    fail "the folder page's merge of $group differs from kormerge-cli's"
done
# The folder's log is below its table.
for ((try = 0; try < 240; try++)); do
  grep -qxF "subject02_part1_merged.tsd: merged" <<<"$(copied_at 0.5 0.72)" && break
  sleep 0.25
done
((try < 240)) || fail "the folder's log does not say the last group was merged"
echo "merged a folder of 2 groups, each the same as kormerge-cli's"
xdotool key Escape
ends
echo "2 passed, 0 failed"

# Starts kormerge in folder $1 and types the paths after it into its start-up dialog; sets app
# and window. KORMERGE_ENVIRONMENT holds what else the program's environment gets.
start_with() {
  local folder=$1 typed=
  shift
  for path in "$@"; do typed+="\"$path\" "; done
  (cd "$folder" && exec env ${KORMERGE_ENVIRONMENT:-} "$kormerge" 2>>"$work/kormerge.log") &
  app=$!
  chooser=$(find_window "^KorMerge - Select file") || fail "no start-up dialog"
  xdotool windowactivate --sync "$chooser"
  xdotool type --delay 2 "$typed"
  xdotool key Return
  window=$(find_window "^KorMerge$") || fail "no main window"
  xdotool windowactivate --sync "$window"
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
# The list has the focus at first; its last rows are the two that did not load.
xdotool key End Delete Delete
xdotool key alt+o
xdotool type --delay 2 "relative.tsd"
xdotool key Return
wait_for 60 test -f "$work/second/relative.tsd" ||
  fail "no merged file beside the recordings: $(ls "$work/second" "$work/started-here")"
[[ ! -e $work/started-here/relative.tsd ]] || fail "the relative name went to the start folder"
wait_for_log 60 "The merged recording is complete, verified and on disk: $work/second/relative.tsd" ||
  fail "the log does not name the whole output path: $(copied_at 0.5 0.5)"
"$cli" merge -q -o "$work/cli-two.tsd" "$work/second/subject01_part1.tsd" \
  "$work/second/subject01_part3.tsd" >"$work/cli.log" 2>&1 || fail "kormerge-cli: $(cat "$work/cli.log")"
cmp "$work/second/relative.tsd" "$work/cli-two.tsd" || fail "the merge of the two differs"
# The first Enter, handled before all the keys after it, merged nothing.
[[ -z $(find "$work/second" "$work/started-here" -name '*merged*') ]] ||
  fail "merged with a recording that did not load: $(ls "$work/second")"
[ "$(copied_at 0.5 0.5 | grep -c '^Creating output file: ')" -eq 1 ] || fail "more than one merge ran"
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

# A recording damaged in the middle (a packet of size 0): once the window has read it whole, the
# check list says the merge would fail on it, and Merge stays disabled.
mkdir "$work/damaged"
"$damaged_tool" "$work/damaged"
start_with "$work" "$work/damaged/good.tsd" "$work/damaged/damaged.tsd"
wait_for_check 60 "The merge would fail on $work/damaged/damaged.tsd: invalid packet size: 0 bytes." ||
  fail "no check names the damaged recording: $("$clipboard_text" || true)"
xdotool key alt+o Return alt+m
# Handled after the keys before it: the check is still there, nothing was merged.
wait_for_check 10 "The merge would fail on $work/damaged/damaged.tsd" || fail "the check went"
[[ -z $(find "$work/damaged" -name '*merged*') ]] || fail "merged a recording damaged in the middle"
echo "a recording damaged in the middle kept Merge disabled, with the reason in the check list"
xdotool key Escape
ends

# Stop, or closing the window, during a merge. The program's writes of the merged file wait at a
# gate the test holds (a preloaded library and a FIFO), so the merge surely still runs when it is
# stopped; the gate opens once the stop is answered. The incomplete output it leaves is deleted
# or kept only as the person answers, and the window does not close before they have.
mkfifo "$work/gate"
exec 7<>"$work/gate"
gated="LD_PRELOAD=$write_gate KORMERGE_TEST_WRITE_GATE=$work/gate ASAN_OPTIONS=verify_asan_link_order=0"
# More than the merge's buffers hold: the merge waits for its writes in the middle of its inputs.
"$samples_tool" --files 2 --size-mib 4 "$work/stop" >/dev/null
stopping=("$work/stop/subject01_part1.tsd" "$work/stop/subject01_part2.tsd")
output="$work/stop/subject01_part1_merged.tsd"

# Stop (Alt+S), Yes; then Escape: the question about the incomplete output; Delete, the default.
KORMERGE_ENVIRONMENT=$gated start_with "$work" "${stopping[@]}"
xdotool key Return
wait_for 30 test -e "$output.kormerge-partial" || fail "the merge did not start"
xdotool key alt+s
wait_for 10 question_is_up || fail "no stop question"
answer alt+y
# The button presses a moment after its key: once the question has gone, the stop is asked for.
wait_for 10 question_is_gone || fail "the question stayed"
printf o >&7
wait_for 60 sh -c "tail -c 200 '$output' | grep -q 'FATAL ERROR: stopped by the user'" ||
  fail "no stopped output: $(ls -l "$work/stop")"
wait_for_log 30 "The incomplete output is in $output: it ends with the error and must not be used as a recording." ||
  fail "the log does not name the incomplete output: $(copied_at 0.5 0.5)"
xdotool key Escape
wait_for 10 question_is_up || fail "closing asked nothing about the incomplete output"
[[ -e $output ]] || fail "the incomplete output went before the question was answered"
kill -0 "$app" || fail "the window closed before the question was answered"
answer Return
ends
[[ ! -e $output ]] || fail "the incomplete output was not deleted"
echo "after Stop, closing asked about the incomplete output and deleted it on the answer"

# Closing the window (Alt+F4) during the merge asks to stop; Yes stops it, and the window then
# asks about the incomplete output before it closes: Keep keeps it.
exec 7<>"$work/gate"
KORMERGE_ENVIRONMENT=$gated start_with "$work" "${stopping[@]}"
xdotool key Return
wait_for 30 test -e "$output.kormerge-partial" || fail "the merge did not start"
xdotool key alt+F4
wait_for 10 question_is_up || fail "closing during the merge asked nothing"
answer alt+y
wait_for 10 question_is_gone || fail "the question stayed"
printf o >&7
wait_for 60 test -e "$output" || fail "no stopped output: $(ls -l "$work/samples")"
wait_for 30 question_is_up || fail "the window closed without a word about the incomplete output"
kill -0 "$app" || fail "the window closed before the question was answered"
answer alt+k
ends
tail -c 200 "$output" | grep -q 'FATAL ERROR: stopped by the user' ||
  fail "the incomplete output kept is not the stopped one"
echo "closing during a merge stopped it and kept the incomplete output as answered"
echo "4 passed, 0 failed"
