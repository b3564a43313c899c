#!/usr/bin/env bash
# setup.exe in a fresh Wine prefix of its own, silently, as a script would run it,
# in a 32-bit prefix (win32) or a 64-bit one (win64, which runs 32-bit programs too).
# lifecycle: the install adds the folder twain_32\Orvane with the four modules
#   and the uninstaller (and, in a 64-bit prefix, twain_64\Orvane with the four
#   64-bit modules), and its uninstall entry, and nothing else; the source
#   there is found through our source manager and acquires from the emulated
#   camera on COM13 (in a 64-bit prefix a 64-bit application and then a 32-bit
#   one, each through its own width of our manager, get the same picture); the
#   entry's silent uninstall removes exactly that again and keeps Farlow.INI.
# versions: an older version, then this one over it, then this one again leave
#   one working copy of this version; a newer version installed makes this
#   one's silent install fail and change nothing; the uninstaller leaves a file
#   of the user's own in the folder, and the folder with it.
# Usage: setup-test.sh lifecycle|versions win32|win64 SETUP VERSION MAKENSIS NSI PAYLOAD PAYLOAD64 BIN BIN64 CAMERA RENDER
set -u
kind=$1 arch=$2 SETUP=$3 VERSION=$4 MAKENSIS=$5 NSI=$6 PAYLOAD=$7 PAYLOAD64=$8 BIN=$9 BIN64=${10} CAMERA=${11} RENDER=${12}
top=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "/tmp/tamber-setup-$kind-$arch.XXXXXX")
export WINEPREFIX=$work/prefix WINEARCH=$arch WINEDEBUG=-all
. "$top/tools/acquire/tests/camera-lib.sh"
manager=ours
trap 'stop_camera; wineserver -k >/dev/null 2>&1; rm -rf "$work"' EXIT
trap 'exit 143' TERM INT

"$top/scripts/make-prefix" "$WINEPREFIX" null "$arch" >/dev/null || { fail "no prefix"; exit 1; }
wineserver -p >/dev/null 2>&1 </dev/null
folder=$windows/twain_32/Orvane
folder64=$windows/twain_64/Orvane
installed=(Glimmet.ds Farlow.dll Hestrum.dll Norrik.dll Uninstall.exe)
installed64=(Glimmet.ds Farlow.dll Hestrum.dll Norrik.dll)
# The folders setup.exe owns, as paths under drive_c.
owned='^./windows/twain_32/Orvane'
[ "$arch" = win64 ] && owned='^./windows/twain_(32|64)/Orvane'
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\OrvaneTamberTWAIN'
# The entry is in the installer's own 32-bit registry view.
view=()
[ "$arch" = win64 ] && view=(/reg:32)

