#!/usr/bin/env bash
# The camera's presence as a TWAIN 2 application reads it: CAP_DEVICEONLINE
# with no camera on the port, with a silent camera, and with the camera on;
# a window-less enable without a camera fails with TWCC_CHECKDEVICEONLINE (23)
# and, once the camera answers, the same process acquires. A TWAIN 1.x
# application meets neither the capability (TWCC_BADCAP) nor the code
# (TWCC_SEQERROR, as before).
# Usage: e2e-online.sh twain2|twaindsm COM CAMERA RENDER
set -u
manager=$1 com=$2
CAMERA=$3 RENDER=$4
top=$(cd "$(dirname "$0")/../../.." && pwd)
. "$top/tools/acquire/tests/camera-lib.sh"
begin_e2e online "$manager"
set_ini "$com" 0
control="$(winpath "$work/faults")"
rm -f "$work/faults"

# No camera on the port at first; then a silent one; then one that answers.
log=$(twacquire --open --get CAP_DEVICEONLINE --acquire noui native "$(winpath "$work/a")" 20 \
                --sleep 1 --get CAP_DEVICEONLINE)
echo "$log" | sed 's/^/  | /'
check_manager "$log"
[ "$(grep -c '^MSG_GET CAP_DEVICEONLINE (4111): ONEVALUE BOOL 0$' <<<"$log")" = 2 ] ||
  fail "no camera: CAP_DEVICEONLINE is not FALSE"
grep -q '^FAIL MSG_ENABLEDS rc=1 cc=23$' <<<"$log" || fail "no camera: enable did not fail with TWCC_CHECKDEVICEONLINE"

state="$work/state"
start_camera "$com" "$state" || exit 1
zpt=$(newest_zpt "$state" 1)
mkdir -p "$work/b"
reference "$zpt" 1280 "$work/reference.bmp"
log=$(twacquire --write "$control" "no_answer=1" --get CAP_DEVICEONLINE --acquire noui native "$(winpath "$work/x")" 20 \
                --write "$control" "no_answer=0" --get CAP_DEVICEONLINE --getcurrent CAP_UICONTROLLABLE \
                --acquire noui native "$(winpath "$work/b")" 30)
echo "$log" | sed 's/^/  | /'
check_manager "$log"
grep -q '^MSG_GET CAP_DEVICEONLINE (4111): ONEVALUE BOOL 0$' <<<"$log" || fail "silent camera: CAP_DEVICEONLINE is not FALSE"
grep -q '^FAIL MSG_ENABLEDS rc=1 cc=23$' <<<"$log" || fail "silent camera: enable did not fail with TWCC_CHECKDEVICEONLINE"
grep -q '^MSG_GET CAP_DEVICEONLINE (4111): ONEVALUE BOOL 1$' <<<"$log" || fail "camera on: CAP_DEVICEONLINE is not TRUE"
grep -q '^MSG_GETCURRENT CAP_UICONTROLLABLE (4110): ONEVALUE BOOL 1$' <<<"$log" || fail "CAP_UICONTROLLABLE is not TRUE"
check_round "$log" 2 1280 "$work/b/picture0.bmp" "$work/reference.bmp" "$manager: acquisition once the camera answers"
stop_camera

# A TWAIN 1.x application through our manager, with no camera: as before.
twacquire_first=()
log=$(twacquire --open --get CAP_DEVICEONLINE --acquire noui native "$(winpath "$work/c")" 20)
grep -q '^FAIL MSG_GET CAP_DEVICEONLINE rc=1 cc=6$' <<<"$log" || fail "1.x: CAP_DEVICEONLINE answered"
grep -q '^FAIL MSG_ENABLEDS rc=1 cc=11$' <<<"$log" || fail "1.x: enable without a camera did not fail with TWCC_SEQERROR"

if [ $failures -gt 0 ]; then echo "$failures checks failed"; exit 1; fi
echo "all checks passed ($manager)"
