#!/usr/bin/env bash
# Checks the folders scripts/build-windows.sh made: every file in build-windows/win32/bin
# is 32-bit (PE32, Intel 80386) and every one in win64/bin is PE32+ (x86-64); rfdll.dll
# and hotel1.dll export the library functions under their plain names; every program
# imports rfdll.dll and hotel1.dll by those names, and nothing imports a MinGW runtime
# DLL (the C and C++ runtimes are linked in). Prints one line per file checked.
set -euo pipefail
cd "$(dirname "$0")/.."

failures=0
fail() {
  echo "FAIL $*" >&2
  failures=$((failures + 1))
}

# The names in the export table of DLL $2, read with objdump $1.
exports_of() {
  "$1" -p "$2" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
    sed -n 's/^[[:space:]]*\[ *[0-9]*\] \(.*\)$/\1/p'
}

# The DLLs that $2 imports, read with objdump $1.
imports_of() {
  "$1" -p "$2" | sed -n 's/^[[:space:]]*DLL Name: //p'
}

check_edition() {  # folder, file kind pattern, objdump
  local folder=$1 kind=$2 objdump=$3 file
  [ -d "$folder" ] || {
    fail "$folder: missing (run scripts/build-windows.sh)"
    return
  }
  for file in "$folder"/*; do
    local description
    description=$(file -b "$file")
    if [[ ! $description =~ $kind ]]; then
      fail "$file: $description"
      continue
    fi
    local imports
    imports=$(imports_of "$objdump" "$file")
    if grep -qiE '^(libgcc_s|libstdc\+\+|libwinpthread|mingwm)' <<<"$imports"; then
      fail "$file imports a MinGW runtime DLL: $(tr '\n' ' ' <<<"$imports")"
    fi
    case $file in
      *.exe)
        for dll in rfdll.dll hotel1.dll; do
          grep -qx "$dll" <<<"$imports" || fail "$file does not import $dll"
        done
        ;;
    esac
    echo "ok $file: $description; imports $(tr '\n' ' ' <<<"$imports")"
  done

  local entry dll names name
  for entry in "rfdll opencomm closecomm dv_beep" "hotel1 wrkey_t5557 rdkey_t5557"; do
    set -- $entry
    dll=$folder/$1.dll
    shift
    names=$(exports_of "$objdump" "$dll" 2>/dev/null || true)
    for name in "$@"; do
      grep -qx "$name" <<<"$names" || fail "$dll does not export $name"
    done
    if grep -q '@' <<<"$names"; then fail "$dll exports decorated names"; fi
    echo "ok $dll exports $(tr '\n' ' ' <<<"$names")"
  done
}

check_edition build-windows/win32/bin 'PE32 executable .*Intel 80386' i686-w64-mingw32-objdump
check_edition build-windows/win64/bin 'PE32\+ executable .*x86-64' x86_64-w64-mingw32-objdump

[ $failures -eq 0 ] || {
  echo "$failures check(s) failed" >&2
  exit 1
}
