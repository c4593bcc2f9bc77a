# Cross-builds the Windows program (64-bit) with Debian's MinGW-w64 and its
# POSIX threads; the tests run it, and the unit tests, under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(brimlo_mingw x86_64-w64-mingw32)
find_program(CMAKE_CXX_COMPILER NAMES ${brimlo_mingw}-g++-posix ${brimlo_mingw}-g++ REQUIRED)
# C too, for GoogleTest's sources, which the tests' cross-build compiles.
find_program(CMAKE_C_COMPILER NAMES ${brimlo_mingw}-gcc-posix ${brimlo_mingw}-gcc REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${brimlo_mingw}-windres windres)
set(CMAKE_FIND_ROOT_PATH /usr/${brimlo_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Programs built here run under Wine (try_run, gtest_discover_tests, ctest).
find_program(BRIMLO_WINE NAMES wine64 wine)
if(BRIMLO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${BRIMLO_WINE})
endif()
