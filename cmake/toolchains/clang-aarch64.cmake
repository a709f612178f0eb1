# SPDX-License-Identifier: MIT
# aarch64 Linux with clang (--target=aarch64-linux-gnu), which links with the
# libraries and binutils of Debian's g++-aarch64-linux-gnu, and qemu-aarch64
# (see debian-cross.cmake).
set(TAVO_TRIPLE aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(TAVO_QEMU_NAME qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${TAVO_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${TAVO_TRIPLE})
