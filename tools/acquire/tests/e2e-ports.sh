#!/usr/bin/env bash
# A camera on a port beyond COM4, in a prefix of its own (so that no other
# test's emulator answers a search): with emulators on COM7 and COM12 and a
# COM13 link to nothing, the Connection Setup list shows COM 7 and COM 12 but
# not COM 13, and a saved ComPort=12 selects "COM 12"; Auto Search finds the
# camera on COM7, and on COM12 once COM7 is gone; ComPort=12 reaches it.
# The diagnostic log of one acquisition holds its triplets in order, the
# library calls, the driver calls and the line exchanges; off it writes
# nothing, past its limit it starts afresh, and a log that cannot be written
# fails nothing. Each damaged colour value or speed of Farlow.INI heals: the
# acquisition delivers the picture of the factory values, and the file holds
# the healed value afterwards. On a machine with /dev/ttyS0, the emulator on
# COM1 is still reached after Wine maps the machine's ports afresh.
# Usage: e2e-ports.sh CAMERA RENDER PREFS-TEST
set -u
CAMERA=$1 RENDER=$2 PREFS_TEST=$3
top=$(cd "$(dirname "$0")/../../.." && pwd)
# The modules as the build installs them into the tree's own prefix; a
# private prefix of the same architecture.
arch=${WINEARCH:-win32}
from=${WINEPREFIX:-$top/build/wineprefix}/drive_c/windows
export WINEPREFIX=$top/build/wineprefix-ports-$arch
"$top/scripts/make-prefix" "$WINEPREFIX" null "$arch" >/dev/null || { echo "FAILED: no prefix"; exit 1; }
mkdir -p "$WINEPREFIX/drive_c/windows/twain_32/Orvane"
cp "$from"/twain_32/Orvane/*.ds "$from"/twain_32/Orvane/*.dll "$WINEPREFIX/drive_c/windows/twain_32/Orvane/"
cp "$from/twacquire.exe" "$from/TWAIN_32.DLL" "$WINEPREFIX/drive_c/windows/"
. "$top/tools/acquire/tests/camera-lib.sh"
begin_e2e e2e-ports ours
second_pid=
cleanup() {
  stop_camera
  [ -n "$second_pid" ] && { kill "$second_pid" 2>/dev/null; wait "$second_pid" 2>/dev/null; }
  rm -f "$WINEPREFIX/dosdevices/com13"
  restore_ini
  wineserver -k >/dev/null 2>&1 || true
  [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
wineserver -p >/dev/null 2>&1 </dev/null || true
d() { rm -rf "$work/$1"; mkdir -p "$work/$1"; winpath "$work/$1"; }
ini() { printf '%s\r\n' "[Preferences]" "$@" >"$windows/Farlow.INI"; }
ini_value() { tr -d '\r' <"$windows/Farlow.INI" | sed -n "s/^$1=//p"; }

start_camera 7 "$work/state7" || exit 1
"$CAMERA" --prefix "$WINEPREFIX" --com 12 --state "$work/state12" --pid-file "$work/camera12.pid" --no-pacing \
  2>>"$work/camera.log" &
for _ in $(seq 500); do [ -s "$work/camera12.pid" ] && break; sleep 0.01; done
second_pid=$(cat "$work/camera12.pid" 2>/dev/null)
[ -n "$second_pid" ] || { fail "the camera on COM12 did not start"; exit 1; }
ln -sfn /nonexistent-tamber-port "$WINEPREFIX/dosdevices/com13"
zpt=$(newest_zpt "$work/state7" 1)
reference "$zpt" 1280 "$work/reference.bmp"

# The list, through the Preferences window of the test program.
out=$(TAMBER_COM=7 TAMBER_CAMERA_CONTROL="$(winpath "$work/faults")" TAMBER_EXPECT_PORTS=7,12 TAMBER_ABSENT_PORT=13 \
  "$top/scripts/wine-run" "$PREFS_TEST" --gtest_filter=Preferences.EverySerialPortOfTheSystemIsListed 2>&1 | tr -d '\r')
echo "$out" | grep -E '^\[|Failure|Expected|Which|COM' | sed 's/^/  | /'
grep -q '^\[  PASSED  \] 1 test' <<<"$out" || fail "the Connection Setup list"

# Auto Search, with the log on: the first port in number order with a camera.
export TAMBER_LOG=$(winpath "$work/trace.log")
ini ComPort=0 BaudRate=2304 TransferSize=0
log=$(twacquire --acquire noui native "$(d auto7)" 30)
check_round "$log" 1 1280 "$work/auto7/picture0.bmp" "$work/reference.bmp" "Auto Search with COM7 and COM12"
trace=$(tr -d '\r' <"$work/trace.log" 2>/dev/null)
grep -q 'Norrik  search: COM7 -> 0$' <<<"$trace" || fail "Auto Search did not find the camera on COM7"
grep -q 'search: COM12' <<<"$trace" && fail "Auto Search went on past the camera on COM7"
# The log of that acquisition: the triplets in order, each with its codes (a
# line is written when the triplet returns: the notifications sent inside
# MSG_ENABLEDS and MSG_ENDXFER come before them).
order=(MSG_OPENDS MSG_XFERREADY DAT_USERINTERFACE/MSG_ENABLEDS DAT_IMAGEINFO/MSG_GET DAT_IMAGENATIVEXFER/MSG_GET
       MSG_CLOSEDSREQ DAT_PENDINGXFERS/MSG_ENDXFER DAT_USERINTERFACE/MSG_DISABLEDS DAT_IDENTITY/MSG_CLOSEDS)
at=0
for want in "${order[@]}"; do
  n=$(grep -n "Glimmet .*$want" <<<"$trace" | awk -F: -v at="$at" '$1 > at { print $1; exit }')
  if [ -z "$n" ]; then fail "the log lacks $want after line $at"; else at=$n; fi
done
grep -qE 'Glimmet DG_IMAGE/DAT_IMAGENATIVEXFER/MSG_GET -> TWRC 6 TWCC 0$' <<<"$trace" ||
  fail "the log lacks the native transfer's return code"
for want in 'Farlow  settings read: ComPort 0, BaudRate 2304' 'Farlow  UIZPTNotUIWindow -> status 0' \
            'Farlow  UIZPTGetImage\([0-9]+, 0\) -> 0' 'Norrik  NrkOpenCamera -> 0' 'Norrik  NrkGetCameraPicture -> 0' \
            'Norrik  exchange hello \(0x01\) at 9600 bit/s' 'Norrik  burst read-data \(0x31\) at 230400 bit/s' \
            'Norrik  NrkProbePorts -> 0' 'port COM12 opens'; do
  grep -qE "$want" <<<"$trace" || fail "the log lacks a line like: $want"
done
grep -qE '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:.]{12} +[0-9]+ (Glimmet|Farlow |Norrik )' <<<"$trace" ||
  fail "log lines lack their time, process and module"
echo "  log of one acquisition: $(wc -l <<<"$trace") lines"

# Only COM12 left: Auto Search finds it there; ComPort=12 reaches it too.
stop_camera
rm -f "$work/trace.log"
log=$(twacquire --acquire noui native "$(d auto12)" 30)
check_round "$log" 1 1280 "$work/auto12/picture0.bmp" "$work/reference.bmp" "Auto Search with COM12 alone"
grep -q 'Norrik  search: COM12 -> 0' "$work/trace.log" || fail "Auto Search did not find the camera on COM12"
ini ComPort=12 BaudRate=2304 TransferSize=0
log=$(twacquire --acquire noui native "$(d com12)" 30)
check_round "$log" 1 1280 "$work/com12/picture0.bmp" "$work/reference.bmp" "ComPort=12"

# Off: nothing written. From Farlow.INI's key: written. Past the limit: afresh.
# Unwritable: the acquisition goes on.
unset TAMBER_LOG
rm -f "$work/trace.log"
log=$(twacquire --acquire noui native "$(d off)" 30)
check_round "$log" 1 1280 "$work/off/picture0.bmp" "$work/reference.bmp" "with the log off"
[ -e "$work/trace.log" ] && fail "the log was written while off"
ini ComPort=12 BaudRate=2304 TransferSize=0 "[Diagnostics]" "LogFile=$(winpath "$work/ini.log")" LogLimitKB=8
log=$(twacquire --acquire noui native "$(d limit)" 30 --acquire noui memory "$(d limit2)" 30)
check_round "$log" 2 1280 "$work/limit2/picture0.bmp" "$work/reference.bmp" "with a small log limit"
[ -s "$work/ini.log" ] || fail "Farlow.INI's LogFile was not written"
size=$(stat -c %s "$work/ini.log" 2>/dev/null || echo 0)
[ "$size" -le 8192 ] || fail "the log grew to $size bytes past its limit of 8192"
grep -q 'log started afresh: it reached its limit of 8192 bytes' "$work/ini.log" || fail "the log did not start afresh"
export TAMBER_LOG='Z:\nonexistent-tamber-folder\trace.log'
ini ComPort=12 BaudRate=2304 TransferSize=0
log=$(twacquire --acquire noui native "$(d unwritable)" 30)
check_round "$log" 1 1280 "$work/unwritable/picture0.bmp" "$work/reference.bmp" "with a log that cannot be written"
unset TAMBER_LOG

# Damaged settings heal: key, damaged text, the value the file holds afterwards.
cases=("CRTGamma|0|2.300000" "CRTGamma|abc|2.300000" "CRTGamma|nan|2.300000" "CRTGamma|1e308|2.300000"
       "WhiteTemp|0|6500.000000" "RedXChroma|1e9|0.640000" "BaudRate|2000|96")
for c in "${cases[@]}"; do
  IFS='|' read -r key bad healed <<<"$c"
  if [ "$key" = BaudRate ]; then ini ComPort=12 TransferSize=0 "$key=$bad"; else ini ComPort=12 BaudRate=2304 TransferSize=0 "$key=$bad"; fi
  log=$(twacquire --acquire noui native "$(d heal)" 60)
  check_round "$log" 1 1280 "$work/heal/picture0.bmp" "$work/reference.bmp" "$key=$bad"
  [ "$(ini_value "$key")" = "$healed" ] || fail "$key=$bad: Farlow.INI holds $(ini_value "$key"), not $healed"
done
chroma=(RedXChroma=0 RedYChroma=0 GrnXChroma=0 GrnYChroma=0 BluXChroma=0 BluYChroma=0)
ini ComPort=12 BaudRate=2304 TransferSize=0 "${chroma[@]}"
log=$(twacquire --acquire noui native "$(d heal)" 60)
check_round "$log" 1 1280 "$work/heal/picture0.bmp" "$work/reference.bmp" "every chromaticity 0"
for kv in RedXChroma=0.640000 RedYChroma=0.330000 GrnXChroma=0.300000 GrnYChroma=0.600000 BluXChroma=0.150000 \
          BluYChroma=0.060000; do
  [ "$(ini_value "${kv%%=*}")" = "${kv#*=}" ] || fail "every chromaticity 0: ${kv%%=*} is $(ini_value "${kv%%=*}")"
done

# COM1 on a machine with a serial port of its own: Wine maps /dev/ttyS0 when
# it starts, but the emulator's port stays where the Ports key names it.
if [ -e /dev/ttyS0 ]; then
  kill "$second_pid" 2>/dev/null; wait "$second_pid" 2>/dev/null; second_pid=
  start_camera 1 "$work/state1" || exit 1
  wineserver -k >/dev/null 2>&1; sleep 0.5
  wineserver -p >/dev/null 2>&1 </dev/null || true
  ini ComPort=1 BaudRate=2304 TransferSize=0
  log=$(twacquire --acquire noui native "$(d com1)" 30)
  echo "$log" | sed 's/^/  | /'
  check_round "$log" 1 1280 "$work/com1/picture0.bmp" "$work/reference.bmp" "COM1 after Wine mapped /dev/ttyS0"
  echo "  COM1 is $(readlink "$WINEPREFIX/dosdevices/com1")"
else
  echo "  (no /dev/ttyS0 on this machine: the COM1 case is not run)"
fi

if [ $failures -gt 0 ]; then echo "$failures checks failed"; exit 1; fi
echo "all checks passed"
