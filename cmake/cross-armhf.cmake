# Cross-build for 32-bit ARM (hard float) Linux (armhf), tests under qemu-user: linux-cross.cmake.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(KELVRN_CROSS_TRIPLE arm-linux-gnueabihf)
set(KELVRN_DEBIAN_ARCHITECTURE armhf)
set(KELVRN_QEMU qemu-arm-static)
set(KELVRN_CROSS_LOADER ld-linux-armhf.so.3)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
