#!/usr/bin/env bash
# The Linux and the Windows kormerge-cli, given the same recordings, write the same bytes: merged
# files, repaired files, logs, batch outputs, standard output and error, every JSON report, and
# the same exit codes. Only the zone's name (each system names it its own way) and the separator
# of the paths that batch joins may differ. Each runs in a copy of the same folder, with the same
# relative names, in UTC.
#
#   linux_and_windows_agree.sh LINUX_CLI LINUX_SAMPLES WORK_FOLDER WINDOWS_CLI [RUNNER...]
#
# RUNNER runs the Windows program (wine, with its settings). Random sessions come from a seed
# that is printed, so that a failure can be repeated (KORMERGE_DIFFERENTIAL_SEED sets it).
set -euo pipefail
linux_cli=$1 samples=$2 work=$3
shift 3
windows_cli=("${@:2}" "$1")
export TZ=UTC

rm -rf "$work"
mkdir -p "$work/in"
failures=0
fail() {
  echo "DIFFERS: $*" >&2
  failures=$((failures + 1))
}

# Writes the sessions: the samples as a person gets them, and random ones.
seed=${KORMERGE_DIFFERENTIAL_SEED:-$((RANDOM * 32768 + RANDOM))}
echo "sessions from seed $seed (KORMERGE_DIFFERENTIAL_SEED=$seed repeats them)"
RANDOM=$seed
"$samples" "$work/in/samples" >/dev/null
for session in 1 2 3 4; do
  "$samples" "$work/in/random$session" --files $((2 + RANDOM % 4)) --minutes $((1 + RANDOM % 3)) \
    --seed $RANDOM --subject "subject$session" >/dev/null
done
# A name beyond ASCII, a recording cut short (for repair), one damaged in its middle (for check).
mv "$work/in/random1/subject1_part1.tsd" "$work/in/random1/prüfung_1.tsd"
head -c 300000 "$work/in/samples/subject01_part2.tsd" >"$work/in/samples/cut.tsd"
cp "$work/in/samples/subject01_part3.tsd" "$work/in/samples/damaged.tsd"
# Zeros over a stretch longer than any packet: a packet there has no size.
dd if=/dev/zero of="$work/in/samples/damaged.tsd" bs=1 seek=200000 count=2000 conv=notrunc 2>/dev/null

cp -r "$work/in" "$work/linux"
cp -r "$work/in" "$work/windows"

# Runs one command in both copies of FOLDER: `run FOLDER NAME ARGUMENT...`; keeps what each
# printed and its exit code under NAME.
run() {
  local folder=$1 name=$2
  shift 2
  local status=0
  (cd "$work/linux/$folder" && "$linux_cli" "$@" >"$name.out" 2>"$name.err") || status=$?
  echo "$status" >"$work/linux/$folder/$name.status"
  status=0
  (cd "$work/windows/$folder" && "${windows_cli[@]}" "$@" >"$name.out" 2>"$name.err") || status=$?
  echo "$status" >"$work/windows/$folder/$name.status"
}

# The zone's name is each system's own; batch joins the folders it searched with its system's
# separator (a backslash, escaped in JSON).
comparable() {
  sed -E -e 's/("timeZone": )"[^"]*"/\1"(zone)"/' -e 's/(Time zone:\t|local times of ).*$/\1(zone)/' \
    -e 's#\\\\#/#g' -e 's#\\#/#g' "$1"
}

same() {
  local folder=$1
  shift
  for file in "$@"; do
    local linux="$work/linux/$folder/$file" windows="$work/windows/$folder/$file"
    if [[ ! -e $linux || ! -e $windows ]]; then
      [[ -e $linux || -e $windows ]] && fail "$folder/$file exists on one system only"
      continue
    fi
    case $file in
      *.tsd) cmp -s "$linux" "$windows" || fail "$folder/$file" ;;
      *) diff <(comparable "$linux") <(comparable "$windows") >&2 || fail "$folder/$file" ;;
    esac
  done
}

# What each command must answer, and that both answer it alike.
expect() {
  local folder=$1 name=$2 status=$3
  same "$folder" "$name.out" "$name.err" "$name.status"
  local got
  got=$(cat "$work/windows/$folder/$name.status")
  [[ $got == "$status" ]] || fail "$folder: $name exited with $got on Windows, not $status"
}

for folder in samples random1 random2 random3 random4; do
  parts=()
  while IFS= read -r part; do parts+=("$part"); done < <(cd "$work/in/$folder" && ls -1 | grep -v -e cut -e damaged)
  run "$folder" plan plan --json "${parts[@]}"
  expect "$folder" plan 0
  run "$folder" merge merge -o merged.tsd --log merged.log "${parts[@]}"
  expect "$folder" merge 0
  same "$folder" merged.tsd merged.log
  run "$folder" info info --json merged.tsd "${parts[@]}"
  expect "$folder" info 0
  run "$folder" info-text info merged.tsd
  expect "$folder" info-text 0
  run "$folder" check check --json merged.tsd "${parts[@]}"
  expect "$folder" check 0
done

# Repair, and check of what it wrote; a damaged recording; the usage errors.
run samples repair repair cut.tsd -o repaired.tsd --json
expect samples repair 0
same samples repaired.tsd
run samples check-repaired check repaired.tsd
expect samples check-repaired 0
run samples check-damaged check --json damaged.tsd
expect samples check-damaged 1
run samples merge-damaged merge --strict -o strict.tsd subject01_part1.tsd damaged.tsd
expect samples merge-damaged 1
same samples strict.tsd
run samples one-file merge subject01_part1.tsd
expect samples one-file 2
run samples missing info missing.tsd
expect samples missing 2

# A batch over every session: the outputs beside each group's earliest recording.
rm -f "$work"/{linux,windows}/*/{merged,repaired,strict}.tsd "$work"/{linux,windows}/*/cut.tsd \
  "$work"/{linux,windows}/samples/damaged.tsd
run . batch batch --json .
expect . batch 0
while IFS= read -r output; do
  same . "$output"
  (cd "$work/windows" && "${windows_cli[@]}" check "$output" >/dev/null) || fail "check $output"
done < <(cd "$work/linux" && find . -name '*_merged.tsd' | sort)

if ((failures)); then
  echo "$failures differences (folders in $work)" >&2
  exit 1
fi
echo "Linux and Windows agree on every file, report and exit code"
rm -rf "$work"
