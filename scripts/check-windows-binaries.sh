#!/usr/bin/env bash
# Checks the folders scripts/build-windows.sh made: each holds the programs, our two
# encoder DLLs and the example back-end DLLs; every file in build-windows/win32/bin is
# 32-bit (PE32, Intel 80386) and every one in win64/bin is PE32+ (x86-64); rfdll.dll and
# hotel1.dll export the library functions, and the example DLLs the back-end functions,
# under their plain names; every program that drives the encoder imports rfdll.dll and
# hotel1.dll by those names, and nothing imports a MinGW runtime
# DLL (the C and C++ runtimes are linked in); nothing links the C++ runtime's thread-exit
# destructors (see below). The programs a hotel starts from Explorer are windowed (the GUI
# subsystem: no console flashes before their windows); KorvelDoorlock.com, the server for
# a command prompt, and encoder-check.exe are console programs. Prints one line per file
# checked.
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
# Fails when $1 cannot read $2.
imports_of() {
  local dump
  dump=$("$1" -p "$2") || return 1
  sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$dump"
}

# Whether $2, read with nm $1, holds the C++ runtime's registry of thread_local
# destructors. It is linked in only for a thread_local object with a destructor, and
# under MinGW-w64 such a destructor runs after the thread's storage for the object has
# been freed: a use after free at every exit of a thread that touched it.
# A file nm cannot read fails the check: a tool that fails proves nothing.
links_thread_local_destructors() {
  local symbols
  symbols=$("$1" "$2" 2>&1) || {
    fail "$2: $1 failed: $symbols"
    return 1
  }
  grep -qE ' _?__cxa_thread_atexit$' <<<"$symbols"
}

check_edition() {  # folder, file kind pattern, objdump, nm
  local folder=$1 kind=$2 objdump=$3 nm=$4 file
  [ -d "$folder" ] || {
    fail "$folder: missing (run scripts/build-windows.sh)"
    return
  }
  for file in KorvelDoorlock.exe KorvelDoorlock.com cardbench.exe cardbench-plain.exe rfdll.dll \
    hotel1.dll KorvelHost.exe korvel-police-example.dll korvel-member-example.dll; do
    [ -f "$folder/$file" ] || fail "$folder/$file: missing"
  done
  for file in "$folder"/*; do
    local description
    description=$(file -b "$file")
    if [[ ! $description =~ $kind ]]; then
      fail "$file: $description"
      continue
    fi
    local imports
    if ! imports=$(imports_of "$objdump" "$file"); then
      fail "$file: $objdump cannot read it"
      continue
    fi
    if grep -qiE '^(libgcc_s|libstdc\+\+|libwinpthread|mingwm)' <<<"$imports"; then
      fail "$file imports a MinGW runtime DLL: $(tr '\n' ' ' <<<"$imports")"
    fi
    if links_thread_local_destructors "$nm" "$file"; then
      fail "$file has a thread_local object with a destructor"
    fi
    local subsystem=""
    case ${file##*/} in
      KorvelDoorlock.com | encoder-check.exe) subsystem=console ;;
      *.exe) subsystem=GUI ;;
    esac
    if [ -n "$subsystem" ] && [[ ! $description =~ \($subsystem\) ]]; then
      fail "$file is not a $subsystem program: $description"
    fi
    # The programs that drive the encoder; the hosts of back ends (KorvelHost.exe,
    # KorvelDemoHost.exe) need no encoder.
    case ${file##*/} in
      KorvelDoorlock.* | cardbench*.exe | encoder-check.exe)
        for dll in rfdll.dll hotel1.dll; do
          grep -qx "$dll" <<<"$imports" || fail "$file does not import $dll"
        done
        ;;
    esac
    echo "ok $file: $description; imports $(tr '\n' ' ' <<<"$imports")"
  done

  local entry dll names name
  for entry in "rfdll opencomm closecomm dv_beep" "hotel1 wrkey_t5557 rdkey_t5557" \
    "korvel-police-example korvel_backend_version korvel_police_show_settings korvel_police_current_guest" \
    "korvel-member-example korvel_backend_version korvel_member_show_settings korvel_member_open_port korvel_member_close_port korvel_member_beep korvel_member_write_card korvel_member_read_card"; do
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

check_edition build-windows/win32/bin 'PE32 executable .*Intel 80386' i686-w64-mingw32-objdump \
  i686-w64-mingw32-nm
check_edition build-windows/win64/bin 'PE32\+ executable .*x86-64' x86_64-w64-mingw32-objdump \
  x86_64-w64-mingw32-nm

[ $failures -eq 0 ] || {
  echo "$failures check(s) failed" >&2
  exit 1
}
