# Cross build for 32-bit Windows (i686), the edition a hotel installs: the encoder
# vendors' DLLs are mostly 32-bit and cannot load into a 64-bit process.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
