# SPDX-License-Identifier: MIT
# s390x Linux with Debian's g++-s390x-linux-gnu and qemu-s390x (see debian-cross.cmake).
#
# The tests run on qemu's "max" processor, everything its emulator (TCG)
# has, the vector facility among it (and the z14's and z15's vector
# enhancements, which the z13 kernel does not use), so that the arrays
# take the z13 kernel and the kernel tests run it.  qemu 7.2's named
# models (z13, z14, gen15a, with or without -base) ask for features TCG
# lacks, and qemu then refuses to start; and its default, "qemu", is a
# model whose features may change from one version of qemu to the next.
set(TAVO_TRIPLE s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(TAVO_QEMU_NAME qemu-s390x)
set(TAVO_QEMU_CPU max)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
