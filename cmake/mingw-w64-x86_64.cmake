# Cross-building the Windows programs on Linux with mingw-w64 (Debian's
# g++-mingw-w64-x86-64-posix: the posix thread model, which std::thread and
# std::mutex need). Everything is linked statically, so each .exe needs no DLL
# beyond the system's own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(RAVELBOX_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${RAVELBOX_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${RAVELBOX_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${RAVELBOX_MINGW_TRIPLET}-windres)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Headers and libraries come from the mingw-w64 tree and from packages found
# through <Package>_DIR, never from the host's /usr.
set(CMAKE_FIND_ROOT_PATH /usr/${RAVELBOX_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests (and the discovery of GoogleTest cases) run the .exe files under Wine.
find_program(RAVELBOX_WINE wine)
if(RAVELBOX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${RAVELBOX_WINE})
endif()
