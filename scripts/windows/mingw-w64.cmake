# Cross-compiles for 64-bit Windows with Debian's MinGW-w64, posix-threads flavour (the
# win32-threads one lacks std::thread). The libraries scripts/windows/windows.sh builds (RtMidi,
# wxWidgets) are found through TARVIN_WINDOWS_PREFIXES, a ';' list that `windows.sh env`
# prints: each is a root searched like the MinGW sysroot, and nothing of the host's is.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TARVIN_MINGW_HOST x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${TARVIN_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARVIN_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${TARVIN_MINGW_HOST}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TARVIN_MINGW_HOST})
if(DEFINED ENV{TARVIN_WINDOWS_PREFIXES})
  list(APPEND CMAKE_FIND_ROOT_PATH $ENV{TARVIN_WINDOWS_PREFIXES})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Executables carry their C and C++ runtimes and winpthread: only system DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
