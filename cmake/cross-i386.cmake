# Cross-build for 32-bit x86 Linux (i386), tests under qemu-user: linux-cross.cmake.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(KELVRN_CROSS_TRIPLE i686-linux-gnu)
set(KELVRN_DEBIAN_ARCHITECTURE i386)
set(KELVRN_QEMU qemu-i386-static)
set(KELVRN_CROSS_LOADER ld-linux.so.2)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
