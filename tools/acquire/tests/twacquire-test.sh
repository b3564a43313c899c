#!/usr/bin/env bash
# Runs twacquire under wine against the installed source and checks what it
# prints. Usage: twacquire-test.sh ours|wine
# "wine" runs it through Wine's own TWAIN_32.DLL, with our source installed as
# the C:\windows\twain_32\sane.ds that Wine's source manager loads.
set -u
manager=${1:-ours}
top=$(cd "$(dirname "$0")/../../.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$top/build/wineprefix}
windows="$WINEPREFIX/drive_c/windows"
twain=${TAMBER_TWAIN_FOLDER:-twain_32}  # twain_64 in the x86_64 tree
run() { "$top/scripts/wine-run" 'C:\windows\twacquire.exe' "$@" 2>&1 | tr -d '\r'; }
failures=0
expect() {  # expect OUTPUT PATTERN WHAT
  if grep -qE -- "$2" <<<"$1"; then echo "ok: $3"; else echo "FAILED: $3 (no line matching: $2)"; failures=$((failures + 1)); fi
}
refuse() {  # refuse OUTPUT PATTERN WHAT
  if grep -qE -- "$2" <<<"$1"; then echo "FAILED: $3 (unexpected line: $2)"; failures=$((failures + 1)); else echo "ok: $3"; fi
}

if [ "$manager" = wine ]; then
  export WINEDLLOVERRIDES="mscoree,mshtml=;twain_32=b"
  saved=$(mktemp)
  cp "$windows/$twain/sane.ds" "$saved"
  restore() { cp "$saved" "$windows/$twain/sane.ds"; rm -f "$saved"; }
  trap restore EXIT
  cp "$windows/$twain/Orvane/Glimmet.ds" "$windows/$twain/sane.ds"
fi

out=$(run --list --identity --caps)
echo "$out" | sed 's/^/  | /' | head -20
# Our manager finds the installed source under twain_32\Orvane; Wine's only knows sane.ds.
expect "$out" '^source: "ORVANE Tamber Snapway" by "Orvane"$' "the source is listed"
# Ours assigns the application an Id at MSG_OPENDSM; Wine's leaves it 0.
if [ "$manager" = wine ]; then
  expect "$out" '^application: Id=0$' "Wine's own source manager is in use"
else
  expect "$out" '^application: Id=[1-9]' "our source manager is in use"
fi
expect "$out" '^opened: "ORVANE Tamber Snapway"' "the source opens by name"
expect "$out" 'identity: .*Manufacturer="Orvane" ProductFamily="TWAIN32" ProductName="ORVANE Tamber Snapway"' "identity strings"
expect "$out" 'identity: Version=1.0 Language=13 Country=1 Info="Version 1.0.3 July 07th, 1997" Protocol=1.6 Groups=3' "identity version"
expect "$out" '^MSG_GET CAP_SUPPORTEDCAPS \(4101\): ARRAY UINT16 count=26 items=1,256,257,258,259,4096,4097,4100,4107,4352,4353,4359,4364,4369,4370,4374,4375,4376,4377,4380,4383,4384,4390,4391,4395,4101$' "25 supported capabilities in loading order, then the list itself"
expect "$out" '^MSG_GET ICAP_PIXELTYPE \(257\): ENUMERATION UINT16 count=3 current=0 default=0 items=2,1,3$' "pixel type enumeration"
expect "$out" '^MSG_GETCURRENT ICAP_PIXELTYPE \(257\): ONEVALUE UINT16 2$' "pixel type current"
expect "$out" '^MSG_GET CAP_XFERCOUNT \(1\): RANGE INT16 min=-1 max=99 step=1 default=-1 current=-1$' "transfer count range"
expect "$out" '^closed$' "the source closes"
expect "$out" '^twacquire: ok$' "no step failed"

out=$(run --set ICAP_XFERMECH=UINT16:2 --getcurrent ICAP_XFERMECH --getdefault ICAP_XFERMECH \
          --set ICAP_XFERMECH=UINT16:3 --set CAP_XFERCOUNT=INT16:1 --set CAP_XFERCOUNT=INT16:-1 \
          --set CAP_XFERCOUNT=INT16:100 --set ICAP_UNITS=UINT16:5 --get ICAP_CONTRAST --close \
          --open --get ICAP_XFERMECH --getcurrent CAP_XFERCOUNT)
echo "$out" | sed 's/^/  | /' | head -30
expect "$out" '^MSG_SET ICAP_XFERMECH \(259\): ok$' "memory transfer mechanism accepted"
expect "$out" '^MSG_GETCURRENT ICAP_XFERMECH \(259\): ONEVALUE UINT16 2$' "current mechanism is the single value"
expect "$out" '^MSG_GETDEFAULT ICAP_XFERMECH \(259\): ENUMERATION UINT16 count=3 current=0 default=0 items=0,1,2$' "default is the whole enumeration"
expect "$out" '^FAIL MSG_SET ICAP_XFERMECH rc=1 cc=10$' "mechanism 3 refused with TWCC_BADVALUE"
expect "$out" '^MSG_SET CAP_XFERCOUNT \(1\): ok$' "transfer counts 1 and -1 accepted"
expect "$out" '^FAIL MSG_SET CAP_XFERCOUNT rc=1 cc=10$' "transfer count 100 refused"
expect "$out" '^FAIL MSG_SET ICAP_UNITS rc=1 cc=10$' "read-only units refused"
expect "$out" '^FAIL MSG_GET ICAP_CONTRAST rc=1 cc=6$' "unknown capability is TWCC_BADCAP"
expect "$out" '^MSG_GET ICAP_XFERMECH \(259\): ENUMERATION UINT16 count=3 current=0 default=0 items=0,1,2$' "reopening gives the template values"
expect "$out" '^MSG_GETCURRENT CAP_XFERCOUNT \(1\): ONEVALUE INT16 -1$' "transfer count back to -1"
[ "$(grep -c '^MSG_SET CAP_XFERCOUNT (1): ok$' <<<"$out")" = 2 ] || { echo "FAILED: both transfer counts accepted"; failures=$((failures + 1)); }

# The brightness range reads as -2.0 to 2.0 in steps of 2.0 around 0; -2, 0
# and 2 are taken, 1 is not. Through the released TWAINDSM.DLL as well, as a
# TWAIN 2 application, where that peer is here.
brightness() {
  expect "$1" '^MSG_GET ICAP_BRIGHTNESS \(4353\): RANGE FIX32 min=-2.0000 max=2.0000 step=2.0000 default=0.0000 current=0.0000$' "$2: brightness range"
  [ "$(grep -c '^MSG_SET ICAP_BRIGHTNESS (4353): ok$' <<<"$1")" = 3 ] || { echo "FAILED: $2: brightness -2, 0 and 2 accepted"; failures=$((failures + 1)); }
  [ "$(grep -c '^FAIL MSG_SET ICAP_BRIGHTNESS rc=1 cc=10$' <<<"$1")" = 1 ] || { echo "FAILED: $2: brightness 1 refused"; failures=$((failures + 1)); }
}
set_brightness=(--get ICAP_BRIGHTNESS --set ICAP_BRIGHTNESS=FIX32:-2 --set ICAP_BRIGHTNESS=FIX32:0
                --set ICAP_BRIGHTNESS=FIX32:2 --set ICAP_BRIGHTNESS=FIX32:1)
brightness "$(run "${set_brightness[@]}")" "$manager"
# The released manager of twacquire's width.
width=32
[ "$twain" = twain_64 ] && width=64
twaindsm="$top/../shared/peers/twaindsm-2.4.3/$width/TWAINDSM.dll"
if [ "$manager" = ours ] && [ -f "$twaindsm" ]; then
  cp "$twaindsm" "$windows/TWAINDSM.DLL"
  out=$(run --twain2 --dsm TWAINDSM.DLL --identity "${set_brightness[@]}")
  rm -f "$windows/TWAINDSM.DLL"
  expect "$out" '^source manager: TWAIN 2, its memory functions in use$' "TWAINDSM.DLL is a TWAIN 2 manager"
  expect "$out" 'identity: .* Protocol=1.6 Groups=1073741827$' "a TWAIN 2 caller sees DF_DS2"
  brightness "$out" "TWAINDSM.DLL"
elif [ "$manager" = ours ]; then
  echo "SKIPPED (in part): the released source manager is not here ($twaindsm)"
fi

if [ $failures -gt 0 ]; then echo "$failures checks failed"; exit 1; fi
echo "all checks passed ($manager)"
