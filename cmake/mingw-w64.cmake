# Cross-compiling Vornel for Windows with Debian's MinGW-w64 (whose long double is the 80-bit
# type). The core and its tests alone:
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DVORNEL_BUILD_APP=OFF
# The whole program, with the Qt that scripts/build-qt-mingw installs (the host's Qt tools do the
# code generation):
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DVORNEL_QT_MINGW_PREFIX=<that folder>
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VORNEL_QT_MINGW_PREFIX)

if(VORNEL_QT_MINGW_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH ${VORNEL_QT_MINGW_PREFIX})
  list(APPEND CMAKE_PREFIX_PATH ${VORNEL_QT_MINGW_PREFIX})
  set(QT_HOST_PATH /usr CACHE PATH "Where the host's Qt tools are")
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "The host Qt's CMake files")
  # The program links the runtime DLLs that Qt's DLLs use (libstdc++, libgcc, winpthread), so that
  # one C++ runtime serves both; they are copied beside the executables.
else()
  # The core's tests run under Wine without the MinGW runtime DLLs beside them.
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
endif()

find_program(WINE64 NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${WINE64})
endif()
