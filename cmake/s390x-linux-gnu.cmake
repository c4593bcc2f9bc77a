# Cross-builds for 64-bit IBM Z (s390x) Linux with Debian's cross g++ and
# its libc: a big-endian machine on which char is unsigned, where the
# unit tests (tools/test.sh --big-endian) run under qemu's user mode.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(brimlo_triplet s390x-linux-gnu)
find_program(CMAKE_CXX_COMPILER NAMES ${brimlo_triplet}-g++ REQUIRED)
# C too, for GoogleTest's sources, which the tests' cross-build compiles.
find_program(CMAKE_C_COMPILER NAMES ${brimlo_triplet}-gcc REQUIRED)
set(CMAKE_FIND_ROOT_PATH /usr/${brimlo_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Programs built here run under qemu, with the cross libc's dynamic loader
# and libraries (try_run, gtest_discover_tests, ctest).
find_program(BRIMLO_QEMU_S390X NAMES qemu-s390x qemu-s390x-static)
if(BRIMLO_QEMU_S390X)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${BRIMLO_QEMU_S390X} -L /usr/${brimlo_triplet})
endif()
