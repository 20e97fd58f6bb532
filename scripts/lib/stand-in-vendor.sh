# Sourced by the Windows scripts that bind libraries that are not ours, after
# wine-edition.sh: stand_in_vendor CONVENTION builds the stand-in vendor DLLs
# (tests/windows/vendor-dll) for the edition with CONVENTION (cdecl or stdcall), once, and
# prints the folder that holds their rfdll.dll and hotel1.dll.
stand_in_vendor() {
  local build=build-windows/vendor-$edition-$1
  # shellcheck source=ccache.sh
  source scripts/lib/ccache.sh
  cmake -S tests/windows/vendor-dll -B "$build" \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/mingw-$arch.cmake" \
    -DSTAND_IN_CONVENTION="$1" "${launcher[@]}" >/dev/null &&
    cmake --build "$build" -j2 >/dev/null &&
    echo "$build/bin"
}
