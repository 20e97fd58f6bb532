# Sourced by the Windows scripts: the edition they check, KORVEL_EDITION, is win32 (the
# 32-bit programs under 32-bit Wine: the edition a hotel installs, and the default) or win64
# (the x86-64 programs). Sets `edition`, `arch` (i686 or x86_64), `triplet` (the MinGW
# toolchain's prefix), `wine` (the loader for the edition's programs), `wineserver`, and
# `edition_dir` (build-windows/<edition>, from the tree's root); exports WINEARCH, which
# makes a new prefix of the edition's kind. Ends the script with 2 on an unknown edition.
edition=${KORVEL_EDITION:-win32}
case $edition in
  win32) arch=i686 wine=/usr/lib/wine/wine ;;
  win64) arch=x86_64 wine=/usr/lib/wine/wine64 ;;
  *)
    echo "KORVEL_EDITION is win32 or win64, not $edition" >&2
    exit 2
    ;;
esac
export WINEARCH=$edition
triplet=$arch-w64-mingw32
wineserver=/usr/lib/wine/wineserver
edition_dir=build-windows/$edition

# Ends the script with 0 and says so in one line when the edition cannot run on this
# machine: only a kernel that refuses 32-bit programs (no IA-32 emulation) may stop the
# 32-bit edition. Wine's 32-bit loader is a 32-bit program itself; when it is missing, the
# script goes on and fails where it needs it.
skip_if_kernel_refuses_edition() {
  [ "$edition" = win32 ] && [ -x "$wine" ] || return 0
  local status=0
  "$wine" --version >/dev/null 2>&1 || status=$?
  # 126: the kernel would not execute it (ENOEXEC).
  if [ $status -eq 126 ]; then
    echo "$(basename "$0"): this machine's kernel runs no 32-bit programs: the 32-bit" \
      "edition is not checked here" >&2
    exit 0
  fi
}
