# SPDX-License-Identifier: MIT
# riscv64 Linux with Debian's g++-riscv64-linux-gnu and qemu-riscv64 (see debian-cross.cmake).
set(TAVO_TRIPLE riscv64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(TAVO_QEMU_NAME qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
