#!/usr/bin/env bash
# A whole acquisition by twacquire through a source manager, with the source
# beside the stand-in acquire library: the window-less acquisition announces a
# picture, twacquire takes it by native, memory and file transfer, and each
# BMP it writes must hold the stand-in's pixels.
# Usage: acquire-test.sh ours|wine FAKE_DIR
set -u
manager=$1
fake=$2
top=$(cd "$(dirname "$0")/../../.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$top/build/wineprefix}
windows="$WINEPREFIX/drive_c/windows"
twain=${TAMBER_TWAIN_FOLDER:-twain_32}  # twain_64 in the x86_64 tree
winpath() { printf 'Z:%s' "$1" | tr '/' '\\'; }
out=$(mktemp -d)
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

export TAMBER_FAKE_PICTURES=8x6
if [ "$manager" = wine ]; then
  # Wine's manager loads only twain_32\sane.ds (twain_64 when 64-bit); the source finds its acquire
  # library beside itself.
  export WINEDLLOVERRIDES="mscoree,mshtml=;twain_32=b"
  cp "$windows/$twain/sane.ds" "$out/sane.ds.saved"
  restore() { cp "$out/sane.ds.saved" "$windows/$twain/sane.ds"; rm -f "$windows/$twain/Farlow.dll"; rm -rf "$out"; }
  cp "$fake/Glimmet.ds" "$windows/$twain/sane.ds"
  cp "$fake/Farlow.dll" "$windows/$twain/Farlow.dll"
else
  export TAMBER_DSM_SOURCES=$(winpath "$fake")
  restore() { rm -rf "$out"; }
fi
trap restore EXIT

for mech in native memory file; do
  mkdir -p "$out/$mech"
  log=$("$top/scripts/wine-run" 'C:\windows\twacquire.exe' --acquire noui $mech "$(winpath "$out/$mech")" 30 2>&1 | tr -d '\r')
  echo "$log" | sed "s/^/  $mech | /"
  for line in '^event: MSG_XFERREADY$' '^image 0: 8x6 24 bits$' '^saved: .*picture0.bmp$' '^pending: 0$' '^twacquire: ok$'; do
    grep -qE -- "$line" <<<"$log" || fail "$mech: no line matching $line"
  done
  bmp="$out/$mech/picture0.bmp"
  [ -f "$bmp" ] || { fail "$mech: no picture written"; continue; }
  # 54 bytes of headers, then six bottom-up rows of 24 bytes: B = id 1, G = y, R = x.
  [ "$(stat -c %s "$bmp")" = 198 ] || fail "$mech: file size $(stat -c %s "$bmp"), want 198"
  px() { od -An -tu1 -j "$1" -N 3 "$bmp" | tr -s ' ' | sed 's/^ //'; }
  [ "$(px 54)" = "1 5 0" ] || fail "$mech: bottom-left pixel $(px 54), want 1 5 0"
  [ "$(px $((54 + 5 * 24 + 9)))" = "1 0 3" ] || fail "$mech: top row pixel 3 $(px $((54 + 5 * 24 + 9))), want 1 0 3"
done
for mech in memory file; do
  cmp -s "$out/native/picture0.bmp" "$out/$mech/picture0.bmp" || fail "$mech transfer differs from the native one"
done
if [ $failures -gt 0 ]; then echo "$failures checks failed"; exit 1; fi
echo "all checks passed ($manager)"
