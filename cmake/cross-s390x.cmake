# Cross-build for big-endian 64-bit IBM Z Linux (s390x), tests under qemu-user: linux-cross.cmake.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(KELVRN_CROSS_TRIPLE s390x-linux-gnu)
set(KELVRN_DEBIAN_ARCHITECTURE s390x)
set(KELVRN_QEMU qemu-s390x-static)
set(KELVRN_CROSS_LOADER ld64.so.1)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
