#!/usr/bin/env bash
# The emulator starts quickly, links its pty into the prefix, keeps its state
# across a restart and stops cleanly on SIGTERM, removing its link and pid file.
set -u
camera=$1
work=$(mktemp -d /tmp/tamber-start-stop.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/prefix"
fail() { echo "FAIL: $*" >&2; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null; exit 1; }

start() {
  local t0=$(date +%s%N)
  "$camera" --prefix "$work/prefix" --com 9 --state "$work/state" --pid-file "$work/pid" --no-pacing &
  pid=$!
  for _ in $(seq 300); do [ -s "$work/pid" ] && break; sleep 0.005; done
  [ -s "$work/pid" ] || fail "no pid file"
  [ "$(cat "$work/pid")" = "$pid" ] || fail "pid file names another process"
  echo "started in $(( ($(date +%s%N) - t0) / 1000000 )) ms"
  [ $(( ($(date +%s%N) - t0) / 1000000 )) -lt 1000 ] || fail "start took a second or more"
  [ -L "$work/prefix/dosdevices/com9" ] || fail "no dosdevices/com9 link"
  [ -c "$(readlink "$work/prefix/dosdevices/com9")" ] || fail "the link does not name a pty"
}

stop() {
  kill -TERM "$pid"
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.01; done
  kill -0 "$pid" 2>/dev/null && fail "still running a second after SIGTERM"
  wait "$pid"; local rc=$?
  [ $rc -eq 0 ] || fail "exit status $rc"
  [ -e "$work/prefix/dosdevices/com9" ] && fail "link left behind"
  [ -e "$work/pid" ] && fail "pid file left behind"
  pid=
}

start
[ "$(grep -c '^picture ' "$work/state/state")" -eq 6 ] || fail "a fresh camera holds six pictures"
cp "$work/state/state" "$work/state.saved"
stop
start
cmp -s "$work/state/state" "$work/state.saved" || fail "restart changed the state"
stop
# A damaged state file is refused with a clear message, as are bad options.
echo "picture 0 9 1 x y" >>"$work/state/state"
"$camera" --prefix "$work/prefix" --com 9 --state "$work/state" --no-pacing 2>"$work/err" && fail "damaged state accepted"
grep -q "damaged picture line" "$work/err" || fail "no clear message for a damaged state"
"$camera" --bogus 2>/dev/null; [ $? -eq 2 ] || fail "bad options not refused"
"$camera" --prefix "$work/prefix" --com 9 --state "$work/s2" --fault nonsense=1 2>/dev/null; [ $? -eq 2 ] || fail "unknown fault accepted"
echo "PASS"
