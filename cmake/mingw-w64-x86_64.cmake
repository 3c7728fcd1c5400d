# Cross-builds for 64-bit Windows from Debian with mingw-w64's GCC, in its flavour with POSIX
# threads (std::thread, std::jthread): cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake.
# scripts/windows configures, builds and tests with it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(kormerge_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${kormerge_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${kormerge_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${kormerge_mingw}-windres)

# Libraries and headers for Windows only; programs (the tools of the build) from Linux.
set(CMAKE_FIND_ROOT_PATH /usr/${kormerge_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program stands alone: the C++ runtime and the threads library linked in, no DLL beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
