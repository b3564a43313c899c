#!/usr/bin/env bash
# Every module and program we build imports only Windows system DLLs and our
# own modules: no MinGW runtime DLL may travel with them.
# Usage: check-imports.sh OBJDUMP BIN_DIR
set -u
objdump=$1
bin=$2
allowed='^(kernel32|user32|gdi32|comctl32|comdlg32|shell32|shlwapi|ole32|oleaut32|advapi32|version|winmm|msvfw32|msvcrt|ntdll|hestrum|norrik|farlow|twain_32)\.dll$'
bad=0
count=0
for f in "$bin"/*.dll "$bin"/*.DLL "$bin"/*.ds "$bin"/*.exe; do
  [ -f "$f" ] || continue
  count=$((count + 1))
  while read -r dll; do
    if ! grep -qiE "$allowed" <<<"$dll"; then
      echo "FAILED: $(basename "$f") imports $dll"
      bad=1
    fi
  done < <("$objdump" -p "$f" | awk '/DLL Name:/ {print $3}')
done
[ $count -gt 0 ] || { echo "FAILED: nothing found in $bin"; exit 1; }
echo "$count binaries checked"
exit $bad
