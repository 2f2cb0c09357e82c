# Cross build for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu:
#   cmake -S . -B build-arm --toolchain cmake/aarch64-linux-gnu.cmake -DCMAKE_BUILD_TYPE=Release
#   cmake --build build-arm
# Libraries come from Debian's arm64 packages (dpkg --add-architecture arm64, then
# libgif-dev:arm64, and libgtest-dev:arm64 libgmock-dev:arm64 for the tests); without
# libsdl2-dev:arm64 the window is left out. Programs and tests are linked statically, so
# that qemu-aarch64 (Debian's qemu-user) runs them as they are; ctest runs the tests
# through it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# Debian's multiarch folders: /usr/lib/aarch64-linux-gnu and /usr/include/aarch64-linux-gnu.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# Programs (the emulator, generators) are the build machine's; libraries, headers and
# CMake packages only the target's, from the cross toolchain's folder or the multiarch
# ones under /usr.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CELLS_STATIC ON CACHE BOOL "Link the programs and tests statically")

find_program(CELLS_QEMU_AARCH64 qemu-aarch64)
if(CELLS_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CELLS_QEMU_AARCH64})
endif()
