# Cross-builds the 64-bit ARM Linux program with Debian's aarch64-linux-gnu
# compilers; the tests run it, and the unit tests, under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(brimlo_target aarch64-linux-gnu)
find_program(CMAKE_CXX_COMPILER NAMES ${brimlo_target}-g++ REQUIRED)
# C too, for GoogleTest's sources, which the tests' cross-build compiles.
find_program(CMAKE_C_COMPILER NAMES ${brimlo_target}-gcc REQUIRED)
# The binutils of the target, for a stripped install (the package's).
find_program(CMAKE_STRIP NAMES ${brimlo_target}-strip)
set(CMAKE_FIND_ROOT_PATH /usr/${brimlo_target})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Programs built here run under qemu-user with the target's libraries
# (try_run, gtest_discover_tests, ctest).
find_program(BRIMLO_QEMU NAMES qemu-aarch64 qemu-aarch64-static)
if(BRIMLO_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${BRIMLO_QEMU} -L /usr/${brimlo_target})
endif()
# The Debian package is for arm64, whatever dpkg says of this machine.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
