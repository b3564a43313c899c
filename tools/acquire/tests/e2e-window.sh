#!/usr/bin/env bash
# The source's window driven as a user would, against the emulated camera:
# twacquire enables the source with its window and, in three acquisitions in
# one process, presses Take A Picture!, sees the new picture announced on the
# status line, turns it with Rotate (90 degrees left, Apply, OK) or gives it
# the Tungsten correction with Enhance (or neither), presses Transfer, takes
# the picture by native transfer and closes the window. The window must be
# disabled while the picture moves and enabled with the closing status after;
# closing it must send MSG_CLOSEDSREQ once; each BMP must equal the driver's
# own decoding of the picture the camera just took, with the same rotation
# and white balance.
# Usage: e2e-window.sh ours|wine|twaindsm COM CAMERA RENDER
set -u
manager=$1 com=$2
CAMERA=$3 RENDER=$4
top=$(cd "$(dirname "$0")/../../.." && pwd)
. "$top/tools/acquire/tests/camera-lib.sh"
begin_e2e e2e-window "$manager"
start_camera "$com" "$work/state" || exit 1
set_ini "$com" 0
before=$(grep -c '^picture ' "$work/state/state")

take=(--ui-status --ui-click 320 --ui-status)
transfer=(--ui-click 350 --ui-status --ui-click 2)
rotate=(--ui-click 330 --ui-dialog-click Rotate 101 --ui-dialog-click Rotate 200 --ui-dialog-click Rotate 1 --ui-status)
enhance=(--ui-click 340 --ui-dialog-click Enhance 202 --ui-dialog-click Enhance 1 --ui-status)
for round in plain rotate enhance; do mkdir -p "$work/$round"; done
log=$(twacquire "${take[@]}" "${transfer[@]}" --acquire ui native "$(winpath "$work/plain")" 60 \
                "${take[@]}" "${rotate[@]}" "${transfer[@]}" --acquire ui native "$(winpath "$work/rotate")" 60 \
                "${take[@]}" "${enhance[@]}" "${transfer[@]}" --acquire ui native "$(winpath "$work/enhance")" 60)
echo "$log" | sed 's/^/  | /'
check_manager "$log"
grep -q '^twacquire: ok$' <<<"$log" || { fail "twacquire failed"; twaindsm_log_tail; }

# The three pictures taken, oldest first, as the camera's state lists them.
mapfile -t taken < <(awk '$1 == "picture" { print $5 }' "$work/state/state" | tail -n +$((before + 1)))
[ ${#taken[@]} -eq 3 ] || fail "the camera took ${#taken[@]} pictures, not 3"

# check_window_round N NAME WIDTH HEIGHT ROTATION WHITE-BALANCE STATUS-AFTER-CHANGE
check_window_round() {
  local r what="$manager $2" zpt="$work/state/pictures/${taken[$1 - 1]:-none}"
  r=$(round_log "$log" "$1")
  # In this order: the opening status, the new picture's, (the change's),
  # the transfer with the window disabled, the closing status, one close request.
  local want=('^ui: status "Choose where to get pictures and click button."$'
              '^ui: click 320 in window$'
              '^ui: status "Click Transfer Picture to move the picture above to an application window."$')
  [ -n "$7" ] && want+=("^ui: status \"$7\"\$")
  want+=('^ui: click 350 in window$' '^event: MSG_XFERREADY$' '^ui: window disabled$' "^image 0: ${3}x${4} 24 bits$"
         '^saved: .*picture0.bmp$' '^pending: 0$' '^ui: window enabled$'
         '^ui: status "Click Get Pictures to get another picture."$' '^ui: click 2 in window$'
         '^event: MSG_CLOSEDSREQ$' '^disabled$')
  local i=0 line
  while IFS= read -r line; do
    [ $i -lt ${#want[@]} ] && grep -qE -- "${want[$i]}" <<<"$line" && i=$((i + 1))
  done <<<"$r"
  [ $i -eq ${#want[@]} ] || fail "$what: no line matching ${want[$i]} (in its place)"
  [ "$(grep -c '^event: MSG_CLOSEDSREQ$' <<<"$r")" -eq 1 ] || fail "$what: not exactly one MSG_CLOSEDSREQ"
  [ "$(grep -c '^event: MSG_XFERREADY$' <<<"$r")" -eq 1 ] || fail "$what: not exactly one MSG_XFERREADY"
  grep -q '^FAIL' <<<"$r" && fail "$what: $(grep '^FAIL' <<<"$r" | head -3 | tr '\n' ' ')"
  [ -f "$zpt" ] || { fail "$what: no picture taken"; return; }
  local out
  out=$("$top/scripts/wine-run" "$RENDER" "$zpt" 1280 "$(winpath "$work/$2/reference.bmp")" "$5" "$6" 2>&1 | tr -d '\r')
  grep -q "^rendered: ${3}x${4} " <<<"$out" || { fail "$what: no reference ($out)"; return; }
  local bmp="$work/$2/picture0.bmp"
  if [ ! -f "$bmp" ]; then fail "$what: no picture written"; return; fi
  cmp -s "$bmp" "$work/$2/reference.bmp" ||
    fail "$what: the picture differs from the driver's own decoding with rotation $5, white balance $6 ($(cmp "$bmp" "$work/$2/reference.bmp" 2>&1 | head -1))"
  # A changed picture must differ from the unchanged decoding, or the
  # comparison above proves nothing about the change.
  if [ "$5$6" != 00 ]; then
    "$top/scripts/wine-run" "$RENDER" "$zpt" 1280 "$(winpath "$work/$2/plain.bmp")" >/dev/null 2>&1
    cmp -s "$bmp" "$work/$2/plain.bmp" && fail "$what: the changed picture equals the unchanged decoding"
  fi
  echo "$what: ${3}x${4}, rotation $5, white balance $6: checked"
}
check_window_round 1 plain 1280 960 0 0 ""
check_window_round 2 rotate 960 1280 1 0 "Try another orientation or Enhance or Transfer."
check_window_round 3 enhance 1280 960 0 2 "Try another Enhance option or click Transfer to use your picture."
if [ $failures -gt 0 ]; then echo "$failures checks failed"; exit 1; fi
echo "all checks passed ($manager)"
