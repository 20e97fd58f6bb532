# Shared part of the MinGW-w64 cross toolchains; the per-target files set MINGW_TRIPLET
# and include this one. Compilers are Debian's posix thread model builds, so std::thread
# and std::mutex work. The C and C++ runtimes are linked statically: a program folder
# needs no MinGW DLL beside the programs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_VERSION 6.1)

set(CMAKE_C_COMPILER ${MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)
set(CMAKE_DLLTOOL ${MINGW_TRIPLET}-dlltool)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Libraries and headers come from the MinGW sysroot and from the dependency prefix that
# scripts/build-windows.sh builds (-DKORVEL_WINDOWS_DEPS=<prefix>); programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET} ${KORVEL_WINDOWS_DEPS})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KORVEL_WINDOWS_DEPS)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config reads only the dependency prefix's .pc files, never the host's.
set(ENV{PKG_CONFIG_LIBDIR} ${KORVEL_WINDOWS_DEPS}/lib/pkgconfig)
