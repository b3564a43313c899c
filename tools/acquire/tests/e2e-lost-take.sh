#!/usr/bin/env bash
# A take whose answer is lost, in the source's window: the emulated camera
# takes the picture and loses the session before it answers, as when the
# cable is pulled at that moment. twacquire presses Take A Picture! and then
# Transfer Picture. Once the session is back the driver asks the camera
# whether the take ran; the user must see the new picture announced and no
# error, the camera must hold exactly one new picture (the take ran once, not
# twice), and the picture the application receives must be that one, as the
# driver itself decodes it.
# Usage: e2e-lost-take.sh ours|wine|twain2|twaindsm COM CAMERA RENDER
set -u
manager=$1 com=$2
CAMERA=$3 RENDER=$4
top=$(cd "$(dirname "$0")/../../.." && pwd)
. "$top/tools/acquire/tests/camera-lib.sh"
begin_e2e e2e-lost-take "$manager"
start_camera "$com" "$work/state" --fault lose_take_reply=1 || exit 1
set_ini "$com" 0
before=$(grep -c '^picture ' "$work/state/state")
# The diagnostic log tells whether the answer was really lost and the camera asked.
export TAMBER_LOG=$(winpath "$work/trace.log")

mkdir -p "$work/out"
log=$(twacquire --ui-status --ui-click 320 --ui-status --ui-click 350 --ui-status --ui-click 2 \
                --acquire ui native "$(winpath "$work/out")" 60)
echo "$log" | sed 's/^/  | /'
check_manager "$log"
grep -q '^twacquire: ok$' <<<"$log" || { fail "twacquire failed"; twaindsm_log_tail; }

trace=$(tr -d '\r' <"$work/trace.log" 2>/dev/null)
lost=$(grep 'the answer to a take was lost' <<<"$trace")
[ -n "$lost" ] || fail "the take's answer was not lost: the fault did not fire, nothing here was tested"
grep -q 'it was taken$' <<<"$lost" || fail "the driver did not learn that the camera took the picture: $lost"

# What the user saw, in this order: the new picture announced, the transfer,
# the closing status; and no error report of any kind on the way.
r=$(round_log "$log" 1)
want=('^ui: status "Choose where to get pictures and click button."$' '^ui: click 320 in window$'
      '^ui: status "Click Transfer Picture to move the picture above to an application window."$'
      '^ui: click 350 in window$' '^event: MSG_XFERREADY$' '^image 0: 1280x960 24 bits$' '^saved: .*picture0.bmp$'
      '^pending: 0$' '^ui: status "Click Get Pictures to get another picture."$' '^ui: click 2 in window$'
      '^event: MSG_CLOSEDSREQ$' '^disabled$')
i=0
while IFS= read -r line; do
  [ $i -lt ${#want[@]} ] && grep -qE -- "${want[$i]}" <<<"$line" && i=$((i + 1))
done <<<"$r"
[ $i -eq ${#want[@]} ] || fail "no line matching ${want[$i]} (in its place)"
[ "$(grep -c '^event: MSG_XFERREADY$' <<<"$r")" -eq 1 ] || fail "not exactly one MSG_XFERREADY"
grep -q '^FAIL' <<<"$r" && fail "$(grep '^FAIL' <<<"$r" | head -3 | tr '\n' ' ')"
# Reports come as the Communication Error dialog or as message boxes whose
# captions end in "Error", say "Warning" or are the product's name.
reports=$(grep -E '^ui: dialog "(.*Error ?|Warning|ORVANE Tamber Snapway)" shown$' <<<"$r")
[ -z "$reports" ] || fail "the user was shown a report: $(tr '\n' ' ' <<<"$reports")"

# What the camera holds: exactly one new picture, and it is the one received.
mapfile -t taken < <(awk '$1 == "picture" { print $5 }' "$work/state/state" | tail -n +$((before + 1)))
[ ${#taken[@]} -eq 1 ] || fail "the camera holds ${#taken[@]} new pictures, not 1"
if [ ${#taken[@]} -ge 1 ] && [ -f "$work/out/picture0.bmp" ]; then
  zpt="$work/state/pictures/${taken[0]}"
  if reference "$zpt" 1280 "$work/reference.bmp"; then
    cmp -s "$work/out/picture0.bmp" "$work/reference.bmp" ||
      fail "the picture received is not the camera's new picture as the driver decodes it ($(cmp "$work/out/picture0.bmp" "$work/reference.bmp" 2>&1 | head -1))"
  fi
else
  fail "no new picture to compare, or none received"
fi
if [ $failures -gt 0 ]; then echo "$failures checks failed"; exit 1; fi
echo "all checks passed ($manager): the take whose answer was lost gave one picture, received without an error"
