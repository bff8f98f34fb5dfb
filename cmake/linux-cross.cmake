# Cross-build for another Linux architecture with Debian's cross compilers
# (g++-<triple>), the test programs run under qemu-user (qemu-user-static).
# Included by the toolchain file of each target (cross-<name>.cmake), which
# sets first:
#   KELVRN_CROSS_TRIPLE         the GNU triple of the compilers: aarch64-linux-gnu
#   KELVRN_DEBIAN_ARCHITECTURE  the package's architecture: arm64
#   KELVRN_QEMU                 the emulator of the target's processor: qemu-aarch64-static
#   KELVRN_CROSS_LOADER         the name of the target's dynamic loader: ld-linux-aarch64.so.1
#   CMAKE_SYSTEM_PROCESSOR
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${KELVRN_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${KELVRN_CROSS_TRIPLE}-g++)

# Libraries and headers of the target only (Debian puts them in
# /usr/<triple>); programs of the build machine.
set(KELVRN_CROSS_ROOT /usr/${KELVRN_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH ${KELVRN_CROSS_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The tests run under qemu-user. The program is static and needs nothing of
# the target's; the test programs, linked dynamically, name the target's
# loader and libraries in the cross root as theirs (tests/CMakeLists.txt), so
# that qemu is given no root of its own (-L): with one it looks for every
# absolute name, "/" among them, under that root first.
find_program(KELVRN_QEMU_PROGRAM ${KELVRN_QEMU})
if(NOT KELVRN_QEMU_PROGRAM)
  message(FATAL_ERROR "${KELVRN_QEMU} not found: the tests of this target run under it "
                      "(apt-get install qemu-user-static)")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${KELVRN_QEMU_PROGRAM})