setup() { "$top/scripts/wine-run" "$@" 2>&1 | tr -d '\r'; return "${PIPESTATUS[0]}"; }
# entry VALUE: a value of the uninstall entry, empty when there is none.
entry() {
  "$top/scripts/wine-run" reg query "$key" /v "$1" "${view[@]}" 2>/dev/null | tr -d '\r' |
    awk -v v="$1" '$1 == v { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'
}
# files: every path under drive_c but the temporary folders, with each file's checksum.
files() {
  (cd "$WINEPREFIX/drive_c" &&
     { find . -path './users/*/Temp' -prune -o -type d -print
       find . -path './users/*/Temp' -prune -o -type f -print0 | xargs -0 md5sum | awk '{ f = $0; sub(/^[0-9a-f]+  /, "", f); print f, $1 }'
       find . -path './users/*/Temp' -prune -o -type l -print; } | sort)
}
# registry: the keys that hold values, and their values, as the stopped
# wineserver saved them, without their times, and without the display
# adapter's keys, which Wine's display driver rewrites at each start.
registry() {
  wineserver -k >/dev/null 2>&1; wineserver -w >/dev/null 2>&1
  cat "$WINEPREFIX/system.reg" "$WINEPREFIX/user.reg" |
    sed -e 's/^\(\[.*\]\) [0-9]*$/\1/' -e '/^#time=/d' -e '/^$/d' |
    awk 'function flush() { if (values && !skip) printf "%s", block; block = ""; values = 0 }
         /^\[/ { flush(); block = $0 "\n"
                 skip = index($0, "[System\\\\CurrentControlSet\\\\Control\\\\Video\\\\") == 1 ||
                        index($0, "[System\\\\CurrentControlSet\\\\Control\\\\Class\\\\{4D36E968-E325-11CE-BFC1-08002BE10318}") == 1
                 next }
         { block = block $0 "\n"; values = 1 }
         END { flush() }'
  wineserver -p >/dev/null 2>&1 </dev/null
}
# without_entry: a registry listing without the uninstall entry's key (in a
# 64-bit prefix the 32-bit view's keys are under Wow6432Node).
without_entry() {
  awk '/^\[/ { skip = ($0 == "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\OrvaneTamberTWAIN]" ||
                      $0 == "[Software\\\\Wow6432Node\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\OrvaneTamberTWAIN]") } !skip' "$1"
}
# gone: waits until the uninstall entry is gone (the uninstaller's copy in the
# temporary folder removes it last).
gone() {
  local i
  for i in $(seq 100); do
    [ -z "$(entry DisplayVersion)" ] && return 0
    sleep 0.2
  done
  fail "the uninstall entry was still there after 20 s"
}
# build_setup VERSION FILE: a setup.exe of another version with the same payload.
build_setup() {
  "$MAKENSIS" -V1 -DVERSION="$1" -DBIN="$PAYLOAD" -DBIN64="$PAYLOAD64" -DOUTFILE="$2" -DCOMPRESSOR=zlib "$NSI" ||
    fail "makensis could not build a setup of version $1"
}
# check_install WHAT VERSION: the folder holds this build's modules and the
# uninstaller, nothing more (in a 64-bit prefix the 64-bit folder holds the
# 64-bit modules), and the entry names VERSION.
check_install() {
  local f list
  for f in Glimmet.ds Farlow.dll Hestrum.dll Norrik.dll; do
    cmp -s "$folder/$f" "$PAYLOAD/$f" || fail "$1: $f is not the one setup.exe carries"
  done
  [ -f "$folder/Uninstall.exe" ] || fail "$1: no uninstaller"
  list=$(cd "$folder" && ls | sort | tr '\n' ' ')
  [ "$list" = "$(printf '%s\n' "${installed[@]}" | sort | tr '\n' ' ')" ] || fail "$1: the folder holds $list"
  if [ "$arch" = win64 ]; then
    for f in "${installed64[@]}"; do
      cmp -s "$folder64/$f" "$PAYLOAD64/$f" || fail "$1: the 64-bit $f is not the one setup.exe carries"
    done
    list=$(cd "$folder64" && ls | sort | tr '\n' ' ')
    [ "$list" = "$(printf '%s\n' "${installed64[@]}" | sort | tr '\n' ' ')" ] || fail "$1: the 64-bit folder holds $list"
  else
    [ ! -e "$windows/twain_64" ] || fail "$1: a twain_64 folder in a 32-bit prefix"
  fi
  [ "$(entry DisplayVersion)" = "$2" ] || fail "$1: the entry's version is '$(entry DisplayVersion)', not $2"
}
# acquire_with WHAT: the source is listed once through the source manager
# beside the application in use and delivers the camera's newest picture as
# the driver decodes it.
acquire_with() {
  local out=$work/acquired-$RANDOM log n
  mkdir -p "$out"
  log=$(twacquire --list)
  n=$(grep -c '^source: "ORVANE Tamber Snapway" by "Orvane"$' <<<"$log")
  [ "$n" = 1 ] || { fail "$1: the source is listed $n times"; echo "$log"; }
  log=$(twacquire --acquire noui native "$(winpath "$out")" 30)
  check_manager "$log"
  local app=${TWACQUIRE_EXE:-C:\\windows\\twacquire.exe}
  grep -qiF "source manager: ${app%\\*}\\TWAIN_32.DLL" <<<"$log" || fail "$1: not through the source manager beside $app"
  check_round "$log" 1 1280 "$out/picture0.bmp" "$work/reference.bmp" "$1"
  grep -q '^twacquire: ok$' <<<"$log" || { fail "$1: twacquire failed"; echo "$log"; }
}
# acquire WHAT: through the application (in a 64-bit prefix, a 64-bit and
# then a 32-bit one from the same camera).
acquire() {
  if [ "$arch" = win64 ]; then
    TWACQUIRE_EXE=$app64 acquire_with "$1, 64-bit application"
    TWACQUIRE_EXE=$app32 acquire_with "$1, 32-bit application"
  else
    acquire_with "$1"
  fi
}

