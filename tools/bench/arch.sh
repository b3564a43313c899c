# Sourced by the benchmark scripts: which tree's binaries they run, and in
# which prefix. TAMBER_ARCH=win64 runs the x86_64 tree's (build/win64) in the
# 64-bit prefix (build/wineprefix64); win32 (the default) the i686 tree's in
# build/wineprefix. Without TAMBER_ARCH a prefix and architecture already in
# the environment are kept (CTest sets them for each tree).
arch=${TAMBER_ARCH:-${WINEARCH:-win32}}
case "$arch" in
  win64) tree=$top/build/win64 prefix=$top/build/wineprefix64 ;;
  win32) tree=$top/build/win32 prefix=$top/build/wineprefix ;;
  *) echo "TAMBER_ARCH must be win32 or win64, not $arch" >&2; exit 2 ;;
esac
[ -n "${TAMBER_ARCH:-}" ] || prefix=${WINEPREFIX:-$prefix}
export WINEPREFIX=$prefix WINEARCH=$arch WINEDEBUG=-all
