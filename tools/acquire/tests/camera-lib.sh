# Shared by the tests that acquire from the emulated camera (sourced).
# Before sourcing: top (the repository); begin_e2e makes the scratch folder work.
# The caller provides CAMERA (tamber-camera), RENDER (nrkrender.exe).
export WINEPREFIX=${WINEPREFIX:-$top/build/wineprefix}
windows="$WINEPREFIX/drive_c/windows"
# The folder of the sources of the tree's width (twain_64 in the x86_64 tree).
twain=${TAMBER_TWAIN_FOLDER:-twain_32}
winpath() { printf 'Z:%s' "$1" | tr '/' '\\'; }
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
# TWACQUIRE_EXE: the application to run (C:\windows\twacquire.exe of the prefix
# by default). The manager in use may ask twacquire to come as a TWAIN 2
# application, or to load another source manager (use_manager sets it).
twacquire_first=()
twacquire() {
  "$top/scripts/wine-run" "${TWACQUIRE_EXE:-C:\windows\twacquire.exe}" "${twacquire_first[@]}" "$@" 2>&1 | tr -d '\r'
}

# The TWAIN Working Group's released source manager, a peer of this bench;
# tests that use it are skipped where it is absent.
twaindsm_peer=$top/../shared/peers/twaindsm-2.4.3
# install_twaindsm: puts it where Windows keeps it, the system folder: in a
# 64-bit prefix the 64-bit file in system32 and the 32-bit one in syswow64.
# It stays there, as an installed manager does.
install_twaindsm() {
  local width dir pair
  for width in 32 64; do
    [ -f "$twaindsm_peer/$width/TWAINDSM.dll" ] || {
      echo "SKIPPED: the released source manager is not here ($twaindsm_peer/$width/TWAINDSM.dll)"; exit 0; }
  done
  if [ -d "$windows/syswow64" ]; then set -- 64:system32 32:syswow64; else set -- 32:system32; fi
  for pair in "$@"; do
    width=${pair%%:*} dir=$windows/${pair#*:}
    cmp -s "$twaindsm_peer/$width/TWAINDSM.dll" "$dir/TWAINDSM.dll" && continue
    # Whole or not at all: another test may be loading it.
    cp "$twaindsm_peer/$width/TWAINDSM.dll" "$dir/TWAINDSM.dll.$$" && mv -f "$dir/TWAINDSM.dll.$$" "$dir/TWAINDSM.dll"
  done
}

# start_camera COM STATE-DIR [--fault KEY=VALUE]...: the emulator on COM<n>
# of the prefix, unpaced, with its control file at $work/faults.
camera_pid=
start_camera() {
  local com=$1 state=$2
  shift 2
  rm -f "$work/camera.pid"
  "$CAMERA" --prefix "$WINEPREFIX" --com "$com" --state "$state" --pid-file "$work/camera.pid" \
    --control "$work/faults" --no-pacing "$@" 2>>"$work/camera.log" &
  for _ in $(seq 500); do
    [ -s "$work/camera.pid" ] && break
    kill -0 $! 2>/dev/null || break
    sleep 0.01
  done
  if [ ! -s "$work/camera.pid" ]; then cat "$work/camera.log"; fail "the camera did not start"; return 1; fi
  camera_pid=$(cat "$work/camera.pid")
}
stop_camera() {
  [ -n "$camera_pid" ] || return 0
  kill "$camera_pid" 2>/dev/null
  wait "$camera_pid" 2>/dev/null
  camera_pid=
}

# save_ini / restore_ini: the prefix's Farlow.INI as it was before the test.
save_ini() { if [ -f "$windows/Farlow.INI" ]; then cp "$windows/Farlow.INI" "$work/Farlow.INI.saved"; fi; }
restore_ini() {
  if [ -f "$work/Farlow.INI.saved" ]; then cp "$work/Farlow.INI.saved" "$windows/Farlow.INI"; else rm -f "$windows/Farlow.INI"; fi
}

# set_ini PORT TRANSFERSIZE: Farlow.INI's port and transfer size, the factory
# colour values and the fastest line speed.
set_ini() {
  printf '[Preferences]\r\nComPort=%s\r\nBaudRate=2304\r\nTransferSize=%s\r\n' "$1" "$2" >"$windows/Farlow.INI"
}
width_of_size() { echo $((1280 - 320 * $1)); }

# use_manager ours|wine|twain2|twaindsm|twaindsm1x: wine installs our source
# as the sane.ds that Wine's own TWAIN_32.DLL loads, with the libraries beside
# it (restore_manager undoes it); twain2 is ours with twacquire as a TWAIN 2
# application; twaindsm is the TWAIN Working Group's released TWAINDSM.DLL of
# the application's width, which finds the installed source where ours does,
# with twacquire as a TWAIN 2 application, logging every triplet; twaindsm1x
# the same with twacquire as a TWAIN 1.x one. Without the peer's folder a
# twaindsm test is skipped.
use_manager() {
  if [ "$1" = twain2 ]; then twacquire_first=(--twain2); fi
  if [ "$1" = wine ]; then
    export WINEDLLOVERRIDES="mscoree,mshtml=;twain_32=b"
    cp "$windows/$twain/sane.ds" "$work/sane.ds.saved"
    cp "$windows/$twain/Orvane/Glimmet.ds" "$windows/$twain/sane.ds"
    for dll in Farlow Hestrum Norrik; do cp "$windows/$twain/Orvane/$dll.dll" "$windows/$twain/"; done
    manager_installed=1
  elif [ "$1" = twaindsm ] || [ "$1" = twaindsm1x ]; then
    install_twaindsm
    twacquire_first=(--twain2 --dsm TWAINDSM.DLL)
    [ "$1" = twaindsm1x ] && twacquire_first=(--dsm TWAINDSM.DLL)
    export TWAINDSM_LOG=$(winpath "$work/twaindsm.log") TWAINDSM_LOGMODE=w
  fi
}
# check_manager LOG: the log is twacquire's through the manager in use (ours
# gives the application an Id at MSG_OPENDSM, Wine's leaves it 0; the released
# one is TWAINDSM.DLL of the system folder).
check_manager() {
  local want='^application: Id=[1-9]'
  [ "$manager" = wine ] && want='^application: Id=0$'
  case "$manager" in twaindsm*) want='^source manager: C:\\windows\\(system32|syswow64)\\twaindsm\.dll$' ;; esac
  grep -qiE "$want" <<<"$1" || fail "twacquire did not run through the $manager source manager"
  case "$manager" in twain2|twaindsm)
    grep -q '^source manager: TWAIN 2, its memory functions in use$' <<<"$1" ||
      fail "the $manager source manager did not hand its memory functions" ;;
  esac
  # Through ours as a TWAIN 2 application every handle the application
  # received came from the manager's memory, and all went back to it.
  if [ "$manager" = twain2 ]; then
    local counts handles
    counts=$(grep -E '^manager memory: ' <<<"$1" | tail -1)
    handles=$(grep -E '^application handles: ' <<<"$1" | tail -1)
    local allocated=${counts#*allocated=}; allocated=${allocated%% *}
    local freed=${counts#*freed=}; freed=${freed%% *}
    local received=${handles#*received=}; received=${received%% *}
    [ -n "$counts" ] && [ "$allocated" = "$freed" ] && [ "$allocated" = "$received" ] && [ "$allocated" -gt 0 ] &&
      grep -q 'foreign=0$' <<<"$counts" ||
      fail "handles and the manager's memory disagree: '$counts' / '$handles'"
  fi
}
# twaindsm_log_tail: the end of the released manager's log, after a failure.
twaindsm_log_tail() {
  [ -f "$work/twaindsm.log" ] && { echo "  the end of TWAINDSM's log:"; tail -n 15 "$work/twaindsm.log" | tr -d '\r' | sed 's/^/  ~ /'; }
  return 0
}
restore_manager() {
  if [ -n "${manager_installed:-}" ]; then
    cp "$work/sane.ds.saved" "$windows/$twain/sane.ds"
    rm -f "$windows/$twain/Farlow.dll" "$windows/$twain/Hestrum.dll" "$windows/$twain/Norrik.dll"
    manager_installed=
  fi
}

# newest_zpt STATE-DIR MEMORY: the file of the last picture taken into camera
# memory (0) or onto the card (1), as the state file lists them.
newest_zpt() {
  local file
  file=$(awk -v m="$2" '$1 == "picture" && $2 == m { f = $5 } END { print f }' "$1/state")
  [ -n "$file" ] && echo "$1/pictures/$file"
}

# reference ZPT WIDTH BMP: the driver's own decoding of the picture.
reference() {
  local out
  out=$("$top/scripts/wine-run" "$RENDER" "$1" "$2" "$(winpath "$3")" 2>&1 | tr -d '\r')
  grep -q '^rendered: ' <<<"$out" || { echo "$out"; fail "no reference picture for $1 at $2"; return 1; }
}

# round_log LOG N: the lines of twacquire's acquisition N.
round_log() { awk -v n="$2" '/^acquire [0-9]+:/ { on = ($2 == n ":") } on' <<<"$1"; }

# check_round LOG N WIDTH BMP REFERENCE: acquisition N delivered the picture
# through the whole sequence, and it is the reference picture.
check_round() {
  local r what="$6"
  r=$(round_log "$1" "$2")
  local height=$(($3 * 3 / 4))
  for line in '^enabled$' '^event: MSG_XFERREADY$' "^image 0: ${3}x${height} 24 bits$" '^saved: .*picture0.bmp$' \
              '^pending: 0$' '^event: MSG_CLOSEDSREQ$' '^disabled$'; do
    grep -qE -- "$line" <<<"$r" || fail "$what: no line matching $line"
  done
  grep -q '^FAIL' <<<"$r" && fail "$what: $(grep '^FAIL' <<<"$r" | head -3 | tr '\n' ' ')"
  if [ ! -f "$4" ]; then fail "$what: no picture written"; return; fi
  cmp -s "$4" "$5" || fail "$what: the picture differs from the driver's own decoding ($(cmp "$4" "$5" 2>&1 | head -1))"
}

# check_failed_round LOG N WHAT [DIR]: acquisition N failed or was cancelled
# with a condition code and delivered no picture (none in DIR either).
check_failed_round() {
  local r
  r=$(round_log "$1" "$2")
  grep -qE '^FAIL (MSG_ENABLEDS|DAT_IMAGE(NATIVE|MEM|FILE)XFER) rc=1 cc=[1-9]' <<<"$r" ||
    grep -qE '^FAIL DAT_IMAGE(NATIVE|MEM)XFER rc=3 ' <<<"$r" ||
    fail "$3: neither a failure with a condition code nor a cancel"
  grep -q '^saved: ' <<<"$r" && fail "$3: a picture was reported as transferred"
  [ -n "${4:-}" ] && [ -e "$4/picture0.bmp" ] && fail "$3: a picture file was written"
  grep -q '^event: MSG_XFERREADY$' <<<"$r" && ! grep -q '^pending: 0$' <<<"$r" && fail "$3: the pending pictures were not ended"
  return 0
}

# Every script's start: a work folder of its own (NAME in its name), the
# emulator, the source manager's files and Farlow.INI put back on any exit,
# Farlow.INI saved, and the source manager MANAGER in place.
begin_e2e() {  # begin_e2e NAME MANAGER
  work=$(mktemp -d "/tmp/tamber-$1.XXXXXX")
  trap 'stop_camera; restore_manager; restore_ini; rm -rf "$work"' EXIT
  trap 'exit 143' TERM INT
  save_ini
  use_manager "$2"
}