# The TWAIN applications and our source managers, which setup.exe does not
# install: in a 32-bit prefix in C:\windows; in a 64-bit one each width in a
# folder of its own, with the manager of its width beside it.
if [ "$arch" = win64 ]; then
  app64='C:\Program Files\twacquire\twacquire.exe' app32='C:\Program Files (x86)\twacquire\twacquire.exe'
  for pair in "$BIN64:Program Files" "$BIN:Program Files (x86)"; do
    dir="$WINEPREFIX/drive_c/${pair#*:}/twacquire"
    mkdir -p "$dir" && cp "${pair%%:*}/TWAIN_32.DLL" "${pair%%:*}/twacquire.exe" "$dir/" ||
      fail "no source manager or twacquire from ${pair%%:*}"
  done
else
  cp "$BIN/TWAIN_32.DLL" "$BIN/twacquire.exe" "$windows/" || fail "no source manager or twacquire"
fi
start_camera 13 "$work/state" || exit 1
zpt=$(newest_zpt "$work/state" 1)
reference "$zpt" 1280 "$work/reference.bmp" || exit 1

if [ "$kind" = lifecycle ]; then
  files >"$work/before.files"
  registry >"$work/before.reg"
  out=$(setup "$SETUP" /S) || fail "setup.exe /S failed: $out"
  check_install install "$VERSION"
  # Nothing outside the folder: the new paths are the folder and its files.
  files >"$work/installed.files"
  diff <(cut -d' ' -f1 "$work/before.files") <(cut -d' ' -f1 "$work/installed.files") | sed -n 's/^> //p' >"$work/new"
  want=$({ printf './windows/twain_32/Orvane\n'; printf './windows/twain_32/Orvane/%s\n' "${installed[@]}"
          if [ "$arch" = win64 ]; then
            printf './windows/twain_64/Orvane\n'; printf './windows/twain_64/Orvane/%s\n' "${installed64[@]}"
          fi; } | sort)
  [ "$(cat "$work/new")" = "$want" ] || fail "install: new paths other than the folder's: $(tr '\n' ' ' <"$work/new")"
  changed=$(diff "$work/before.files" "$work/installed.files" | sed -n 's/^> //p' | grep -Ev "$owned")
  [ -z "$changed" ] || fail "install: files changed outside the folder: $changed"
  registry >"$work/installed.reg"
  diff "$work/before.reg" <(without_entry "$work/installed.reg") >"$work/reg.diff" ||
    fail "install: registry changes besides its entry: $(head -6 "$work/reg.diff" | tr '\n' ' ')"
  grep -qx '"DisplayVersion"="'"$VERSION"'"' "$work/installed.reg" || fail "install: no DisplayVersion $VERSION in the registry"
  echo "checked install ($arch): the folder with ${installed[*]} and the uninstall entry of version $VERSION, nothing else"
  [ "$arch" = win64 ] && echo "checked install ($arch): the 64-bit folder with ${installed64[*]}"

  set_ini 13 0
  acquire installed
  printf '[Preferences]\r\nComPort=13\r\nBaudRate=1152\r\nTransferSize=0\r\n' >"$windows/Farlow.INI"
  ini=$(md5sum <"$windows/Farlow.INI")
  echo "checked installed source: listed once through our source manager, acquired from COM13"
  [ "$arch" = win64 ] && echo "checked installed source: a 64-bit and a 32-bit application acquired the same picture one after the other"

  files >"$work/before-uninstall.files"
  registry >"$work/before-uninstall.reg"
  quiet=$(entry QuietUninstallString)
  [ "$quiet" = '"C:\windows\twain_32\Orvane\Uninstall.exe" /S' ] || fail "the entry's QuietUninstallString is '$quiet'"
  out=$(setup 'C:\windows\twain_32\Orvane\Uninstall.exe' /S) || fail "the silent uninstall failed: $out"
  gone
  files >"$work/uninstalled.files"
  grep -Ev "$owned" "$work/before-uninstall.files" >"$work/want.files"
  diff "$work/want.files" "$work/uninstalled.files" >"$work/uninstall.diff" ||
    fail "uninstall: not exactly the installed files removed: $(head -8 "$work/uninstall.diff" | tr '\n' ' ')"
  [ "$(md5sum <"$windows/Farlow.INI")" = "$ini" ] || fail "uninstall: Farlow.INI was not kept as it was"
  # The uninstaller's copy in the temporary folder goes when Windows next starts.
  "$top/scripts/wine-run" wineboot -r >/dev/null 2>&1
  temp=$(find "$WINEPREFIX"/drive_c/users/*/Temp -type f -newer "$work/before.files" 2>/dev/null)
  [ -z "$temp" ] || fail "temporary files left after a restart: $temp"
  registry >"$work/uninstalled.reg"
  diff <(without_entry "$work/before-uninstall.reg") "$work/uninstalled.reg" >"$work/reg.diff" ||
    fail "uninstall: registry changes besides removing its entry: $(head -8 "$work/reg.diff" | tr '\n' ' ')"
  echo "checked uninstall: the folder, its files and the entry removed; Farlow.INI kept"
else
  old=0.0.1 newer=$(( ${VERSION%%.*} + 1 )).0.0
  build_setup "$old" "$work/setup-old.exe"
  build_setup "$newer" "$work/setup-newer.exe"
  set_ini 13 0

  out=$(setup "$work/setup-old.exe" /S) || fail "setup $old /S failed: $out"
  [ "$(entry DisplayVersion)" = "$old" ] || fail "the entry does not name version $old"
  out=$(setup "$SETUP" /S) || fail "setup.exe /S over version $old failed: $out"
  check_install "over $old" "$VERSION"
  acquire "over $old"
  echo "checked over $old: one copy of $VERSION, acquired from COM13"

  files >"$work/first.files"
  out=$(setup "$SETUP" /S) || fail "setup.exe /S a second time failed: $out"
  check_install "twice" "$VERSION"
  files >"$work/second.files"
  diff <(grep -v Farlow.INI "$work/first.files") <(grep -v Farlow.INI "$work/second.files") >/dev/null ||
    fail "twice: the second install changed more than it replaced: $(diff "$work/first.files" "$work/second.files" | head -5 | tr '\n' ' ')"
  acquire twice
  echo "checked twice: one copy of $VERSION, acquired from COM13"

  out=$(setup "$work/setup-newer.exe" /S) || fail "setup $newer /S failed: $out"
  [ "$(entry DisplayVersion)" = "$newer" ] || fail "the entry does not name version $newer"
  files >"$work/newer.files"
  setup "$SETUP" /S >"$work/refused.log"
  rc=$?
  [ $rc != 0 ] || fail "setup.exe $VERSION /S over version $newer succeeded"
  files >"$work/refused.files"
  diff "$work/newer.files" "$work/refused.files" >/dev/null || fail "the refused install changed files"
  [ "$(entry DisplayVersion)" = "$newer" ] || fail "the refused install changed the entry"
  echo "checked under $newer: setup.exe $VERSION /S ended with exit code $rc"

  echo "notes" >"$folder/notes.txt"
  [ "$arch" = win64 ] && echo "notes" >"$folder64/notes.txt"
  out=$(setup "$folder/Uninstall.exe" /S) || fail "the silent uninstall failed: $out"
  gone
  list=$(cd "$folder" 2>/dev/null && ls | tr '\n' ' ')
  [ "$list" = "notes.txt " ] || fail "uninstall with a file of the user's: the folder holds '$list'"
  if [ "$arch" = win64 ]; then
    list=$(cd "$folder64" 2>/dev/null && ls | tr '\n' ' ')
    [ "$list" = "notes.txt " ] || fail "uninstall with a file of the user's: the 64-bit folder holds '$list'"
  fi
  [ -z "$(entry DisplayVersion)" ] || fail "uninstall: the entry is still there"
  echo "checked uninstall: a file of the user's and its folder kept, the installed files removed"
fi
stop_camera
if [ $failures -gt 0 ]; then echo "$failures checks failed"; exit 1; fi
echo "all checks passed ($kind)"
