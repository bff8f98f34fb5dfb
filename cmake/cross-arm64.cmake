# Cross-build for 64-bit ARM Linux (arm64), tests under qemu-user: linux-cross.cmake.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(KELVRN_CROSS_TRIPLE aarch64-linux-gnu)
set(KELVRN_DEBIAN_ARCHITECTURE arm64)
set(KELVRN_QEMU qemu-aarch64-static)
set(KELVRN_CROSS_LOADER ld-linux-aarch64.so.1)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
