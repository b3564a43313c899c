#!/usr/bin/env bash
# No leak over 200 window-less acquisitions from the emulated camera in one
# application process (native, memory and file transfer in turn, 1280 x 960).
# twacquire counts its GDI objects, kernel handles and committed private bytes
# after warm-up rounds of each transfer and again at the end.
# Tolerance: 2 GDI objects, 4 handles and 2 MiB of private bytes, room for
# what Wine creates on first use of something. One object leaked per
# acquisition grows a count by 200; a leaked bitmap (3.6 MB) or driver buffer
# of 10 KB or more per acquisition grows the private bytes past 2 MiB.
# Usage: e2e-leak.sh ours|wine COM CAMERA RENDER
set -u
manager=$1 com=$2
CAMERA=$3 RENDER=$4
top=$(cd "$(dirname "$0")/../../.." && pwd)
. "$top/tools/acquire/tests/camera-lib.sh"
begin_e2e e2e-leak "$manager"
rounds=${TAMBER_LEAK_ROUNDS:-200}

start_camera "$com" "$work/state" || exit 1
reference "$(newest_zpt "$work/state" 1)" 1280 "$work/reference.bmp"
set_ini "$com" 0
mkdir -p "$work/out"
out=$(winpath "$work/out")
third=$((rounds / 3))
t0=$(date +%s)
log=$(twacquire --repeat 2 --acquire noui native "$out" 30 --acquire noui memory "$out" 30 \
  --acquire noui file "$out" 30 --resources \
  --repeat $third --acquire noui native "$out" 30 --repeat $third --acquire noui memory "$out" 30 \
  --repeat $((rounds - 2 * third)) --acquire noui file "$out" 30 --resources)
echo "$((rounds + 4)) acquisitions in $(($(date +%s) - t0)) s"
check_manager "$log"
grep '^resources: ' <<<"$log"
grep '^FAIL' <<<"$log" | sort | uniq -c | head -5
[ "$(grep -c '^event: MSG_CLOSEDSREQ$' <<<"$log")" = $((rounds + 4)) ] ||
  fail "$(grep -c '^event: MSG_CLOSEDSREQ$' <<<"$log") of $((rounds + 4)) acquisitions ended with the close request"
grep -q '^twacquire: ok$' <<<"$log" || fail "an acquisition failed"
cmp -s "$work/out/picture0.bmp" "$work/reference.bmp" || fail "the last picture differs from the driver's own decoding"

counts() { grep '^resources: ' <<<"$log" | $1 -1 | awk '{ for (i = 2; i <= NF; ++i) { split($i, kv, "="); printf "%s ", kv[2] } }'; }
read -r g0 h0 p0 <<<"$(counts head)"
read -r g1 h1 p1 <<<"$(counts tail)"
number() { [[ "${1:-}" =~ ^[0-9]+$ ]] && [ "$1" -gt 0 ]; }
if ! { number "${g0:-}" && number "${h0:-}" && number "${p0:-}" && number "${g1:-}" && number "${h1:-}" && number "${p1:-}"; }; then
  fail "no resource counts (${g0:-}/${h0:-}/${p0:-} and ${g1:-}/${h1:-}/${p1:-})"
else
  echo "growth over $rounds acquisitions: GDI objects $((g1 - g0)), handles $((h1 - h0)), private bytes $((p1 - p0))"
  [ $((g1 - g0)) -le 2 ] || fail "GDI objects grew from $g0 to $g1"
  [ $((h1 - h0)) -le 4 ] || fail "handles grew from $h0 to $h1"
  [ $((p1 - p0)) -le $((2 << 20)) ] || fail "private bytes grew from $p0 to $p1"
fi
if [ $failures -gt 0 ]; then echo "$failures checks failed"; exit 1; fi
echo "all checks passed ($manager)"
