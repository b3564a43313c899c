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
# The loader that runs a program of the tree's width in this very process:
# `wine` starts a 64-bit program from a 32-bit start.exe, as another process,
# so scripts that read the program's own /proc entries (or time it) run
# 64-bit programs with Wine's 64-bit loader.
wine_loader=wine
if [ "$arch" = win64 ] && [ -x /usr/lib/wine/wine64 ]; then wine_loader=/usr/lib/wine/wine64; fi
