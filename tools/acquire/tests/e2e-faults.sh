#!/usr/bin/env bash
# Failures of window-less acquisitions. A settings file naming a port without
# a camera, twice in one twacquire process; then, in another, against the
# emulator's fault injection changed between acquisitions: a line cut in the
# middle of the picture and left pulled, a camera that does not answer and
# damage beyond what resending recovers. Each failing acquisition must end in
# a failure or a cancel with a condition code and no picture; the acquisition
# after it must deliver the driver's own decoding of the picture. A line cut
# and plugged back at once, and a noisy line, are recovered: the picture
# arrives whole. The camera's state folder must be the same at the end.
# Usage: e2e-faults.sh ours|wine COM CAMERA RENDER
set -u
manager=$1 com=$2
CAMERA=$3 RENDER=$4
top=$(cd "$(dirname "$0")/../../.." && pwd)
. "$top/tools/acquire/tests/camera-lib.sh"
begin_e2e e2e-faults "$manager"

# A port that exists nowhere: no link in the prefix and no device behind it.
bad=9
if [ -e "$WINEPREFIX/dosdevices/com$bad" ] || [ -e "/dev/ttyS$((bad - 1))" ]; then
  echo "COM$bad exists in this prefix or machine; the bad-port case needs it absent"
  fail "COM$bad is not free"
fi

start_camera "$com" "$work/state" || exit 1
cp -r "$work/state" "$work/state.before"
zpt=$(newest_zpt "$work/state" 1)
reference "$zpt" 1280 "$work/reference.bmp"
set_ini $bad 0
control=$(winpath "$work/faults")
d() { mkdir -p "$work/$1"; winpath "$work/$1"; }

# The port is read when the acquire library loads: one process with the bad
# port (asked twice: the first failure must leave the source usable), the
# next with the good one.
log=$(twacquire --acquire noui native "$(d 1)" 30 --acquire noui file "$(d 1b)" 30)
echo "$log" | sed 's/^/  | /'
check_manager "$log"
check_failed_round "$log" 1 "a port without a camera (COM$bad)" "$work/1"
check_failed_round "$log" 2 "a port without a camera (COM$bad), again" "$work/1b"
grep -q '^closed$' <<<"$log" || fail "the source did not close after the bad port"

set_ini "$com" 0
log=$(twacquire --acquire noui native "$(d 2)" 30 \
  --write "$control" "cut_after=30000 cut_ms=8000" --acquire noui memory "$(d 3)" 30 \
  --write "$control" "" --sleep 8000 --acquire noui memory "$(d 4)" 30 \
  --write "$control" "no_answer=1" --acquire noui native "$(d 5)" 30 \
  --write "$control" "" --acquire noui native "$(d 6)" 30 \
  --write "$control" "damage_rate=0.05" --acquire noui file "$(d 7)" 30 \
  --write "$control" "" --acquire noui file "$(d 8)" 30 \
  --write "$control" "cut_after=30000 cut_ms=300" --acquire noui native "$(d 9)" 30 \
  --write "$control" "damage_rate=0.0001" --acquire noui memory "$(d 10)" 30)
echo "$log" | sed 's/^/  | /'
check_manager "$log"
check_round "$log" 1 1280 "$work/2/picture0.bmp" "$work/reference.bmp" "with the port corrected"
check_failed_round "$log" 2 "a line cut in the middle of the picture" "$work/3"
check_round "$log" 3 1280 "$work/4/picture0.bmp" "$work/reference.bmp" "after the cut line"
check_failed_round "$log" 4 "a camera that does not answer" "$work/5"
check_round "$log" 5 1280 "$work/6/picture0.bmp" "$work/reference.bmp" "after the silent camera"
check_failed_round "$log" 6 "damage beyond resending" "$work/7"
check_round "$log" 7 1280 "$work/8/picture0.bmp" "$work/reference.bmp" "after the damage"
# A cable pulled and plugged back at once, and a noisy line: the driver
# recovers, and the picture arrives whole.
check_round "$log" 8 1280 "$work/9/picture0.bmp" "$work/reference.bmp" "a line cut and plugged back at once"
check_round "$log" 9 1280 "$work/10/picture0.bmp" "$work/reference.bmp" "a noisy line"
grep -q '^twacquire: failures$' <<<"$log" || fail "twacquire did not report the failed rounds"
stop_camera
diff -r "$work/state.before" "$work/state" >"$work/state.diff" || { cat "$work/state.diff"; fail "the camera's state changed"; }
if [ $failures -gt 0 ]; then echo "$failures checks failed"; exit 1; fi
echo "all checks passed ($manager)"
