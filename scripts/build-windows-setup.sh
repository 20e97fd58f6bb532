#!/usr/bin/env bash
# Makes the setup programs of the Windows edition from the builds of build-windows.sh:
# build-windows/KorvelDoorlock-<version>-setup.exe (32-bit, what a hotel installs) and
# build-windows/KorvelDoorlock-<version>-x64-setup.exe, with makensis (packaging/windows).
set -euo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-windows
version=$(sed -nE 's/^project\(KorvelDoorlock VERSION ([0-9.]+) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "no version in CMakeLists.txt's project()" >&2; exit 1; }

for target in win32:x86:setup win64:x64:x64-setup; do
  IFS=: read -r edition arch suffix <<<"$target"
  makensis -V2 -WX -DVERSION="$version" -DARCH="$arch" -DBIN="$out/$edition/bin" \
    -DOUTFILE="$out/KorvelDoorlock-$version-$suffix.exe" packaging/windows/KorvelDoorlock.nsi
  echo "made $out/KorvelDoorlock-$version-$suffix.exe"
done
